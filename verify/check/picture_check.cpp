#include "verify/check/picture_check.h"

#include "base/files.h"
#include "base/image_probe.h"
#include "verify/check/bmp_check.h"
#include "verify/check/gif_check.h"
#include "verify/check/jpeg_check.h"
#include "verify/check/picture_bytes.h"

#include <QBuffer>
#include <QImageReader>

#include <memory>

// The verdict has three answers. No picture: nothing a decoder can show (not a picture at
// all, a header that cannot be read, or one that claims more than the decoder may allocate).
// Damaged: the header is a picture's, but its data is cut short or corrupt. JPEG, GIF and BMP
// get checks of their own, because Qt's readers fill a cut picture with grey and accept it;
// for every other format Qt's full decode is the judge.

namespace {

// Enough leading bytes for the probe's file-name case (a name is no longer than the system
// allows) and for every format's header.
constexpr qint64 headBytes = 4097;

QImage decodeFrom(QIODevice* device)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

bool withinAllocationLimit(QSize size)
{
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit <= 0 || qint64(size.width()) * size.height() * 4 <= limit;
}

// Qt refused the file: damaged when its header was a picture's, no picture otherwise.
PictureVerdict refusal(QSize measured)
{
    const bool header = measured.width() > 0 && measured.height() > 0 && withinAllocationLimit(measured);
    return header ? PictureVerdict::Damaged : PictureVerdict::NoPicture;
}

PictureVerdict judge(const PictureBytes& bytes, const QByteArray& head, QIODevice* device, QSize measured)
{
    if (looksLikeJpeg(head))
        return bytes.whole ? checkJpeg(*bytes.whole) : checkJpeg(*bytes.file);
    if (looksLikeGif(head)) {
        const PictureVerdict gif = checkGif(bytes);
        if (gif != PictureVerdict::Picture)
            return gif;
    } else if (looksLikeBmp(head) && checkBmp(head, bytes.size()) == PictureVerdict::Damaged) {
        return PictureVerdict::Damaged;
    }
    return decodeFrom(device).isNull() ? refusal(measured) : PictureVerdict::Picture;
}

// The probe's figures for an opened file, from its first bytes and its header alone;
// `head` receives the first bytes. The device is left at its start.
QSize measureFile(const files::ReadFile& file, QIODevice* device, QByteArray& head)
{
    head = QByteArray(std::min(headBytes, file.size()), Qt::Uninitialized);
    head.resize(std::max<qint64>(file.readAt(0, head.data(), head.size()), 0));
    const qsizetype zero = head.indexOf('\0');
    if (zero > 0 && files::pathExists(files::nameFromBytes(head.left(zero))))
        return probeImageSize(head);
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    device->seek(0);
    return size.isValid() && size.width() > 0 && size.height() > 0 ? size : QSize(0, 0);
}

// A file too large to read whole: measured and judged from the file, in pieces.
PictureFacts examineStreamed(const files::ReadFile& file)
{
    std::unique_ptr<QIODevice> device = file.device();
    if (!device)
        return {PictureVerdict::NoPicture, 0, 0};
    QByteArray head;
    const QSize size = measureFile(file, device.get(), head);
    const PictureVerdict verdict = judge(PictureBytes{nullptr, &file}, head, device.get(), size);
    return {verdict, size.width(), size.height()};
}

} // namespace

PictureFacts examinePictureFile(const QString& path, ReadBuffer& buffer)
{
    files::ReadFile file;
    if (!file.open(path))
        return {PictureVerdict::NoPicture, 0, 0};
    if (file.size() > ReadBuffer::readCap)
        return examineStreamed(file);
    QByteArray& bytes = buffer.bytes();
    if (!file.readAll(bytes, ReadBuffer::readCap)) {
        buffer.recycle();
        // It grew past the cap since it was opened: judge it in pieces after all.
        return examineStreamed(file);
    }
    const QSize size = probeImageSize(bytes);
    const QByteArray head = QByteArray::fromRawData(bytes.constData(), std::min<qsizetype>(bytes.size(), headBytes));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const PictureVerdict verdict = judge(PictureBytes{&bytes, nullptr}, head, &device, size);
    device.close();
    buffer.recycle();
    return {verdict, size.width(), size.height()};
}

QImage decodePictureForDisplay(const QString& path)
{
    files::ReadFile file;
    if (!file.open(path))
        return {};
    std::unique_ptr<QIODevice> device = file.device();
    return device ? decodeFrom(device.get()) : QImage();
}

QSize probePictureFile(const QString& path)
{
    files::ReadFile file;
    if (!file.open(path))
        return {0, 0};
    std::unique_ptr<QIODevice> device = file.device();
    if (!device)
        return {0, 0};
    QByteArray head;
    return measureFile(file, device.get(), head);
}
