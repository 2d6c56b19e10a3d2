/*
 * Finds and decodes the small JPEG a camera stores in the second directory of a JPEG's Exif block.
 * exifThumbnailBytes follows the first directory's link to the second and reads the offset and
 * length fields there, both counted from the TIFF structure's start. exifThumbnail decodes those
 * bytes, checking the header's size first.
 */
#include "picture/exif_thumbnail.h"

#include "picture/exif_block.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr quint16 thumbnailOffsetTag = 0x0201; // JPEGInterchangeFormat
constexpr quint16 thumbnailLengthTag = 0x0202; // JPEGInterchangeFormatLength
// Thumbnails are 160 × 120 by the standard; a few cameras store larger ones. More than this
// is no thumbnail, whatever its header says.
constexpr int largestThumbnailSide = 1024;

} // namespace

QByteArrayView exifThumbnailBytes(QByteArrayView head)
{
    const TiffFields f(jpegExifBlock(head));
    // With no Exif block, or no second directory, each step gets -1, which makes the next step
    // return -1 too, so the result is empty.
    const qint64 second = f.nextDirectory(f.firstDirectory());
    const qint64 offset = f.value(second, thumbnailOffsetTag);
    const qint64 length = f.value(second, thumbnailLengthTag);
    // A length above 2 makes sure the two start-marker bytes checked below exist.
    if (offset <= 0 || length <= 2 || !f.has(offset, length))
        return {};
    const QByteArrayView thumbnail = f.bytes().sliced(offset, length);
    if (quint8(thumbnail[0]) != 0xFF || quint8(thumbnail[1]) != 0xD8)
        return {};
    return thumbnail;
}

QImage exifThumbnail(QByteArrayView head)
{
    const QByteArrayView bytes = exifThumbnailBytes(head);
    if (bytes.isEmpty())
        return {};
    QByteArray copy = bytes.toByteArray();
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Left as stored; the caller turns the thumbnail upright.
    reader.setAutoTransform(false);
    // Read from the header alone, so an oversized thumbnail is never decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty() || size.width() > largestThumbnailSide || size.height() > largestThumbnailSide)
        return {};
    return reader.read();
}
