/*
 * Builds BMP file images in memory. bmpBytes first asks bmpHeader for the 54 header bytes;
 * bmpHeader checks the sizes through bmpFileSize and bmpRowStride. bmpBytes then grows the array
 * to the full file size and fills the rows with bmpRow, from the last scanline upward. Each size
 * check answers -1 or an empty array, so a refused size yields no bytes at all.
 */
#include "crop/bmp_bytes.h"

#include <climits>

namespace {

// A 14-byte file header followed by a 40-byte information header; the pixel rows start right after
// them.
constexpr qint64 headerBytes = 54;

void putLe16(char* at, quint16 v)
{
    at[0] = char(v & 0xff);
    at[1] = char(v >> 8);
}

void putLe32(char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = char((v >> (8 * i)) & 0xff);
}

QByteArray bmpBytes(const QImage& image, int bitsPerPixel)
{
    if (image.isNull())
        return {};
    // The header comes first so that a refused size returns before any pixel conversion is paid
    // for.
    QByteArray out = bmpHeader(image.width(), image.height(), bitsPerPixel);
    if (out.isEmpty())
        return {};
    // Every pixel read through qRed/qGreen/qBlue of an RGB32 copy: no dependence on the
    // machine's byte order, and any source format (indexed, alpha, 16-bit) comes out alike.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    if (rgb.isNull())
        return {};
    const qint64 stride = bmpRowStride(rgb.width(), bitsPerPixel);
    // Resizing keeps the header at the front and leaves room for every padded row after offset 54.
    out.resize(bmpFileSize(rgb.width(), rgb.height(), bitsPerPixel));
    char* row = out.data() + headerBytes;
    // The first stored row is the image's last scanline, matching the positive height written in
    // the header.
    for (int y = rgb.height() - 1; y >= 0; --y, row += stride)
        bmpRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), rgb.width(), bitsPerPixel, row);
    return out;
}

} // namespace

void bmpRow(const QRgb* line, int width, int bitsPerPixel, char* row)
{
    const int bytesPerPixel = bitsPerPixel / 8;
    char* p = row;
    for (int x = 0; x < width; ++x, p += bytesPerPixel) {
        p[0] = char(qBlue(line[x]));
        p[1] = char(qGreen(line[x]));
        p[2] = char(qRed(line[x]));
        if (bytesPerPixel == 4)
            p[3] = 0;
    }
    // Pads the row with zeros up to the stride. At width 3 and 24 bits, the pixels fill 9 bytes
    // and the stride is 12, so 3 zeros follow.
    for (char* end = row + bmpRowStride(width, bitsPerPixel); p < end; ++p)
        *p = 0;
}

qint64 bmpRowStride(qint64 width, int bitsPerPixel)
{
    if (width <= 0 || width > INT_MAX || (bitsPerPixel != 24 && bitsPerPixel != 32))
        return -1;
    // Rounds the row's bits up to whole 32-bit words. Width 3 at 24 bits: (72 + 31) / 32 = 3
    // words, which is 12 bytes.
    return (width * bitsPerPixel + 31) / 32 * 4; // width < 2^31: no overflow in 64 bits
}

qint64 bmpFileSize(qint64 width, qint64 height, int bitsPerPixel)
{
    const qint64 stride = bmpRowStride(width, bitsPerPixel);
    if (stride < 0 || height <= 0 || height > INT_MAX)
        return -1;
    // stride < 2^33 and height < 2^31: check before multiplying so nothing overflows.
    const qint64 limit = qint64(UINT_MAX) - headerBytes;
    // Dividing the limit instead of multiplying keeps the test itself in range. The limit leaves
    // 54 bytes for the header, so the total fits the 32-bit size field.
    if (stride > limit / height)
        return -1;
    return headerBytes + stride * height;
}

QByteArray bmpHeader(qint64 width, qint64 height, int bitsPerPixel)
{
    const qint64 fileSize = bmpFileSize(width, height, bitsPerPixel);
    if (fileSize < 0)
        return {};
    QByteArray h(int(headerBytes), '\0');
    char* p = h.data();
    p[0] = 'B';
    p[1] = 'M';
    // The casts keep every bit: fileSize is at most UINT_MAX, and width and height are at most
    // INT_MAX.
    putLe32(p + 2, quint32(fileSize));
    // bytes 6..9: two reserved zeros
    putLe32(p + 10, quint32(headerBytes));
    putLe32(p + 14, 40);
    putLe32(p + 18, quint32(width));
    putLe32(p + 22, quint32(height)); // positive: rows stored bottom-up
    putLe16(p + 26, 1);
    putLe16(p + 28, quint16(bitsPerPixel));
    // 30: no compression; 38, 42: resolutions 0; 46, 50: colours used and important 0
    putLe32(p + 34, quint32(fileSize - headerBytes));
    return h;
}

QByteArray bmp32Bytes(const QImage& image)
{
    return bmpBytes(image, 32);
}

QByteArray bmp24Bytes(const QImage& image)
{
    return bmpBytes(image, 24);
}
