// The stage as a component: its snapshots, the drawing of its picture through one transform,
// the decoding of its pictures within the budget, its default picture, and the mouse, the
// wheel and dropped files on it.
#include <QImageReader>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>

#include "files/files.h"
#include "files/little_endian.h"
#include "crop/default_stage_picture.h"
#include "crop/picture_decode.h"
#include "crop/stage_geometry.h"
#include "picture_fixtures.h"
#include "stage_fixture.h"
#include "picture/decode_budget.h"

namespace {

// Pixel (x, y) of a 32-bit bottom-up BMP file image, as a colour; its fourth byte apart.
QColor bmpPixel(const QByteArray& bmp, int x, int y, int* fourth = nullptr)
{
    const int w = int(le32(bmp, 18));
    const int h = int(le32(bmp, 22));
    const int at = 54 + ((h - 1 - y) * w + x) * 4;
    if (fourth)
        *fourth = quint8(bmp[at + 3]);
    return QColor(quint8(bmp[at + 2]), quint8(bmp[at + 1]), quint8(bmp[at]));
}

// A 3 × 2 picture whose every pixel differs: red rises to the right, green downwards.
QImage markedPicture()
{
    QImage image(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, qRgb(50 + 100 * x, 50 + 100 * y, 7));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The picture drawn on a canvas of its rendered size from (0, 0).
QImage drawnOnCanvas(const StagePicture& picture, int angle, int zoom)
{
    const QSize size = stage_geometry::renderedSize(picture.size, angle, true, zoom, zoom);
    QImage canvas(size, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    drawPicture(painter, picture, {0, 0}, angle, zoom);
    return canvas;
}

PictureBytes bytesOf(const QByteArray& whole)
{
    return {&whole, nullptr};
}

} // namespace

// The marked picture upright at zoom 1000 with its corner at (1, 1): from set-up a quarter
// turn shows it turned, three more set it upright at (0, 0), and a drag moves it.
class StageSnapshot : public StageFixture {
protected:
    void SetUp() override
    {
        StageFixture::SetUp();
        stage.showPicture(stagePictureOf(markedPicture()));
        for (int i = 0; i < 3; ++i)
            stage.rotate();
        dragOn(stage, {100, 100}, {101, 101});
        ASSERT_EQ(corner(), QPoint(1, 1));
        ASSERT_EQ(size(), QSize(3, 2));
    }
};

TEST_F(StageSnapshot, headerFieldsDescribeA32BitBottomUpPicture)
{
    const QByteArray bmp = stage.snapshotArea(0, 0, Stage::stageWidth, Stage::stageHeight);
    const quint32 pixels = 4u * 316 * 372;
    ASSERT_EQ(bmp.size(), qsizetype(54 + pixels));
    EXPECT_TRUE(bmp.startsWith("BM"));
    const struct {
        int at, size;
        quint32 value;
    } fields[] = {{2, 4, 54 + pixels}, {6, 4, 0}, {10, 4, 54}, {14, 4, 40}, {18, 4, 316}, {22, 4, 372},
                  {26, 2, 1}, {28, 2, 32}, {30, 4, 0}, {34, 4, pixels}, {38, 4, 0}, {42, 4, 0}, {46, 4, 0}, {50, 4, 0}};
    for (const auto& f : fields)
        EXPECT_EQ(f.size == 2 ? le16(bmp, f.at) : le32(bmp, f.at), f.value) << "offset " << f.at;
}

TEST_F(StageSnapshot, rowsRunFromTheBottomUpOverTheBackgroundWithAZeroFourthByte)
{
    const QByteArray bmp = stage.snapshotArea(0, 0, 5, 4);
    ASSERT_EQ(le32(bmp, 18), 5u);
    ASSERT_EQ(le32(bmp, 22), 4u);
    const QImage marked = markedPicture();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const bool onPicture = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            const QColor want = onPicture ? QColor(marked.pixel(x - 1, y - 1)) : stage.backgroundColour();
            int fourth = -1;
            EXPECT_EQ(bmpPixel(bmp, x, y, &fourth), want) << x << "," << y;
            EXPECT_EQ(fourth, 0);
        }
}

TEST_F(StageSnapshot, aGivenBackgroundReplacesTheStagesOwn)
{
    const QByteArray bmp = stage.snapshotArea(0, 0, 5, 4, QColor(1, 2, 3));
    EXPECT_EQ(bmpPixel(bmp, 0, 0), QColor(1, 2, 3));
    EXPECT_EQ(bmpPixel(bmp, 4, 3), QColor(1, 2, 3));
    EXPECT_EQ(bmpPixel(bmp, 1, 1), QColor(markedPicture().pixel(0, 0)));
}

TEST_F(StageSnapshot, theAreaIsCutToTheStage)
{
    const struct {
        int left, top, width, height;
        QSize cut;
        QPoint firstPixelOnStage; // stage pixel shown at the snapshot's (0, 0)
    } rows[] = {
        {-2, -3, 10, 10, {8, 7}, {0, 0}},
        {310, 370, 100, 100, {6, 2}, {310, 370}},
        {-100, -100, 1000, 1000, {316, 372}, {0, 0}},
        {1, 1, INT_MAX, INT_MAX, {315, 371}, {1, 1}}, // no overflow at the far edge
        {316, 0, 5, 5, {0, 0}, {}},
        {0, -5, 5, 5, {0, 0}, {}},
        {0, 0, 0, 5, {0, 0}, {}},
        {0, 0, -5, 5, {0, 0}, {}},
    };
    const QByteArray whole = stage.snapshotArea(0, 0, 316, 372);
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << " " << r.width << "x" << r.height);
        const QByteArray bmp = stage.snapshotArea(r.left, r.top, r.width, r.height);
        if (r.cut.isEmpty()) {
            EXPECT_TRUE(bmp.isEmpty());
            continue;
        }
        ASSERT_EQ(QSize(int(le32(bmp, 18)), int(le32(bmp, 22))), r.cut);
        EXPECT_EQ(bmpPixel(bmp, 0, 0), bmpPixel(whole, r.firstPixelOnStage.x(), r.firstPixelOnStage.y()));
    }
}

