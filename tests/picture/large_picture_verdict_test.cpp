// Pictures too large to decode whole within the decode budget are judged by reading their data
// a piece at a time: a sound one passes (or fails the resolution limit), a cut or garbled one
// is damaged, and one that cannot be judged even so says so. None is "not a picture".
#include "files/files.h"
#include "picture/image_probe.h"
#include "picture/decode_budget.h"
#include "picture_fixtures.h"
#include "qt_print.h"
#include "verify/row_judgement.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <png.h>

namespace {

constexpr qint64 MB = qint64(1) << 20;

// Noise over a stretch in the middle of the file, where the strips' compressed data lie.
QByteArray garbledInTheMiddle(QByteArray bytes)
{
    quint32 state = 12345;
    for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

class LargePictureVerdict : public ::testing::Test {
protected:
    static void SetUpTestSuite() { configureImageDecoding(); }
    QTemporaryDir dir;
};

TEST_F(LargePictureVerdict, soundCutAndUnjudgeablePicturesWithTheLimitOnAndOff)
{
    const QString sound = QStringLiteral("图片正常");
    const QString damaged = QStringLiteral("图片已损坏");
    const QString overLimit = QStringLiteral("分辨率过高");
    const QString unjudged = QStringLiteral("图片过大，无法验证");
    // Each decoded whole takes over the whole budget of 1 GB at 4 bytes a pixel.
    const QByteArray png = oneColourPng(16384, 16384);
    const QByteArray jpeg = oneColourJpeg(16384, 16385);
    const QByteArray tiff = oneColourTiff(16384, 16385);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* resolution;
        QString limitOff; // reason with the limit off
        QString limitOn;  // and with it on at 500 x 500
    } rows[] = {
        {"sound-16384x16384.png", png, "16384*16384", sound, overLimit},
        {"cut-16384x16384.png", png.left(png.size() / 2), "16384*16384", damaged, damaged},
        {"sound-interlaced-16384x16384.png", oneColourPng(16384, 16384, 1, PNG_COLOR_TYPE_GRAY, true), "16384*16384",
            sound, overLimit},
        {"sound-100000x2700.png", oneColourPng(100000, 2700), "100000*2700", sound, overLimit},
        // Wider than libpng lets a reader go unless told otherwise.
        {"sound-1100000x300.png", oneColourPng(1100000, 300), "1100000*300", sound, overLimit},
        {"sound-16384x16385.jpg", jpeg, "16384*16385", sound, overLimit},
        {"cut-16384x16385.jpg", jpeg.left(jpeg.size() / 2), "16384*16385", damaged, damaged},
        {"sound-16384x16385.tiff", tiff, "16384*16385", sound, overLimit},
        {"garbled-16384x16385.tiff", garbledInTheMiddle(tiff), "16384*16385", damaged, damaged},
        // One row of it alone would take 16 GB: nothing can be judged, and nothing is said
        // against the data either.
        {"png-claiming-2147483647x1-16-bit-rgba.png",
            pngClaimingSize(oneColourPng(1, 1, 16, PNG_COLOR_TYPE_RGBA), INT_MAX, 1), "2147483647*1", unjudged,
            overLimit},
    };
    ReadBuffer buffer;
    for (const auto& row : rows) {
        const QString file = dir.path() + "/" + row.name;
        ASSERT_TRUE(files::writeWhole(file, row.bytes));
        decodeBudget::resetPeak();
        const PictureFacts facts = examinePictureFile(file, buffer);
        const RowOutcome off = judgeRow(facts, false, 500, 500);
        const RowOutcome on = judgeRow(facts, true, 500, 500);
        EXPECT_EQ(off.resolution, QString(row.resolution)) << row.name;
        EXPECT_EQ(off.reason, row.limitOff) << row.name;
        EXPECT_EQ(on.reason, row.limitOn) << row.name;
        // Judged on a share of the budget for a few rows, given back after.
        if (row.limitOff != unjudged) {
            EXPECT_GT(decodeBudget::peak(), 0) << row.name;
            EXPECT_LT(decodeBudget::peak(), 64 * MB) << row.name;
        }
        EXPECT_EQ(decodeBudget::inUse(), 0) << row.name;
    }
}

} // namespace
