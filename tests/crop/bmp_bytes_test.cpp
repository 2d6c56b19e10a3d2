// The BMP writers: the 24-bit rows' padding and the refusal of sizes no BMP can hold.
#include <QImage>
#include <climits>
#include <gtest/gtest.h>

#include "crop/bmp_bytes.h"

namespace {
// Reads four bytes starting at `at` as a little-endian unsigned 32-bit value. The quint8 casts
// keep bytes above 0x7F from sign-extending, so the bytes 36 00 00 00 read as 54.
quint32 le32(const QByteArray& b, int at)
{
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8 | quint32(quint8(b[at + 2])) << 16
        | quint32(quint8(b[at + 3])) << 24;
}
} // namespace

TEST(BmpBytes, twentyFourBitRowsArePaddedWithZerosToFourBytes)
{
    const struct {
        int width, stride;
    } rows[] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.width);
        QImage image(r.width, 2, QImage::Format_RGB32);
        image.fill(qRgb(0x11, 0x22, 0x33));
        image.setPixel(0, 1, qRgb(0xA1, 0xA2, 0xA3)); // bottom row, stored first
        const QByteArray bmp = bmp24Bytes(image);
        // The 54-byte header comes first, then two rows, each padded to its stride.
        ASSERT_EQ(bmp.size(), 54 + 2 * r.stride);
        // Offset 2 holds the file-size field, and it must equal the real length.
        EXPECT_EQ(le32(bmp, 2), quint32(bmp.size()));
        // Offset 28 is the header's bits-per-pixel field.
        EXPECT_EQ(bmp[28], char(24));
        // Pixels are stored blue, green, red, so qRgb(0xA1, 0xA2, 0xA3) appears as A3 A2 A1.
        EXPECT_EQ(bmp.mid(54, 3), QByteArray("\xA3\xA2\xA1"));
        EXPECT_EQ(bmp.mid(54 + r.stride, 3), QByteArray("\x33\x22\x11"));
        // Every byte from 3 * width up to the stride is padding and must be zero in both rows.
        for (int row = 0; row < 2; ++row)
            for (int at = 3 * r.width; at < r.stride; ++at)
                EXPECT_EQ(bmp[54 + row * r.stride + at], '\0') << "row " << row << " byte " << at;
    }
}

TEST(BmpBytes, sizesNoBmpCanHoldAreRefused)
{
    // A size is refused with -1 for the 32-bit size field overflowing, a side that is zero,
    // negative or beyond int, or a depth other than 24 or 32. 32768 * 32767 * 4 + 54 =
    // 4,294,836,278 is still below 2^32. 65536 * 65536 * 4 is 2^34 and does not fit.
    const struct {
        qint64 width, height;
        int bits;
        qint64 fileSize; // -1: refused
    } rows[] = {
        {316, 372, 32, 54 + 4 * 316 * 372},
        {32768, 32767, 32, 54 + qint64(4) * 32768 * 32767}, // just fits the 32-bit size field
        {65536, 65536, 32, -1},
        {INT_MAX, INT_MAX, 24, -1},
        {qint64(INT_MAX) + 1, 1, 24, -1},
        {1, qint64(INT_MAX) + 1, 24, -1},
        {0, 5, 24, -1},
        {5, 0, 32, -1},
        {-5, 5, 32, -1},
        {5, 5, 16, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << "x" << r.bits);
        EXPECT_EQ(bmpFileSize(r.width, r.height, r.bits), r.fileSize);
        // The header is the full 54 bytes when the size is accepted, and empty when it is refused.
        EXPECT_EQ(bmpHeader(r.width, r.height, r.bits).size(), r.fileSize < 0 ? 0 : 54);
    }
    // A null image gives no bytes from either writer.
    EXPECT_TRUE(bmp32Bytes(QImage()).isEmpty());
    EXPECT_TRUE(bmp24Bytes(QImage()).isEmpty());
}
