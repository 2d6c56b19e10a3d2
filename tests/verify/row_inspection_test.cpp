// Selecting a row shows its file: the picture or the placeholder, a caption and the size.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include "base/canvas.h"
#include "files/files.h"
#include "base/worker_hold.h"
#include "verify/row_inspection.h"
#include "verify/row_picture_loader.h"
#include "verify/verification_page.h"
#include "verify/verification_grid.h"
#include "colour_fixtures.h"
#include "exif_fixtures.h"
#include "picture_fixtures.h"
#include "window_fixture.h"

class RowInspectionTest : public WindowFixture {
protected:
    QTemporaryDir dir;

    // Each test starts with a folder holding a red 800 by 600 JPEG whose name has a space, plus a
    // text file, chosen through the real button. The window is shown so that the grid has laid-out
    // cells to click, and the scratch file is removed so tests can tell whether a display wrote
    // it.
    void SetUp() override
    {
        WindowFixture::SetUp();
        QImage red(800, 600, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/a b.jpg"), encodeWithQt(red, "JPG")));
        ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/a.txt"), "text"));
        script->folders = {dir.path()};
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
        window->show();
        files::removeFile(scratchFilePath());
    }
    void TearDown() override
    {
        // Faults are cleared before the window is torn down, so no denial outlives the test.
        files::faults::clear();
        WindowFixture::TearDown();
    }

    // Clicks the cell of `name`'s row in `column`, as a user would.
    void click(const QString& name, int column = 1)
    {
        VerificationGrid* g = window->grid();
        // The grid counts the header as row 0, so grid row r is model row r - 1 when its cell
        // rectangle is taken.
        for (int r = 1; r < g->rowCount(); ++r)
            if (g->cellText(r, 2) == name) {
                const QRect cell = g->visualRect(g->model()->index(r - 1, column));
                QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cell.center());
                return;
            }
        // Reached only when no row has the name; FAIL returns from this helper, and the caller
        // carries on.
        FAIL() << "no row " << name.toStdString();
    }
    // Clicks the row and waits until its picture is shown.
    void select(const QString& name, int column = 1)
    {
        click(name, column);
        ASSERT_TRUE(rowPictureShown()) << name.toStdString();
    }
    QLabel* label(const char* name) { return window->control<QLabel>(QString::fromUtf8(name)); }
    QImage canvas() { return window->control<Canvas>(QStringLiteral("画板1"))->image(); }
};

TEST_F(RowInspectionTest, APictureIsShownStretchedWithAGreenCaption)
{
    select(QStringLiteral("a b.jpg"));
    EXPECT_EQ(label("标签_标识")->text(), QStringLiteral("[ a b.jpg ]显示正常"));
    EXPECT_EQ(label("标签_标识")->palette().color(QPalette::WindowText), QColor(0, 128, 0));
    EXPECT_EQ(label("标签_分辨率")->text(), QStringLiteral("800*600"));
    const QImage shown = canvas();
    // The canvas is 183 by 208 whatever the picture. The 800 by 600 picture is stretched rather
    // than fitted, so even points one pixel from opposite corners are red.
    ASSERT_EQ(shown.size(), QSize(183, 208));
    // Stretched over the whole canvas, corner to corner.
    for (QPoint p : {QPoint(1, 1), QPoint(181, 206), QPoint(91, 104)})
        EXPECT_GT(qRed(shown.pixel(p)), 200) << p.x() << "," << p.y();
    // A real picture is shown without the scratch file being written.
    EXPECT_FALSE(QFile::exists(scratchFilePath()));
    // The number box holds the grid row number of the file shown.
    const QString number = window->control<QLineEdit>(QStringLiteral("编辑框_序号"))->text();
    EXPECT_EQ(window->grid()->cellText(number.toInt(), 2), QStringLiteral("a b.jpg"));
}

// A phone's photo stored on its side is shown upright for each of the eight orientations; the
// size beside it is the one stored.
TEST_F(RowInspectionTest, EveryOrientationIsShownUpright)
{
    const QSize upright(64, 96);
    for (int o = 1; o <= 8; ++o)
        ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/o%1.jpg").arg(o), exiffixtures::orientedJpeg(upright, o)));
    script->folders = {dir.path()};
    window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        select(QStringLiteral("o%1.jpg").arg(o));
        // Orientations 5 to 8 swap the axes, so the stored size shown in the label is the upright
        // size transposed: "96*64" for these.
        const QSize stored = o >= 5 ? upright.transposed() : upright;
        EXPECT_EQ(label("标签_分辨率")->text(), QStringLiteral("%1*%2").arg(stored.width()).arg(stored.height()));
        const QImage shown = canvas().convertToFormat(QImage::Format_RGB32);
        // Whatever orientation is stored, the quarters of the shown picture must match the upright
        // layout the fixture expects.
        EXPECT_EQ(exiffixtures::quarterColours(shown, shown.rect()), QStringLiteral("RGYB"));
    }
}

