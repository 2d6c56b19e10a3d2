// "人脸定位" on the real window: a ticked box places each picture put on the stage by the face
// found in it, never over the user's own hand; a picture without a face stays where the click
// put it and says so in the log; unticked, nothing moves.
#include <QCheckBox>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <optional>

#include "files/files.h"
#include "files/little_endian.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/face_placement.h"
#include "crop/face_seeker.h"
#include "crop/stage.h"
#include "crop/stage_geometry.h"
#include "picture/face_finder.h"
#include "picture/largest_face.h"
#include "crop_window_fixture.h"
#include "picture_fixtures.h"
#include "stage_fixture.h"

namespace {

QImage samplePicture(const char* name)
{
    const QImage image(QStringLiteral(SAMPLE_PICTURES "/") + QLatin1String(name));
    EXPECT_FALSE(image.isNull()) << name;
    return image;
}

// The sample portrait's face, in its own pixels.
QRectF portraitFace()
{
    const QImage portrait = samplePicture("astronaut.png");
    const std::optional<QRect> face = largestFace(findFaces(portrait), portrait.size());
    EXPECT_TRUE(face);
    return face ? QRectF(*face) : QRectF();
}

// A photo of `size` with `background` and the part `cut` of the sample portrait drawn into
// `target` of it; the face's box where it lands is given back in `face`.
QImage composed(QSize size, const QImage& background, QRect cut, QRect target, QRectF* face)
{
    QImage photo = background.isNull() ? QImage(size, QImage::Format_RGB32) : background;
    if (background.isNull())
        photo.fill(QColor(96, 120, 104));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, samplePicture("astronaut.png"), cut);
    const QRectF own = portraitFace();
    const double sx = double(target.width()) / cut.width();
    const double sy = double(target.height()) / cut.height();
    *face = QRectF(target.left() + (own.left() - cut.left()) * sx, target.top() + (own.top() - cut.top()) * sy,
                   own.width() * sx, own.height() * sy);
    return photo;
}

// The centre of the pixels of a pure green mark in a 32-bit BMP file image; nothing without any.
std::optional<QPointF> greenCentre(const QByteArray& bmp)
{
    const int w = int(le32(bmp, 18));
    const int h = int(le32(bmp, 22));
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int at = 54 + ((h - 1 - y) * w + x) * 4;
            if (quint8(bmp[at + 1]) > 200 && quint8(bmp[at + 2]) < 80 && quint8(bmp[at]) < 80) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    if (n == 0)
        return std::nullopt;
    return QPointF(sx / n, sy / n);
}

class FacePlacingTest : public CropWindowFixture {
public:
    using WindowFixture::control;
    QTemporaryDir dir;
    std::optional<QRectF> found; // the face the page's search handed over last

    void SetUp() override
    {
        CropWindowFixture::SetUp();
        QObject::connect(&seeker(), &FaceSeeker::faceSought, &seeker(), [this](const QRectF& face) { found = face; });
    }
    void TearDown() override
    {
        face_seeker_hold::release();
        CropWindowFixture::TearDown();
        emptyFolder(dir.path());
    }

    CropPage& page() { return *window->cropPage(); }
    Stage& stage() { return *control<Stage>("动画框1"); }
    QCheckBox& box() { return *control<QCheckBox>("选择框_人脸定位"); }
    FaceSeeker& seeker() { return *window->findChild<FaceSeeker*>(); }
    QListWidget* log() { return control<QListWidget>("列表框_日志"); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    void write(const QString& name, const QImage& picture, const char* format)
    {
        ASSERT_TRUE(files::writeWhole(path(name), encodeWithQt(picture, format)));
    }
    // The folder listed and its item `name` clicked.
    void show(const QString& name)
    {
        script->folders.push_back(dir.path());
        window->findChild<QAbstractButton*>(QStringLiteral("按钮_选择图片路径"))->click();
        const int row = page().listModel().find(name, cropcol::Name);
        ASSERT_NE(row, -1) << name.toStdString();
        QTreeView* view = control<QTreeView>("超级列表框1");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(page().listModel().index(row, 1)).center());
    }
    void drop(const QString& name)
    {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path(name))});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&stage(), &enter);
        QDropEvent event(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&stage(), &event);
    }
    // Lets messages through until the search under way has handed over its face (or was dropped).
    bool searchOver()
    {
        return QTest::qWaitFor([this] { return !seeker().busy(); }, 20000);
    }
    // The placement the stage should reach for the face the page found (after a closer search,
    // when the first found none).
    std::optional<FacePlacement> placementFound()
    {
        if (!QTest::qWaitFor([this] { return found && !found->isEmpty(); }, 20000))
            return std::nullopt;
        return facePlacement(*found, stage().shownPicture().size);
    }
    bool reaches(const FacePlacement& p)
    {
        return QTest::qWaitFor([&] { return stage().currentZoom() == p.zoom && stage().pictureCorner() == p.corner; },
                               20000);
    }
};

