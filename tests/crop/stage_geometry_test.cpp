// The stage's geometry: the pure rules, then the worked examples driven through the real
// stage and its handlers from start-up.
#include <climits>
#include <functional>

#include <QTemporaryDir>

#include "files/files.h"
#include "crop/stage_geometry.h"
#include "stage_fixture.h"

namespace sg = stage_geometry;

// Expected values are the remainder of a division that takes the dividend's sign, with 360 added
// when it is negative: -450 % 360 = -90, then -90 + 360 = 270.
TEST(StageGeometry, anglesReduceWithTheDividendsSignThenGainAFullTurn)
{
    const struct {
        int degrees, reduced;
    } rows[] = {{0, 0}, {90, 90}, {359, 359}, {360, 0}, {450, 90}, {810, 90}, {-90, 270}, {-360, 0}, {-450, 270}, {INT_MIN, 232}};
    for (const auto& r : rows)
        EXPECT_EQ(sg::reduceAngle(r.degrees), r.reduced) << r.degrees;
}

// Zooms are in thousandths: 250 scales by a quarter, and zoomX applies to the width after turning.
TEST(StageGeometry, renderedSizeTurnsThenRoundsEachSideToTheNearestPixel)
{
    const struct {
        QSize picture;
        int angle;
        bool rotate;
        int zoomX, zoomY;
        QSize rendered;
    } rows[] = {
        {{1000, 800}, 90, true, 250, 250, {200, 250}},
        {{1000, 800}, 270, true, 1000, 500, {800, 500}},
        {{1000, 800}, 180, true, 250, 250, {250, 200}},
        {{1000, 800}, 90, false, 250, 250, {250, 200}}, // the angle is only stored
        {{5, 5}, 0, true, 100, 100, {1, 1}},            // 0.5 rounds up
        {{4, 5}, 0, true, 100, 100, {0, 0}},            // 0.4: one side 0, nothing drawn
        {{3, 3}, 0, true, 100, 100, {0, 0}},
        {{1, 1}, 0, true, 1500, 2000, {2, 2}},
        {{10, 10}, 45, true, 1000, 1000, {14, 14}},     // the turned bounding box
        {{0, 0}, 0, true, 1000, 1000, {0, 0}},
        {{INT_MAX, 1}, 0, true, 2000, 1000, {INT_MAX, 1}}, // saturates, no overflow
    };
    for (const auto& r : rows)
        EXPECT_EQ(sg::renderedSize(r.picture, r.angle, r.rotate, r.zoomX, r.zoomY), r.rendered)
            << r.picture.width() << "x" << r.picture.height() << " at " << r.angle << ", " << r.zoomX;
}

// Each step adds 90, and only a result of exactly 360 becomes 0, so 360 steps to 450.
TEST(StageGeometry, rotateWrapsOnlyAnExactFullTurn)
{
    const struct {
        int angle, next;
    } rows[] = {{90, 180}, {270, 0}, {0, 90}, {360, 450}, {450, 540}, {720, 810}, {INT_MAX, 217}};
    for (const auto& r : rows)
        EXPECT_EQ(sg::rotateStep(r.angle), r.next) << r.angle;
}

// Each row starts from a freshly set-up stage (the white 819 × 460 picture turned a quarter)
// and acts on it as the user would.
TEST(StageWorkedExamples, fromStartUp)
{
    QTemporaryDir dir;
    // Returns the written path; a failed write is recorded but does not stop the test.
    const auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(name);
        EXPECT_TRUE(files::writeWhole(path, bytes));
        return path;
    };
    const QString item = write("item.png", plainPicture(1000, 800));
    const QString second = write("second.png", plainPicture(600, 400));
    const QString tiny = write("tiny.png", plainPicture(3, 3));
    // Waits until the picture is whole, so each row checks the settled state rather than a partial
    // one.
    const auto show = [](Stage& s, const QString& path) {
        s.showItem(path);
        ASSERT_TRUE(waitWhole(s));
    };
    const struct {
        const char* what;
        std::function<void(Stage&)> act;
        QPoint corner;
        QSize size;
        int angle, zoom;
    } rows[] = {
        {"start-up", [](Stage&) {}, {0, 0}, {460, 819}, 90, 1000},
        {"one rotate keeps the centre at (230, 409)", [](Stage& s) { s.rotate(); }, {-179, 179}, {819, 460}, 180, 1000},
        {"a 1000x800 item: turned, shrunk, set upright", [&](Stage& s) { show(s, item); }, {-25, 25}, {250, 200}, 360, 250},
        {"a drag from (100, 100) to (130, 90)",
         [&](Stage& s) {
             show(s, item);
             dragOn(s, {100, 100}, {130, 90});
         },
         {5, 15}, {250, 200}, 360, 250},
        {"a second item at angle 0 keeps the corner",
         [&](Stage& s) {
             show(s, item);
             dragOn(s, {100, 100}, {130, 90});
             show(s, second);
         },
         {5, 15}, {150, 100}, 360, 250},
        {"rotate after an item: 450 is a quarter turn",
         [&](Stage& s) {
             show(s, item);
             s.rotate();
         },
         {0, 0}, {200, 250}, 450, 250},
        {"an item that is no picture leaves the corner and shows nothing",
         [&](Stage& s) { show(s, dir.path() + QStringLiteral("/missing.png")); }, {0, 0}, {0, 0}, 360, 250},
        {"a 3x3 picture at zoom 100 draws nothing",
         [&](Stage& s) {
             show(s, tiny);
             for (int i = 0; i < 3; ++i)
                 s.zoomOut();
         },
         {0, 0}, {0, 0}, 360, 100},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh stage for each row, so no row depends on the state another left.
        Stage stage;
        stage.setUp();
        r.act(stage);
        EXPECT_EQ(stage.pictureCorner(), r.corner);
        EXPECT_EQ(stage.pictureShownSize(), r.size);
        EXPECT_EQ(stage.currentAngle(), r.angle);
        EXPECT_EQ(stage.currentZoom(), r.zoom);
    }
}
