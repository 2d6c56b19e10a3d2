// A PNG shrunk as its rows are read: each pixel the mean of the block it stands for, edges
// included; transparency averaged by weight; what is no whole PNG gives no picture.
#include "picture/png_reduced_decode.h"
#include "picture_fixtures.h"

#include <gtest/gtest.h>

namespace {

PictureBytes bytesOf(const QByteArray& whole)
{
    return PictureBytes{&whole, nullptr};
}

} // namespace

TEST(PngReducedDecode, eachPixelIsTheMeanOfItsBlockEdgesIncluded)
{
    // 5 × 3 at 1/2 is 3 × 2: the last column and row stand for blocks of two and one pixels.
    QImage source(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            source.setPixel(x, y, qRgb(x * 60, y * 100, 7));
    const QImage reduced = decodePngReduced(bytesOf(encodeWithQt(source, "png")), 2, {});
    ASSERT_EQ(reduced.size(), QSize(3, 2));
    EXPECT_EQ(reduced.format(), QImage::Format_RGB32);
    // By hand: red is 60 × the mean column, green 100 × the mean row.
    const QRgb expected[2][3] = {{qRgb(30, 50, 7), qRgb(150, 50, 7), qRgb(240, 50, 7)},
                                 {qRgb(30, 200, 7), qRgb(150, 200, 7), qRgb(240, 200, 7)}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(reduced.pixel(x, y), expected[y][x]) << x << "," << y;
}

TEST(PngReducedDecode, transparencyIsAveragedByWeight)
{
    // Opaque red beside transparent blue: half-transparent red, no blue.
    QImage source(2, 1, QImage::Format_ARGB32);
    source.setPixel(0, 0, qRgba(255, 0, 0, 255));
    source.setPixel(1, 0, qRgba(0, 0, 255, 0));
    const QImage reduced = decodePngReduced(bytesOf(encodeWithQt(source, "png")), 2, {});
    ASSERT_EQ(reduced.size(), QSize(1, 1));
    EXPECT_EQ(reduced.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(reinterpret_cast<const QRgb*>(reduced.constScanLine(0))[0], qPremultiply(qRgba(255, 0, 0, 128)));
}

TEST(PngReducedDecode, whatIsNoWholePngInRowsGivesNoPicture)
{
    const QByteArray png = encodeWithQt(photoLikeImage(64, 48, 3), "png");
    QByteArray interlaced = png;
    interlaced[28] = 1; // the header's interlace method
    const struct {
        const char* what;
        QByteArray bytes;
        bool inRows;
    } rows[] = {
        {"a PNG", png, true},
        {"cut in its data", png.left(png.size() / 2), true},
        {"interlaced", interlaced, false},
        {"no PNG", "not a picture", false},
        {"no bytes", {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(pngReadableInRows(bytesOf(r.bytes)), r.inRows);
        const QImage reduced = decodePngReduced(bytesOf(r.bytes), 4, {});
        EXPECT_EQ(reduced.isNull() ? QSize(0, 0) : reduced.size(), r.bytes == png ? QSize(16, 12) : QSize(0, 0));
    }
}
