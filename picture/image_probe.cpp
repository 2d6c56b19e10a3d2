#include "picture/image_probe.h"

#include "picture/dib_header.h"
#include "files/files.h"
#include "picture/icon_directory.h"
#include "picture/jpeg_header.h"
#include "picture/png_reader.h"
#include "picture/tiff_file.h"
#include "picture/loadable_readers.h"

#include <QBuffer>

#include <climits>
#include <memory>

namespace {

// Qt's default of 128 MB refuses a 100-megapixel picture; 0 would let a forged header ask for
// gigabytes. 1024 MB holds every real photo and still refuses a 60000 x 60000 header.
constexpr int allocationLimitMb = 1024;

// The leading bytes up to the first zero byte may name an existing file; the name can be no
// longer than the system allows, so longer runs are no name.
constexpr qsizetype longestName = 4096;

QSize measureFromHere(QIODevice* device)
{
    const QByteArray head = device->peek(4);
    // Qt's own test for a JPEG; libjpeg reads the header without Qt's warnings on stderr.
    if (head.startsWith("\xFF\xD8"))
        return jpegHeaderSize(device);
    // Qt's PNG reader keeps libpng's limit of a million pixels a side, and prints its warnings.
    if (head == QByteArrayView("\x89PNG", 4))
        return pngHeaderSize(device);
    // libtiff reads the directory as Qt's TIFF reader would, with its messages kept in.
    if (head == QByteArrayView("II*\0", 4) || head == QByteArrayView("MM\0*", 4))
        return tiffHeaderSize(device);
    // Qt's icon reader measures a TGA that begins like an icon from bytes that are no icon's.
    std::vector<IconEntry> entries;
    if (head == QByteArrayView("\0\0\1\0", 4) || head == QByteArrayView("\0\0\2\0", 4)) {
        if (!readIconDirectory(device, entries))
            return {0, 0};
        // An icon is as large as its first image says, whatever its directory claims.
        const QSize size = readIconImage(device, entries.front()).size;
        if (!size.isEmpty())
            return size;
    }
    // A bitmap without file header is read by Qt's BMP reader when told; nothing in it says so.
    const bool dib = looksLikeDib(device->peek(40));
    QSize size = toolkitMeasure(device, dib);
    // A BMP stored top-down has a negative height, which Qt hands on as it is.
    if ((head.startsWith("BM") || dib) && size.height() < 0 && size.height() != INT_MIN)
        size.setHeight(-size.height());
    if (!size.isValid() || size.width() <= 0 || size.height() <= 0)
        return {0, 0};
    return size;
}

} // namespace

QSize measurePicture(QIODevice* device)
{
    const qint64 start = device->pos();
    const QSize size = measureFromHere(device);
    device->seek(start);
    return size;
}

QString probeNamedPath(const QByteArray& bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    const qsizetype nameLength = zero < 0 ? bytes.size() : zero;
    if (nameLength <= 0 || nameLength > longestName)
        return {};
    const QString name = files::nameFromBytes(bytes.left(nameLength));
    return files::pathExists(name) ? name : QString();
}

QSize probeImageSize(const QByteArray& bytes)
{
    const QString name = probeNamedPath(bytes);
    if (!name.isEmpty()) {
        // Measured through the file layer, never by name through Qt, which would block on a
        // FIFO and try other suffixes for a folder. Anything but a regular file gives 0.
        files::ReadFile file;
        if (!file.open(name))
            return {0, 0};
        std::unique_ptr<QIODevice> device = file.device();
        return device ? measurePicture(device.get()) : QSize(0, 0);
    }
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {0, 0};
    return measurePicture(&buffer);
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
    setToolkitAllocationLimitMb(allocationLimitMb);
}
