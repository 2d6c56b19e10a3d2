// The stage as a component: its snapshots, its bounded decoding, its exact quarter turns,
// its default picture, and what it reports of the mouse and of dropped files.
#include <QImageReader>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

#include "base/files.h"
#include "base/little_endian.h"
#include "crop/default_stage_picture.h"
#include "crop/drawn_picture.h"
#include "picture/picture_decode.h"
#include "picture_fixtures.h"
#include "stage_fixture.h"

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

} // namespace

class StageSnapshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        SpriteTemplate upright;
        id = stage.createSprite(upright, 1, 1, true);
        stage.setSpritePicture(id, encoded(markedPicture(), "PNG"));
    }
    Stage stage;
    int id = 0;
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
            const bool onSprite = x >= 1 && x <= 3 && y >= 1 && y <= 2;
            const QColor want = onSprite ? QColor(marked.pixel(x - 1, y - 1)) : stage.backgroundColour();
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

TEST_F(StageSnapshot, hiddenAndPicturelessSpritesLeaveTheBackground)
{
    const int hidden = stage.createSprite(SpriteTemplate(), 0, 0, false);
    stage.setSpritePicture(hidden, encoded(markedPicture(), "PNG"));
    stage.setSpritePicture(id, "no picture at all");
    const QByteArray bmp = stage.snapshotArea(0, 0, 5, 4);
    for (QPoint p : {QPoint(0, 0), QPoint(1, 1), QPoint(3, 2)})
        EXPECT_EQ(bmpPixel(bmp, p.x(), p.y()), stage.backgroundColour()) << p.x() << "," << p.y();
}

TEST(StageDecoding, picturesAreTakenByContentWithinTheByteLimit)
{
    const QImage marked = markedPicture(); // 3 × 2: 24 bytes decoded
    const struct {
        const char* what;
        QByteArray bytes;
        qint64 limit;
        QSize decoded; // (0, 0): refused
    } rows[] = {
        {"PNG", encoded(marked, "PNG"), pictureDecodeByteLimit, {3, 2}},
        {"JPEG", encoded(marked, "JPG"), pictureDecodeByteLimit, {3, 2}},
        {"BMP", encoded(marked, "BMP"), pictureDecodeByteLimit, {3, 2}},
        {"GIF", encodeGif(marked, 1), pictureDecodeByteLimit, {3, 2}},
        {"icon", encoded(marked, "ICO"), pictureDecodeByteLimit, {3, 2}},
        {"exactly at the limit", encoded(marked, "PNG"), 24, {3, 2}},
        {"one byte over the limit", encoded(marked, "PNG"), 23, {0, 0}},
        {"no picture", "no picture at all", pictureDecodeByteLimit, {0, 0}},
        {"no bytes", {}, pictureDecodeByteLimit, {0, 0}},
    };
    for (const auto& r : rows) {
        const QImage image = decodePictureBytes(r.bytes, r.limit);
        EXPECT_EQ(image.isNull() ? QSize(0, 0) : image.size(), r.decoded) << r.what;
    }
}

TEST(StageDecoding, aForgedHugeHeaderIsRefusedBeforeAnythingIsAllocated)
{
    // Without a limit of Qt's own, only the stage's check stands between such a header and
    // an allocation of gigabytes.
    const int saved = QImageReader::allocationLimit();
    QImageReader::setAllocationLimit(0);
    const QByteArray sound = encoded(markedPicture(), "JPG");
    QByteArray forged = sound;
    const qsizetype sof = forged.indexOf("\xFF\xC0");
    ASSERT_GT(sof, 0);
    forged[sof + 5] = char(0xEA), forged[sof + 6] = char(0x60); // height 60000
    forged[sof + 7] = char(0xEA), forged[sof + 8] = char(0x60); // width 60000
    Stage stage;
    const int id = stage.createSprite(SpriteTemplate(), 0, 0, true);
    stage.setSpritePicture(id, forged);
    EXPECT_EQ(stage.spriteSize(id), QSize(0, 0));
    stage.setSpritePicture(id, sound);
    EXPECT_EQ(stage.spriteSize(id), QSize(3, 2));
    QImageReader::setAllocationLimit(saved);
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
        const QImage drawn = drawnPicture(source, r.angle, true, 1000, 1000);
        ASSERT_EQ(drawn.size(), r.size) << r.angle;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                EXPECT_EQ(drawn.pixel(x, y), source.pixel(r.from(x, y))) << r.angle << ": " << x << "," << y;
    }
}

TEST(DrawnPicture, aTurnedPictureIsScaledAlongItsTurnedSides)
{
    // Left half red, right half blue: turned clockwise the red half is on top, whether the
    // picture is shrunk (scaled before the turn) or enlarged (turned first).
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
        const QImage drawn = drawnPicture(halves, r.angle, true, r.zoom, r.zoom);
        ASSERT_EQ(drawn.size(), r.size) << r.angle << " " << r.zoom;
        EXPECT_EQ(QColor(drawn.pixel(r.size.width() / 2, 0)), r.top) << r.angle << " " << r.zoom;
    }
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

TEST(StageInput, leftButtonAndMovesAreReportedInStagePixels)
{
    Stage stage;
    stage.show();
    QSignalSpy pressed(&stage, &Stage::leftPressed);
    QSignalSpy moved(&stage, &Stage::mouseMoved);
    QSignalSpy released(&stage, &Stage::leftReleased);
    QTest::mousePress(&stage, Qt::RightButton, {}, QPoint(7, 8));
    QTest::mouseRelease(&stage, Qt::RightButton, {}, QPoint(7, 8));
    QTest::mousePress(&stage, Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseMove(&stage, QPoint(40, 50));
    QTest::mouseRelease(&stage, Qt::LeftButton, {}, QPoint(40, 50));
    ASSERT_EQ(pressed.size(), 1);
    EXPECT_EQ(pressed[0], (QList<QVariant>{10, 20}));
    ASSERT_GE(moved.size(), 1);
    EXPECT_EQ(moved.last(), (QList<QVariant>{40, 50}));
    ASSERT_EQ(released.size(), 1);
    EXPECT_EQ(released[0], (QList<QVariant>{40, 50}));
}

TEST(StageInput, wheelStepsAreTheDeltaOver120TruncatedTowardZero)
{
    Stage stage;
    QSignalSpy turned(&stage, &Stage::wheelTurned);
    const struct {
        int delta, steps;
    } rows[] = {{120, 1}, {360, 3}, {-120, -1}, {119, 0}, {-239, -1}, {0, 0}};
    for (const auto& r : rows) {
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, r.delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&stage, &wheel);
        ASSERT_FALSE(turned.isEmpty());
        EXPECT_EQ(turned.takeLast().at(0).toInt(), r.steps) << r.delta;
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