TEST_F(StageSnapshot, withoutAPictureOnlyTheBackgroundIsLeft)
{
    stage.clearPicture();
    EXPECT_EQ(size(), QSize(0, 0));
    const QByteArray bmp = stage.snapshotArea(0, 0, 5, 4);
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 2)})
        EXPECT_EQ(bmpPixel(bmp, p.x(), p.y()), stage.backgroundColour()) << p.x() << "," << p.y();
}

TEST(DrawnPicture, quarterTurnsRearrangeEveryPixelExactly)
{
    const QImage source = markedPicture(); // 3 × 2
    const struct {
        int angle;
        QSize size;
        std::function<QPoint(int x, int y)> from; // source pixel shown at (x, y)
    } rows[] = {
        {0, {3, 2}, [](int x, int y) { return QPoint(x, y); }},
        {90, {2, 3}, [](int x, int y) { return QPoint(y, 1 - x); }},
        {180, {3, 2}, [](int x, int y) { return QPoint(2 - x, 1 - y); }},
        {270, {2, 3}, [](int x, int y) { return QPoint(2 - y, x); }},
    };
    for (const auto& r : rows) {
        const QImage drawn = drawnOnCanvas(stagePictureOf(source), r.angle, 1000);
        ASSERT_EQ(drawn.size(), r.size) << r.angle;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                EXPECT_EQ(drawn.pixel(x, y), source.pixel(r.from(x, y))) << r.angle << ": " << x << "," << y;
    }
}

