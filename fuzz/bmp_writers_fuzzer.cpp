// Both BMP writers over arbitrary sizes and pictures: the header's size fields agree with
// the bytes written and with bmpFileSize, which refuses exactly the sizes a BMP cannot hold;
// every pixel lands in its row, bottom-up, with zero padding.
#include "crop/bmp_bytes.h"
#include "fuzz_check.h"
#include "fuzz_input.h"

#include <QImage>

#include <climits>

#include "files/little_endian.h"

namespace {

// The file size worked out independently, in 128 bits; -1 for what no BMP can hold.
qint64 expectedFileSize(qint64 width, qint64 height, int bits)
{
    // Any bit count but 24 or 32, a side of zero or less, or one beyond INT_MAX is refused.
    if ((bits != 24 && bits != 32) || width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX)
        return -1;
    // Rows round up to whole 32-bit words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 = 3
    // words, 12 bytes, three of them padding.
    const __int128 stride = (__int128(width) * bits + 31) / 32 * 4;
    const __int128 size = 54 + stride * height;
    // The BMP header stores the file size in 32 bits, so anything above UINT_MAX is refused.
    return size > UINT_MAX ? -1 : qint64(size);
}

void checkSizes(qint64 width, qint64 height, int bits)
{
    const qint64 size = bmpFileSize(width, height, bits);
    const QByteArray header = bmpHeader(width, height, bits);
    fuzzRequire(size == expectedFileSize(width, height, bits), "bmpFileSize refuses exactly what no BMP holds");
    if (size < 0) {
        fuzzRequire(header.isEmpty(), "a refused size has no header");
        return;
    }
    // Offsets follow the BMP layout: 2 file size, 10 pixel offset, 14 info header size, 18 width,
    // 22 height, 28 bit count, 34 image size.
    fuzzRequire(header.size() == 54 && header.startsWith("BM"), "a 54-byte header");
    fuzzRequire(le32(header, 2) == quint32(size), "the header's file size is bmpFileSize");
    fuzzRequire(le32(header, 34) == quint32(size - 54), "the header's image size is the pixel bytes");
    fuzzRequire(le32(header, 10) == 54 && le32(header, 14) == 40, "pixels right after the two headers");
    fuzzRequire(qint32(le32(header, 18)) == width && qint32(le32(header, 22)) == height, "width and height as given");
    fuzzRequire(le16(header, 28) == bits, "the bit count as given");
    fuzzRequire(54 + bmpRowStride(width, bits) * height == size, "rows of bmpRowStride bytes");
}

const QImage::Format formats[] = {
    QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
    QImage::Format_BGR888, QImage::Format_RGB16, QImage::Format_Indexed8, QImage::Format_Mono,
    QImage::Format_Grayscale8, QImage::Format_Grayscale16, QImage::Format_RGBA64, QImage::Format_RGBA8888,
};

QImage pictureFrom(FuzzInput& in)
{
    // One byte picks the format, so palette, 16-bit, grey and 64-bit layouts all reach both
    // writers.
    const QImage::Format format = formats[in.take<uint8_t>() % std::size(formats)];
    // Up to 64 x 64: every padding and every row order shows there, and each input stays quick.
    const int width = in.take<uint8_t>() % 65;
    const int height = in.take<uint8_t>() % 65;
    QImage image(width, height, format);
    if (image.isNull())
        return image;
    // The remaining input fills the pixel bytes cyclically; an empty rest becomes one zero byte so
    // the modulo below never divides by zero.
    QByteArray fill = in.rest();
    if (fill.isEmpty())
        fill = QByteArray(1, '\0');
    // Palette formats read colours through a table, so one is built from the fill bytes and the
    // index.
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        const int colours = format == QImage::Format_Mono ? 2 : 256;
        for (int i = 0; i < colours; ++i)
            image.setColor(i, qRgb(quint8(fill[i % fill.size()]), quint8(i), quint8(fill[(3 * i) % fill.size()])));
    }
    qsizetype at = 0;
    for (int y = 0; y < height; ++y) {
        uchar* line = image.scanLine(y);
        // Every byte of bytesPerLine is filled, Qt's own row padding included.
        for (qsizetype x = 0; x < image.bytesPerLine(); ++x, ++at)
            line[x] = uchar(fill[at % fill.size()]);
    }
    return image;
}

void checkWriter(const QImage& image, int bits)
{
    const QByteArray bmp = bits == 32 ? bmp32Bytes(image) : bmp24Bytes(image);
    // A side of 0 from the byte modulo 65 gives a null image, which must produce no bytes at all.
    if (image.isNull()) {
        fuzzRequire(bmp.isEmpty(), "nothing written for a null picture");
        return;
    }
    const qint64 size = bmpFileSize(image.width(), image.height(), bits);
    fuzzRequire(size > 0 && bmp.size() == size, "as many bytes as bmpFileSize says");
    fuzzRequire(le32(bmp, 2) == quint32(bmp.size()), "the header's file size is the byte count");
    fuzzRequire(bmp.left(54) == bmpHeader(image.width(), image.height(), bits), "the header of its size");
    // Expected colours come from Qt's conversion to RGB32, so each source format is judged by how
    // Qt reads it.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const qint64 stride = bmpRowStride(image.width(), bits);
    const int bytesPerPixel = bits / 8;
    for (int y = 0; y < rgb.height(); ++y) {
        // With height 4, y = 0 lies at 54 + 3 * stride, the last row in the file.
        const qint64 row = 54 + stride * (rgb.height() - 1 - y); // bottom-up
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb pixel = rgb.pixel(x, y);
            const qint64 p = row + qint64(x) * bytesPerPixel;
            fuzzRequire(quint8(bmp[p]) == qBlue(pixel) && quint8(bmp[p + 1]) == qGreen(pixel)
                            && quint8(bmp[p + 2]) == qRed(pixel),
                        "each pixel stored as blue, green, red");
            if (bytesPerPixel == 4)
                fuzzRequire(bmp[p + 3] == 0, "the fourth byte of a pixel is zero");
        }
        // The bytes between the last pixel and the end of the stride must all be zero.
        for (qint64 p = row + qint64(rgb.width()) * bytesPerPixel; p < row + stride; ++p)
            fuzzRequire(bmp[p] == 0, "rows padded with zeros");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // Sizes come raw from the input, negative and huge ones included.
    const qint64 width = in.take<int64_t>();
    const qint64 height = in.take<int64_t>();
    // Any 32-bit value is tried; only 24 and 32 are to be accepted.
    const int bits = in.take<int32_t>();
    checkSizes(width, height, bits);
    // The same sizes cut to 20 bits, where the edge of the 32-bit size field is within reach.
    checkSizes(width & 0xFFFFF, height & 0xFFFFF, bits & 1 ? 32 : 24);

    // The picture takes whatever input follows the twenty bytes read for the sizes.
    const QImage picture = pictureFrom(in);
    checkWriter(picture, 24);
    checkWriter(picture, 32);
    return 0;
}