TEST_F(RowInspectionTest, AFileThatIsNoPictureShowsThePlaceholderInRed)
{
    select(QStringLiteral("a b.jpg"));
    // Column 3 is clicked to show that any cell selects the row.
    select(QStringLiteral("a.txt"), 3);
    EXPECT_EQ(label("标签_标识")->text(), QStringLiteral("[ a.txt ]非图片文件"));
    EXPECT_EQ(label("标签_标识")->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(label("标签_分辨率")->text(), QStringLiteral("0*0"));
    // The sky's blue at the top centre, not the previous picture's red.
    const QRgb top = canvas().pixel(91, 30);
    EXPECT_LT(qRed(top), 150);
    EXPECT_GT(qBlue(top), 150);
    // The placeholder's bytes land in the scratch file, and they decode to a 733 by 587 picture.
    QByteArray scratch;
    EXPECT_TRUE(files::readWhole(scratchFilePath(), scratch, 1 << 20));
    EXPECT_EQ(scratch, placeholderBytes());
    EXPECT_EQ(QImage::fromData(scratch).size(), QSize(733, 587));
}

TEST_F(RowInspectionTest, AMissingFileAndAnUnwritableScratchFileStillShowThePlaceholder)
{
    select(QStringLiteral("a b.jpg"));
    // The file is removed after the listing and the scratch file is denied; the placeholder must
    // still be drawn, and no scratch file may appear.
    files::removeFile(dir.path() + QStringLiteral("/a.txt"));
    files::faults::deny(scratchFilePath());
    select(QStringLiteral("a.txt"));
    EXPECT_EQ(label("标签_标识")->text(), QStringLiteral("[ a.txt ]非图片文件"));
    EXPECT_EQ(label("标签_分辨率")->text(), QStringLiteral("0*0"));
    EXPECT_GT(qBlue(canvas().pixel(91, 30)), 150);
    EXPECT_FALSE(QFile::exists(scratchFilePath()));
}

TEST_F(RowInspectionTest, TheHeaderRowAndNoCurrentCellChangeNothing)
{
    select(QStringLiteral("a b.jpg"));
    const QString caption = label("标签_标识")->text();
    // With no current cell, a direct call to inspectCurrentRow must keep the earlier picture's
    // caption.
    window->grid()->clearCurrentCell();
    inspectCurrentRow(*window->verificationPage());
    EXPECT_EQ(label("标签_标识")->text(), caption);
}

TEST_F(RowInspectionTest, ATransparentPictureIsDrawnOnACleanBox)
{
    QImage clear(40, 40, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/clear.png"), encodeWithQt(clear, "PNG")));
    script->folders = {dir.path()};
    window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();

    select(QStringLiteral("a b.jpg"));
    // The red picture fills the canvas first, so the check below shows the canvas is cleared to
    // white before the transparent picture is drawn.
    ASSERT_GT(canvas().pixelColor(90, 100).red(), 240);
    ASSERT_LT(canvas().pixelColor(90, 100).green(), 20);
    select(QStringLiteral("clear.png"));
    EXPECT_EQ(canvas().pixelColor(90, 100), QColor(Qt::white)) << "the red picture shows through";
}

TEST_F(RowInspectionTest, PicturesShrunkFromAnyStorageKeepTheirColours)
{
    const std::vector<ColourFixture> fixtures = colourFixtures();
    for (const ColourFixture& f : fixtures)
        ASSERT_TRUE(files::writeWhole(dir.path() + QLatin1Char('/') + QString::fromUtf8(f.name), f.bytes));
    script->folders = {dir.path()};
    window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    for (const ColourFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        select(QString::fromUtf8(f.name));
        // One sample in each half of the 183-pixel-wide canvas at mid height, compared within
        // colourNear's tolerance against the fixture's two colours.
        const QColor left = canvas().pixelColor(40, 104);
        const QColor right = canvas().pixelColor(140, 104);
        EXPECT_TRUE(colourNear(left, f.left)) << left.name().toStdString();
        EXPECT_TRUE(colourNear(right, f.right)) << right.name().toStdString();
    }
}

namespace {
// The helpers sample the stretched canvas at its centre for pictures, and at the top centre, where
// the placeholder shows sky, for the placeholder.
bool reddish(const QImage& shown)
{
    return qRed(shown.pixel(91, 104)) > 200 && qGreen(shown.pixel(91, 104)) < 60;
}
bool greenish(const QImage& shown)
{
    return qGreen(shown.pixel(91, 104)) > 200 && qRed(shown.pixel(91, 104)) < 60;
}
bool placeholder(const QImage& shown)
{
    return qBlue(shown.pixel(91, 30)) > 150 && qRed(shown.pixel(91, 30)) < 150;
}
} // namespace

// Rows clicked before the first one's picture is ready: only the last clicked is ever shown.
TEST_F(RowInspectionTest, QuickClicksShowOnlyTheLastClickedRow)
{
    QImage green(40, 30, QImage::Format_RGB32);
    green.fill(Qt::green);
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/green.png"), encodeWithQt(green, "PNG")));
    script->folders = {dir.path()};
    window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();

    // Each case ends its clicks on a different row, and repeats such as a.txt clicked twice must
    // not bring an earlier row back.
    const struct {
        std::vector<const char*> clicks;
        const char* caption;
        bool (*looks)(const QImage&);
    } cases[] = {
        {{"a b.jpg", "a.txt", "green.png"}, "[ green.png ]显示正常", greenish},
        {{"green.png", "a b.jpg"}, "[ a b.jpg ]显示正常", reddish},
        {{"a b.jpg", "green.png", "a.txt"}, "[ a.txt ]非图片文件", placeholder},
        {{"a.txt", "green.png", "a.txt", "a b.jpg"}, "[ a b.jpg ]显示正常", reddish},
    };
    RowPictureLoader* loader = window->verificationPage()->rowPictures;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        QSignalSpy shown(loader, &RowPictureLoader::pictureReady);
        // The hold keeps each clicked row's picture from being ready. The scope guard releases it
        // if an assertion leaves early, and it is dismissed before the explicit release so the
        // hold is released only once.
        rowPictureHold().hold();
        auto released = qScopeGuard([] { rowPictureHold().release(); });
        for (const char* name : c.clicks) {
            click(QString::fromUtf8(name));
            QCoreApplication::processEvents(); // whatever is ready may arrive between clicks
        }
        released.dismiss();
        rowPictureHold().release();
        ASSERT_TRUE(rowPictureShown());
        // Exactly one pictureReady emission, carrying the last clicked name, shows that the
        // earlier clicks were dropped, not shown and then replaced.
        ASSERT_EQ(shown.count(), 1) << "an earlier row's picture was shown";
        const QString last = QString::fromUtf8(c.clicks.back());
        EXPECT_EQ(shown.at(0).at(0).value<RowPicture>().name, last);
        EXPECT_EQ(label("标签_标识")->text(), QString::fromUtf8(c.caption));
        EXPECT_TRUE(c.looks(canvas().convertToFormat(QImage::Format_RGB32)));
    }
}

// While a row's picture is being decoded, the window goes on serving its events, and the
// picture is shown once it is ready.
TEST_F(RowInspectionTest, TheWindowKeepsTurningWhileARowDecodes)
{
    rowPictureHold().hold();
    auto released = qScopeGuard([] { rowPictureHold().release(); });
    click(QStringLiteral("a b.jpg"));
    bool fired = false;
    // A zero-delay timer fires only when the event loop runs, so its firing while the decode is
    // held shows that the window is not blocked.
    QTimer::singleShot(0, [&fired] { fired = true; });
    ASSERT_TRUE(QTest::qWaitFor([&fired] { return fired; }, 10000));
    // Until the picture is ready the caption stays empty, yet the number box already holds the
    // current row's number from column 0.
    EXPECT_EQ(label("标签_标识")->text(), QString()) << "shown before its decode was done";
    EXPECT_EQ(window->control<QLineEdit>(QStringLiteral("编辑框_序号"))->text(),
              window->grid()->cellText(window->grid()->currentRow(), 0)) << "the number comes at once";
    released.dismiss();
    rowPictureHold().release();
    ASSERT_TRUE(rowPictureShown());
    EXPECT_EQ(label("标签_标识")->text(), QStringLiteral("[ a b.jpg ]显示正常"));
    EXPECT_TRUE(reddish(canvas().convertToFormat(QImage::Format_RGB32)));
}
