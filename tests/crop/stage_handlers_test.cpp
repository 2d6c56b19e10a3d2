// The stage's tools: the zoom's limits and what a refused step says, and files shown on it.
#include <QSignalSpy>
#include <QTemporaryDir>

#include "files/files.h"
#include "crop/stage_geometry.h"
#include "exif_fixtures.h"
#include "picture_fixtures.h"
#include "stage_fixture.h"

namespace {

// Names one user action on the stage so that a table row can repeat it.
enum Act { In, Out, WheelUp, WheelDown, WheelNone };

void act(Stage& stage, Act a)
{
    switch (a) {
    case In: stage.zoomIn(); break;
    case Out: stage.zoomOut(); break;
    // The wheel distances 3 and -2 differ in size, yet the table expects each to make exactly one
    // step.
    case WheelUp: stage.turnWheel(3); break;
    case WheelDown: stage.turnWheel(-2); break;
    case WheelNone: stage.turnWheel(0); break;
    }
}

const QString tooLarge = QStringLiteral("不能再大了，");
const QString tooSmall = QStringLiteral("不能再小了，");

// Collects the first argument of each emission the spy recorded, in order.
QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out << call.at(0).toString();
    return out;
}

} // namespace

class StageTools : public StageFixture {
protected:
    QTemporaryDir dir;
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + QLatin1Char('/') + name;
        EXPECT_TRUE(files::writeWhole(path, bytes));
        return path;
    }
};

