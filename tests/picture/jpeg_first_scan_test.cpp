// A progressive JPEG's first scan read on its own: one pixel a block, against libjpeg's own
// decode of the whole file at 1/8 through Qt's reader, which takes every block's mean too.
#include "picture/jpeg_first_scan.h"
#include "picture_fixtures.h"
#include "qt_print.h"

#include <QBuffer>
#include <QImageReader>
#include <gtest/gtest.h>


namespace {

QImage atOneEighth(const QByteArray& jpeg, QSize size)
{
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setScaledSize(size);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

TEST(JpegFirstScan, isThePictureAtAnEighthFromTheFirstScanAlone)
{
    const QImage photo = photoLikeImage(803, 601, 4); // sides that are no multiple of a block
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"colour, chroma halved both ways", encodeJpeg(photo, {.progressive = true, .sampling = 2})},
        {"colour, full chroma", encodeJpeg(photo, {.progressive = true, .sampling = 1})},
        {"grey", encodeJpeg(photo, {.progressive = true, .grey = true})},
        {"restart markers every row of blocks", encodeJpeg(photo, {.progressive = true, .sampling = 2, .restartRows = 1})},
    };
    const QSize eighth(101, 76);
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_GT(jpegFirstScanNeed(r.bytes), 0);
        const QImage first = jpegFirstScan(r.bytes, {});
        ASSERT_EQ(first.size(), eighth);
        const QImage whole = atOneEighth(r.bytes, eighth);
        ASSERT_EQ(whole.size(), eighth);
        // The first scan lacks the DC values' last bit, and chroma is taken from its block
        // without smoothing: close to the whole file's decode, never far off.
        double sum = 0;
        int largest = 0;
        for (int y = 0; y < eighth.height(); ++y)
            for (int x = 0; x < eighth.width(); ++x)
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(int((first.pixel(x, y) >> shift) & 0xFF) - int((whole.pixel(x, y) >> shift) & 0xFF));
                    sum += d;
                    largest = std::max(largest, d);
                }
        EXPECT_LT(sum / (eighth.width() * eighth.height() * 3), 3.0);
        EXPECT_LE(largest, 40);
    }
}

TEST(JpegFirstScan, filesItDoesNotReadGiveNothing)
{
    const QImage photo = photoLikeImage(64, 48, 5);
    const QByteArray progressive = encodeJpeg(photo, true);
    const struct {
        const char* what;
        QByteArray bytes;
    } rows[] = {
        {"baseline", encodeJpeg(photo, false)},
        {"arithmetic-coded", encodeJpeg(photo, true, 90, true)},
        {"cut before its first scan", progressive.left(progressive.indexOf("\xFF\xDA"))},
        {"no JPEG", "not a picture"},
        {"nothing", {}},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(jpegFirstScanNeed(r.bytes), -1) << r.what;
        EXPECT_TRUE(jpegFirstScan(r.bytes, {}).isNull()) << r.what;
    }
    // A header claiming 15000 × 15000 over a few hundred bytes of data cannot hold its blocks.
    QByteArray forged = progressive;
    const qsizetype sof = forged.indexOf("\xFF\xC2");
    for (int at : {5, 7}) {
        forged[sof + at] = char(15000 >> 8);
        forged[sof + at + 1] = char(15000 & 0xff);
    }
    EXPECT_EQ(jpegFirstScanNeed(forged), -1);
}

} // namespace