// The sample portrait cut to head and shoulders, drawn into the left of a plain 1000 × 750
// picture: its face is found at the quick look.
QImage headAndShoulders(QRectF* face)
{
    return composed({1000, 750}, {}, {120, 20, 220, 220}, {20, 10, 700, 700}, face);
}

TEST_F(FacePlacingTest, AClickedPortraitIsPlacedByTheFaceFound)
{
    struct Row {
        const char* what;
        QString name;
        const char* format;
        QImage picture;
        QRectF face; // where the portrait's face was drawn
    };
    Row rows[] = {
        // Searched on its first, quarter-size picture, where its face is too small for the
        // quick look.
        {"a camera photo, the portrait off centre", QStringLiteral("photo.jpg"), "JPG", {}, {}},
        {"a head-and-shoulders shot", QStringLiteral("shot.png"), "PNG", {}, {}},
        // Its face, a sixteenth of the photo's longer side, too small for the search at 800
        // pixels: searched again closer.
        {"a half-figure shot", QStringLiteral("far.jpg"), "JPG", {}, {}},
    };
    const QImage photo = photoLikeImage(3200, 2400, 7);
    rows[0].picture = composed(photo.size(), photo, {0, 0, 512, 512}, {850, 40, 2330, 2330}, &rows[0].face);
    rows[1].picture = headAndShoulders(&rows[1].face);
    rows[2].picture = composed({6000, 4000}, {}, {0, 0, 512, 512}, {3000, 800, 2100, 2100}, &rows[2].face);

    box().setChecked(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        write(r.name, r.picture, r.format);
        found.reset();
        show(r.name);
        const std::optional<FacePlacement> expected = placementFound();
        ASSERT_TRUE(expected) << "a face was found";
        EXPECT_TRUE(reaches(*expected)) << "zoom " << stage().currentZoom() << " at " << stage().pictureCorner().x()
                                        << "," << stage().pictureCorner().y() << " for " << expected->zoom;
        // The face found is the one drawn: its centre within a tenth of its size, its size within a
        // quarter (the detector sizes its boxes in steps of about a sixth, here and in the portrait).
        EXPECT_NEAR(found->center().x(), r.face.center().x(), 0.1 * r.face.width());
        EXPECT_NEAR(found->center().y(), r.face.center().y(), 0.1 * r.face.height());
        EXPECT_NEAR(found->height(), r.face.height(), 0.25 * r.face.height());
        ASSERT_TRUE(waitWhole(stage()));
        EXPECT_TRUE(reaches(*expected)) << "the whole picture keeps the placement";
        EXPECT_EQ(stage().currentAngle() % 360, 0);
        EXPECT_EQ(log()->count(), 0);
    }
}

