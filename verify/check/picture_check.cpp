#include "verify/check/picture_check.h"

#include "app/files.h"
#include "app/image_probe.h"

#include <QBuffer>
#include <QImageReader>

#include <memory>

namespace {

// Enough leading bytes for the probe's file-name case: a name is no longer than this.
constexpr qint64 headBytes = 4097;

QImage decodeFrom(QIODevice* device)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

// A file too large to read whole: measured and decoded from the file, never read whole.
PictureFacts examineStreamed(const files::ReadFile& file)
{
    std::unique_ptr<QIODevice> device = file.device();
    if (!device)
        return {PictureVerdict::NoPicture, 0, 0};
    QByteArray head(std::min(headBytes, file.size()), Qt::Uninitialized);
    const qint64 got = file.readAt(0, head.data(), head.size());
    head.resize(std::max<qint64>(got, 0));
    QSize size;
    const qsizetype zero = head.indexOf('\0');
    if (zero > 0 && files::pathExists(files::nameFromBytes(head.left(zero)))) {
        size = probeImageSize(head);
    } else {
        QImageReader reader(device.get());
        reader.setDecideFormatFromContent(true);
        size = reader.size().isValid() ? reader.size() : QSize(0, 0);
        device->seek(0);
    }
    const bool picture = !decodeFrom(device.get()).isNull();
    return {picture ? PictureVerdict::Picture : PictureVerdict::NoPicture, size.width(), size.height()};
}

} // namespace

PictureFacts examinePictureFile(const QString& path, ReadBuffer& buffer)
{
    files::ReadFile file;
    if (!file.open(path))
        return {PictureVerdict::NoPicture, 0, 0};
    if (file.size() > ReadBuffer::readCap)
        return examineStreamed(file);
    if (!file.readAll(buffer.bytes(), ReadBuffer::readCap)) {
        buffer.recycle();
        // It grew past the cap since it was opened: stream it after all.
        return file.size() > 0 ? examineStreamed(file) : PictureFacts{PictureVerdict::NoPicture, 0, 0};
    }
    const QSize size = probeImageSize(buffer.bytes());
    QBuffer device(&buffer.bytes());
    device.open(QIODevice::ReadOnly);
    const bool picture = !decodeFrom(&device).isNull();
    device.close();
    buffer.recycle();
    return {picture ? PictureVerdict::Picture : PictureVerdict::NoPicture, size.width(), size.height()};
}

QImage decodePictureForDisplay(const QString& path)
{
    files::ReadFile file;
    if (!file.open(path))
        return {};
    std::unique_ptr<QIODevice> device = file.device();
    return device ? decodeFrom(device.get()) : QImage();
}