TEST(DrawnPicture, aTurnedPictureIsScaledAlongItsTurnedSides)
{
    // Left half red, right half blue: turned clockwise the red half is on top, whether the
    // picture is shrunk or enlarged.
    QImage halves(40, 20, QImage::Format_RGB32);
    halves.fill(Qt::blue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            halves.setPixel(x, y, qRgb(255, 0, 0));
    const struct {
        int angle, zoom;
        QSize size;
        QColor top;
    } rows[] = {{90, 500, {10, 20}, Qt::red}, {90, 2000, {40, 80}, Qt::red}, {270, 500, {10, 20}, Qt::blue}};
    for (const auto& r : rows) {
        const QImage drawn = drawnOnCanvas(stagePictureOf(halves), r.angle, r.zoom);
        ASSERT_EQ(drawn.size(), r.size) << r.angle << " " << r.zoom;
        EXPECT_EQ(QColor(drawn.pixel(r.size.width() / 2, 0)), r.top) << r.angle << " " << r.zoom;
    }
}

TEST(DrawnPicture, aZoomedOutPictureIsDrawnFromAveragedHalvings)
{
    // One-pixel black and white columns: sampled every fourth pixel they would come out all
    // black or all white; averaged, they are grey.
    QImage stripes(400, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 400; ++x)
            stripes.setPixel(x, y, x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    const StagePicture picture = stagePictureOf(stripes);
    ASSERT_GE(picture.levels.size(), 2u);
    EXPECT_EQ(picture.levels[1].size(), QSize(200, 20));
    const QImage drawn = drawnOnCanvas(picture, 0, 250);
    ASSERT_EQ(drawn.size(), QSize(100, 10));
    for (int x = 1; x < 99; ++x)
        EXPECT_NEAR(qGreen(drawn.pixel(x, 5)), 128, 2) << x;
}

TEST(StageDecoding, wholePicturesAreTakenByContent)
{
    const QImage marked = markedPicture();
    const struct {
        const char* what;
        QByteArray bytes;
        QSize decoded; // (0, 0): no picture
    } rows[] = {
        {"PNG", encoded(marked, "PNG"), {3, 2}},   {"JPEG", encoded(marked, "JPG"), {3, 2}},
        {"BMP", encoded(marked, "BMP"), {3, 2}},   {"GIF", encodeGif(marked, 1), {3, 2}},
        {"icon", encoded(marked, "ICO"), {3, 2}},  {"no picture", "no picture at all", {0, 0}},
        {"no bytes", {}, {0, 0}},
    };
    for (const auto& r : rows) {
        const StagePicture picture = decodeWholePicture(bytesOf(r.bytes), {});
        EXPECT_EQ(picture.isNull() ? QSize(0, 0) : picture.size, r.decoded) << r.what;
        EXPECT_EQ(picture.isNull() ? QSize(0, 0) : picture.levels.front().size(), r.decoded) << r.what;
    }
}

TEST(StageDecoding, aJpegComesFirstAtTheReducedScaleThenWhole)
{
    const QByteArray jpeg = encodeJpeg(photoLikeImage(800, 600, 3), false);
    const struct {
        int reduction;
        QSize first; // (0, 0): none
    } rows[] = {{1, {0, 0}}, {2, {400, 300}}, {4, {200, 150}}, {8, {100, 75}}};
    for (const auto& r : rows) {
        const StagePicture first = decodeFirstPicture(bytesOf(jpeg), r.reduction, {});
        EXPECT_EQ(first.isNull() ? QSize(0, 0) : first.levels.front().size(), r.first) << r.reduction;
        if (!first.isNull()) {
            EXPECT_EQ(first.size, QSize(800, 600));
            EXPECT_FALSE(first.whole);
        }
    }
    EXPECT_TRUE(decodeFirstPicture(bytesOf(plainPicture(800, 600)), 4, {}).isNull()) << "a PNG has no first picture";
    const StagePicture whole = decodeWholePicture(bytesOf(jpeg), {});
    EXPECT_TRUE(whole.whole);
    EXPECT_EQ(whole.levels.front().size(), QSize(800, 600));
}

TEST(StageDecoding, aJpegTooLargeForTheStagesPartOfTheBudgetComesAtTheLargestScaleThatFits)
{
    // 2000 × 1600 takes 18.3 MB whole: the picture, and 5.5 MB of the decoder's working memory;
    // 11.9 MB at 1/2, 7.1 MB at 1/4 and 5.9 MB at 1/8, where the picture Qt's reader returns
    // comes on top of the one libjpeg makes. The stage keeps at most half of the budget.
    const QByteArray jpeg = encodeJpeg(photoLikeImage(2000, 1600, 5), false);
    const qint64 saved = decodeBudget::total();
    const struct {
        qint64 budget;
        QSize shown; // (0, 0): no picture at all
    } rows[] = {{qint64(64) << 20, {2000, 1600}}, {qint64(32) << 20, {1000, 800}}, {qint64(16) << 20, {500, 400}},
                {qint64(13) << 20, {250, 200}}, {qint64(8) << 20, {0, 0}}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.budget);
        decodeBudget::setTotal(r.budget);
        const StagePicture picture = decodeWholePicture(bytesOf(jpeg), {});
        EXPECT_EQ(picture.isNull() ? QSize(0, 0) : picture.levels.front().size(), r.shown);
        EXPECT_EQ(picture.reduced(), !r.shown.isEmpty() && r.shown != QSize(2000, 1600));
        EXPECT_EQ(picture.tooLarge, r.shown.isEmpty()) << "too large, not unreadable";
        if (!picture.isNull())
            EXPECT_EQ(picture.size, QSize(2000, 1600)) << "placed as the whole picture";
    }
    decodeBudget::setTotal(saved);
}

TEST(StageDecoding, halvingsAreKeptOnlyWhereThePictureAndThemFitTheStagesPart)
{
    // 2000 × 1600 takes 12.8 MB and its decode a megabyte more; its halvings another 4.3 MB.
    // Beyond half the budget it is read reduced, in rows.
    const QByteArray png = plainPicture(2000, 1600);
    const qint64 saved = decodeBudget::total();
    const struct {
        qint64 budget;
        QSize kept;
        size_t levels;
    } rows[] = {{qint64(64) << 20, {2000, 1600}, 4}, {qint64(28) << 20, {2000, 1600}, 1}, {qint64(14) << 20, {1000, 800}, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.budget);
        decodeBudget::setTotal(r.budget);
        const StagePicture picture = decodeWholePicture(bytesOf(png), {});
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size, QSize(2000, 1600));
        EXPECT_EQ(picture.levels.front().size(), r.kept);
        EXPECT_EQ(picture.levels.size(), r.levels);
        EXPECT_EQ(QColor(picture.levels.back().pixel(3, 3)), QColor(Qt::red));
    }
    decodeBudget::setTotal(saved);
}