TEST_F(FacePlacingTest, TheUsersHandBeforeTheFaceIsFoundKeepsTheirPlacement)
{
    QRectF face;
    write(QStringLiteral("shot.png"), headAndShoulders(&face), "PNG");
    box().setChecked(true);
    const struct {
        const char* what;
        const char* button; // or a drag when none
    } rows[] = {{"a drag", nullptr}, {"a zoom step", "超级按钮_放大"}, {"a turn", "超级按钮_旋转"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        face_seeker_hold::hold();
        found.reset();
        show(QStringLiteral("shot.png"));
        ASSERT_TRUE(waitWhole(stage()));
        ASSERT_TRUE(seeker().busy()) << "the search waits to be let go";
        if (r.button)
            control<QToolButton>(r.button)->click();
        else
            dragOn(stage(), {100, 100}, {130, 90});
        const int zoom = stage().currentZoom();
        const QPoint corner = stage().pictureCorner();
        const int angle = stage().currentAngle();
        face_seeker_hold::release();
        ASSERT_TRUE(searchOver());
        ASSERT_TRUE(found && !found->isEmpty()) << "the face was found, and then dropped";
        EXPECT_EQ(stage().currentZoom(), zoom);
        EXPECT_EQ(stage().pictureCorner(), corner);
        EXPECT_EQ(stage().currentAngle(), angle);
    }
}

TEST_F(FacePlacingTest, APictureWithoutAFaceStaysWhereTheClickPutsItAndSaysSo)
{
    QByteArray cat;
    ASSERT_TRUE(files::readWhole(QStringLiteral(SAMPLE_PICTURES "/chelsea.png"), cat, 1 << 20));
    ASSERT_TRUE(files::writeWhole(path(QStringLiteral("chelsea.png")), cat));
    write(QStringLiteral("large.jpg"), samplePicture("chelsea.png").scaled(3600, 2400), "JPG");
    box().setChecked(true);
    const struct {
        const char* what;
        QString name;
        int zoom;
        QPoint corner;
    } rows[] = {
        // From start-up the 451 × 300 picture lands at 250 per mille, turned upright about its
        // centre.
        {"the cat", QStringLiteral("chelsea.png"), 250, {-19, 19}},
        // Searched closer too, and only then said.
        {"the cat in a large photo", QStringLiteral("large.jpg"), 250, {-19, 19}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        log()->clear();
        show(r.name);
        ASSERT_TRUE(QTest::qWaitFor([this] { return log()->count() > 0; }, 20000));
        ASSERT_TRUE(searchOver());
        EXPECT_EQ(log()->item(0)->text().mid(16), QStringLiteral(" 未找到人脸：") + r.name);
        EXPECT_EQ(log()->count(), 1);
        EXPECT_EQ(stage().currentZoom(), r.zoom);
        EXPECT_EQ(stage().pictureCorner(), r.corner);
    }
}

TEST_F(FacePlacingTest, UntickedNothingMovesAndTickingPlacesThePictureShown)
{
    QRectF face;
    write(QStringLiteral("shot.png"), headAndShoulders(&face), "PNG");
    show(QStringLiteral("shot.png"));
    ASSERT_TRUE(waitWhole(stage()));
    ASSERT_TRUE(searchOver());
    EXPECT_FALSE(found) << "nothing was searched";
    // From start-up the 1000 × 750 picture lands at 250 per mille, turned upright about its centre.
    EXPECT_EQ(stage().currentZoom(), 250);
    EXPECT_EQ(stage().pictureCorner(), QPoint(-31, 31));

    box().setChecked(true);
    const std::optional<FacePlacement> expected = placementFound();
    ASSERT_TRUE(expected) << "a face was found";
    EXPECT_TRUE(reaches(*expected));
    EXPECT_EQ(log()->count(), 0);
}

// Where the stage shows the centre of `face` when the picture of `size` is placed upright by it.
QPointF faceCentreOnStage(const QRectF& face, QSize size)
{
    const std::optional<FacePlacement> p = facePlacement(face, size);
    if (!p)
        return {};
    const QSize drawn = stage_geometry::renderedSize(size, 0, true, p->zoom, p->zoom);
    return QPointF(p->corner) + QPointF(face.center().x() * drawn.width() / size.width(),
                                        face.center().y() * drawn.height() / size.height());
}

TEST_F(FacePlacingTest, ADroppedPictureIsPlacedByItsFaceAtTheStagesAngle)
{
    QRectF drawn;
    QImage shot = headAndShoulders(&drawn);
    const QRectF face = largestFaceForPlacement(shot, shot.size());
    ASSERT_FALSE(face.isEmpty());
    {
        // A green mark on the face's centre shows where the face lands.
        QPainter painter(&shot);
        painter.fillRect(QRectF(face.center() - QPointF(4, 4), QSizeF(8, 8)), QColor(0, 255, 0));
    }
    write(QStringLiteral("marked.png"), shot, "PNG");
    box().setChecked(true);
    // From start-up the stage turns its picture a quarter; "旋转" turns it a quarter more. The
    // turned face goes where the upright one would.
    for (const int angle : {90, 180, 270, 0}) {
        SCOPED_TRACE(angle);
        if (angle != 90)
            control<QToolButton>("超级按钮_旋转")->click();
        found.reset();
        drop(QStringLiteral("marked.png"));
        ASSERT_TRUE(waitWhole(stage()));
        ASSERT_TRUE(searchOver());
        ASSERT_TRUE(found && !found->isEmpty());
        EXPECT_EQ(stage().currentAngle() % 360, angle);
        const QPointF target = faceCentreOnStage(*found, shot.size());
        const std::optional<QPointF> mark = greenCentre(stage().snapshotArea(0, 0, Stage::stageWidth, Stage::stageHeight));
        ASSERT_TRUE(mark) << "the face is in the frame";
        EXPECT_NEAR(mark->x(), target.x(), 6);
        EXPECT_NEAR(mark->y(), target.y(), 6);
    }
}

} // namespace
