#include "base/image_probe.h"

#include "base/files.h"

#include <QBuffer>
#include <QImageReader>

#include <memory>

namespace {

// Qt's default of 128 MB refuses a 100-megapixel picture; 0 would let a forged header ask for
// gigabytes. 1024 MB holds every real photo and still refuses a 60000 x 60000 header.
constexpr int allocationLimitMb = 1024;

// The leading bytes up to the first zero byte may name an existing file; the name can be no
// longer than the system allows, so longer runs are no name.
constexpr qsizetype longestName = 4096;

QSize sizeFrom(QIODevice* device)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return {0, 0};
    return size;
}

} // namespace

QSize probeImageSize(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype nameLength = zero < 0 ? bytes.size() : zero;
    if (nameLength > 0 && nameLength <= longestName) {
        const QString name = files::nameFromBytes(bytes.left(nameLength));
        if (files::pathExists(name)) {
            // Measured through the file layer, never by name through Qt, which would block on a
            // FIFO and try other suffixes for a folder. Anything but a regular file gives 0.
            files::ReadFile file;
            if (!file.open(name))
                return {0, 0};
            std::unique_ptr<QIODevice> device = file.device();
            return device ? sizeFrom(device.get()) : QSize(0, 0);
        }
    }
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {0, 0};
    return sizeFrom(&buffer);
}

int probeImageWidth(const QByteArray& bytes)
{
    return probeImageSize(bytes).width();
}

int probeImageHeight(const QByteArray& bytes)
{
    return probeImageSize(bytes).height();
}

void configureImageDecoding()
{
    QImageReader::setAllocationLimit(allocationLimitMb);
}