TEST(StageDecoding, aForgedHugeHeaderIsRefusedWithoutAnAllocation)
{
    // A small progressive JPEG whose frame header claims 15000 × 15000: the data could not hold
    // a fraction of the blocks, so nothing is decoded and no share is taken.
    const QByteArray forged = forgedProgressiveJpeg(15000);
    ASSERT_FALSE(forged.isEmpty());
    decodeBudget::resetPeak();
    EXPECT_TRUE(decodeFirstPicture(bytesOf(forged), 4, {}).isNull());
    EXPECT_TRUE(decodeWholePicture(bytesOf(forged), {}).isNull());
    EXPECT_LT(decodeBudget::peak(), qint64(16) << 20);
}

TEST(DefaultStagePicture, isAWhiteBaselineJpegOf819By460)
{
    const QByteArray jpeg = defaultStagePicture();
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8"));
    EXPECT_TRUE(jpeg.contains("\xFF\xC0"));  // baseline frame
    EXPECT_FALSE(jpeg.contains("\xFF\xC2")); // no progressive frame
    const QImage image = QImage::fromData(jpeg).convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(image.size(), QSize(819, 460));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                FAIL() << "not white at " << x << "," << y;
}

TEST_F(StageFixture, onlyTheLeftButtonDragsAndMovesAfterTheReleaseDoNot)
{
    stage.show();
    QTest::mousePress(&stage, Qt::RightButton, {}, QPoint(7, 8));
    QTest::mouseMove(&stage, QPoint(17, 18));
    QTest::mouseRelease(&stage, Qt::RightButton, {}, QPoint(17, 18));
    EXPECT_EQ(corner(), QPoint(0, 0));
    QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(10, 20));
    EXPECT_TRUE(stage.isDragging());
    QTest::mouseMove(&stage, QPoint(40, 50));
    EXPECT_EQ(corner(), QPoint(30, 30));
    QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(40, 50));
    EXPECT_FALSE(stage.isDragging());
    QTest::mouseMove(&stage, QPoint(100, 100));
    EXPECT_EQ(corner(), QPoint(30, 30));
}

TEST_F(StageFixture, wheelStepsAreTheDeltaOver120TruncatedTowardZero)
{
    const struct {
        int delta, zoom; // the zoom after the turn, from 1000
    } rows[] = {{120, 1050}, {360, 1050}, {-120, 950}, {119, 1000}, {-239, 950}, {0, 1000}};
    for (const auto& r : rows) {
        stage.setUp();
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, r.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&stage, &wheel);
        EXPECT_EQ(stage.currentZoom(), r.zoom) << r.delta;
    }
}

TEST(StageInput, droppedLocalFilesArriveAsOneText)
{
    const struct {
        const char* what;
        QList<QUrl> urls;
        QString text; // empty: nothing is reported
    } rows[] = {
        {"one file", {QUrl::fromLocalFile("/tmp/a b.jpg")}, "/tmp/a b.jpg"},
        {"several files", {QUrl::fromLocalFile("/tmp/a.jpg"), QUrl::fromLocalFile("/tmp/测试.png")},
         QStringLiteral("/tmp/a.jpg\r\n/tmp/测试.png\r\n")},
        {"a name that is not UTF-8 keeps its bytes", {QUrl::fromEncoded("file:///tmp/%B2%E2.jpg")},
         files::nameFromBytes("/tmp/\xB2\xE2.jpg")},
        {"no local file", {QUrl("https://example.org/a.jpg")}, {}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        Stage stage;
        QSignalSpy dropped(&stage, &Stage::filesDropped);
        QMimeData mime;
        mime.setUrls(r.urls);
        // As a real drag does: the stage is entered, then the files are let go over it.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&stage, &enter);
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&stage, &drop);
        if (r.text.isEmpty()) {
            EXPECT_TRUE(dropped.isEmpty());
            continue;
        }
        ASSERT_EQ(dropped.size(), 1);
        EXPECT_EQ(dropped[0].at(0).toString(), r.text);
        EXPECT_EQ(files::nameToBytes(dropped[0].at(0).toString()), files::nameToBytes(r.text));
    }
}
