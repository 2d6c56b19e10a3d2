/*
 * Judges from a BMP header whether the file holds the pixel data the header promises. A picture
 * over the decoder's allocation limit is refused first; otherwise the expected data length is
 * compared with the bytes after the pixel offset.
 */
#include "picture/bmp_check.h"

#include "picture/decoder_limits.h"
#include "files/little_endian.h"

#include <cstdlib>

namespace {

enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

} // namespace

bool looksLikeBmp(const QByteArray& head)
{
    return head.size() >= 26 && head.startsWith("BM");
}

PictureVerdict checkBmp(const QByteArray& head, qint64 fileSize)
{
    if (!looksLikeBmp(head))
        return PictureVerdict::Picture;
    const qint64 pixelOffset = le32(head, 10);
    const quint32 infoSize = le32(head, 14);
    qint64 width, height, bitsPerPixel, compression = Rgb, imageSize = 0;
    // The 12-byte core header stores 16-bit dimensions; headers of 40 bytes or more store 32-bit
    // ones.
    if (infoSize == 12) {
        width = le16(head, 18);
        height = le16(head, 20);
        bitsPerPixel = le16(head, 24);
    } else if (infoSize >= 40 && head.size() >= 38) {
        width = qint32(le32(head, 18));
        height = std::abs(qint64(qint32(le32(head, 22)))); // negative: rows stored top-down
        bitsPerPixel = le16(head, 28);
        compression = le32(head, 30);
        imageSize = le32(head, 34);
    } else {
        return PictureVerdict::Picture;
    }
    // Header fields are up to 32 bits wide each: their products are taken saturating.
    if (!withinAllocationLimit(pictureBytes(width, height, 4)))
        return PictureVerdict::NoPicture; // a bomb, however short the file
    qint64 pixelBytes;
    if (compression == Rgb || compression == BitFields || compression == AlphaBitFields) {
        if (width <= 0 || bitsPerPixel <= 0)
            return PictureVerdict::Picture;
        // Rows pad to 4 bytes: 3 pixels at 24 bits is 72 bits, (72 + 31) / 32 * 4 = 12 bytes, so a
        // height of 2 needs 24.
        const qint64 stride = (width * bitsPerPixel + 31) / 32 * 4; // below 2^48
        pixelBytes = saturatingProduct(stride, height);
    } else if ((compression == Rle8 || compression == Rle4) && imageSize > 0) {
        pixelBytes = imageSize;
    } else {
        return PictureVerdict::Picture;
    }
    // With those 24 bytes, a pixel offset of 54 and a file of 70 bytes leave 16, so Damaged.
    return fileSize - pixelOffset < pixelBytes ? PictureVerdict::Damaged : PictureVerdict::Picture;
}