TEST_F(StageTools, zoomStepsStayWithinTheirLimitsAndSayWhy)
{
    const QString item = write(QStringLiteral("item.png"), plainPicture(1000, 800));
    const struct {
        const char* what;
        // From an item the zoom is 250 and the picture is upright at 1000 × 800; from start-up it
        // is 1000 and turned, shown as 460 × 819.
        bool fromItem; // start at 250 after showing an item, else at 1000 from start-up
        Act step;
        int times;
        int zoom;
        QStringList messages;
    } rows[] = {
        {"three out from 250", true, Out, 3, 100, {}},
        {"a fourth out is refused", true, Out, 4, 100, {tooSmall}},
        {"ten in from 1000", false, In, 10, 1500, {}},
        {"twenty in reach 2000", false, In, 20, 2000, {}},
        {"the next is refused", false, In, 22, 2000, {tooLarge, tooLarge}},
        {"a wheel turn away is one step in", false, WheelUp, 1, 1050, {}},
        {"a wheel turn back is one step out", false, WheelDown, 1, 950, {}},
        {"no wheel distance, no step", false, WheelNone, 1, 1000, {}},
        {"the wheel meets the same limit", true, WheelDown, 4, 100, {tooSmall}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // setUp is called again for each row on the same fixture stage, and the spy is created
        // after it, so only this row's refusals are counted.
        stage.setUp();
        if (r.fromItem) {
            stage.showItem(item);
            ASSERT_TRUE(waitWhole(stage));
        }
        QSignalSpy refused(&stage, &Stage::refused);
        for (int i = 0; i < r.times; ++i)
            act(stage, r.step);
        EXPECT_EQ(stage.currentZoom(), r.zoom);
        EXPECT_EQ(texts(refused), r.messages);
        // The stage shows the zoom that stood, on both axes.
        const QSize picture = r.fromItem ? QSize(1000, 800) : QSize(460, 819);
        EXPECT_EQ(size(), QSize(stage_geometry::zoomedLength(picture.width(), r.zoom),
                                stage_geometry::zoomedLength(picture.height(), r.zoom)));
    }
}

TEST_F(StageTools, aShownFileReplacesOnlyThePicture)
{
    // A name that is not UTF-8, checking that the picture is found by its bytes.
    const QString picture = write(files::nameFromBytes("\xB2\xE2.png"), plainPicture(1000, 800));
    const QString text = write(QStringLiteral("note.txt"), "not a picture");
    const QString forged = write(QStringLiteral("forged.jpg"), forgedProgressiveJpeg(15000));
    const struct {
        const char* what;
        QString shown;
        QSize size; // at the start-up angle and zoom
    } rows[] = {
        {"a picture, by its own bytes", picture, {800, 1000}},
        {"a file that is no picture", text, {0, 0}},
        {"a progressive JPEG of a few hundred bytes claiming 15000 x 15000", forged, {0, 0}},
        {"a missing file", dir.path() + "/gone.png", {0, 0}},
        {"a folder", dir.path(), {0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row drags by (7, -3) first, so an unchanged corner proves showFile does not reset
        // the position.
        dragOn(stage, {100, 100}, {107, 97});
        const QPoint before = corner();
        stage.showFile(r.shown);
        ASSERT_TRUE(waitWhole(stage));
        EXPECT_EQ(size(), r.size);
        EXPECT_EQ(corner(), before);
        EXPECT_EQ(stage.currentZoom(), 1000);
        EXPECT_EQ(stage.currentAngle(), 90);
    }
    files::removeFile(picture); // QTemporaryDir cannot remove a name that is not UTF-8
}

TEST_F(StageTools, aLargeJpegIsShownFromAQuarterDecodeThenFromTheWholePicture)
{
    const QString photo = write(QStringLiteral("photo.jpg"), encodeJpeg(photoLikeImage(1600, 1200, 2), false));
    // The spy must exist before showItem so that it catches the first arrival, which comes before
    // the picture is whole.
    QSignalSpy arrived(&stage, &Stage::pictureArrived);
    stage.showItem(photo);
    // Right after showItem nothing whole has arrived yet: the decode completes only as messages
    // are let through.
    EXPECT_FALSE(stage.pictureWhole());
    ASSERT_TRUE(waitWhole(stage));
    ASSERT_EQ(arrived.size(), 2);
    EXPECT_EQ(arrived[0].at(0).toBool(), false);
    EXPECT_EQ(arrived[1].at(0).toBool(), true);
    EXPECT_EQ(stage.pictureSourceSize(), QSize(1600, 1200));
    // 1600 × 1200 at zoom 250, upright, is 400 × 300.
    EXPECT_EQ(size(), QSize(400, 300));
}

// What shows at once: a camera's thumbnail (here magenta over a green photo) stretched over the
// photo's place, or a progressive JPEG's first scan at 1/8; then the quarter-size decode, then
// the whole picture. Each arrival as the stage shows it: whole or not, what it is drawn from,
// and the colour in its middle. A thumbnail and a first scan are turned upright like the photo.
TEST_F(StageTools, aPictureShowsAtOnceFromItsThumbnailOrFirstScanThenScaledThenWhole)
{
    const QImage green = [] {
        QImage image(1600, 1200, QImage::Format_RGB32);
        image.fill(Qt::green);
        return image;
    }();
    QImage magenta(160, 120, QImage::Format_RGB32);
    magenta.fill(Qt::magenta);
    const QByteArray thumbnail = exiffixtures::jpegBytes(magenta);
    struct Arrival {
        bool whole;
        QSize source;
        // M is assigned by the hand test below, since the thumbnail is magenta.
        char colour; // exiffixtures::colourLetter, M for magenta
        bool operator==(const Arrival&) const = default;
    };
    const struct {
        const char* what;
        QByteArray bytes;
        std::vector<Arrival> arrivals;
    } rows[] = {
        {"a thumbnail", exiffixtures::withExif(exiffixtures::jpegBytes(green), 1, thumbnail),
         {{false, {160, 120}, 'M'}, {false, {400, 300}, 'G'}, {true, {1600, 1200}, 'G'}}},
        {"a thumbnail turned upright",
         exiffixtures::withExif(exiffixtures::jpegBytes(green), 6, thumbnail),
         {{false, {120, 160}, 'M'}, {false, {300, 400}, 'G'}, {true, {1200, 1600}, 'G'}}},
        {"a progressive JPEG", encodeJpeg(green, true),
         {{false, {200, 150}, 'G'}, {false, {400, 300}, 'G'}, {true, {1600, 1200}, 'G'}}},
        {"a progressive JPEG turned upright", exiffixtures::withExif(encodeJpeg(green, true), 8),
         {{false, {150, 200}, 'G'}, {false, {300, 400}, 'G'}, {true, {1200, 1600}, 'G'}}},
    };
    stage.show();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        const QString photo = write(QStringLiteral("photo.jpg"), r.bytes);
        std::vector<Arrival> arrivals;
        // A context object for the connection, destroyed at the end of the row, so an earlier
        // row's handler cannot append to a vector that no longer exists.
        QObject watching;
        QObject::connect(&stage, &Stage::pictureArrived, &watching, [&](bool whole) {
            // The middle of the drawn picture is read from a grab of the stage, so the colour
            // checked is the one actually drawn.
            const QImage shown = stage.grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRect picture(stage.pictureCorner(), stage.pictureShownSize());
            const QRgb middle = shown.pixel(picture.center());
            // A magenta pixel has strong red and blue with weak green; anything else is classified
            // by colourLetter.
            const bool isMagenta = qRed(middle) > 160 && qBlue(middle) > 160 && qGreen(middle) < 96;
            arrivals.push_back({whole, stage.pictureSourceSize(), isMagenta ? 'M' : exiffixtures::colourLetter(middle)});
        });
        stage.showItem(photo);
        ASSERT_TRUE(waitWhole(stage));
        ASSERT_EQ(arrivals.size(), r.arrivals.size());
        for (size_t i = 0; i < arrivals.size(); ++i) {
            EXPECT_EQ(arrivals[i].whole, r.arrivals[i].whole) << i;
            EXPECT_EQ(arrivals[i].source, r.arrivals[i].source) << i;
            EXPECT_EQ(arrivals[i].colour, r.arrivals[i].colour) << i;
        }
    }
}

TEST_F(StageTools, theEndTakesThePictureAway)
{
    // tearDown clears the picture, leaving the stage empty at size 0 × 0.
    stage.tearDown();
    EXPECT_EQ(size(), QSize(0, 0));
    const QByteArray bmp = stage.snapshotArea(0, 0, 1, 1);
    // A 1 × 1 snapshot has its single pixel right after the 54-byte header, stored blue, green,
    // red at offsets 54, 55 and 56.
    EXPECT_EQ(QColor(quint8(bmp[56]), quint8(bmp[55]), quint8(bmp[54])), stage.backgroundColour());
}
