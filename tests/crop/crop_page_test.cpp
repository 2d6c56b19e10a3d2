// The crop page on the real window: the crop list's loading, numbering and menu, the
// over-size export from the first page, and crop and save with the source to the trash.
#include <QAction>
#include <QBuffer>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QApplication>
#include <atomic>
#include <chrono>
#include <sys/stat.h>
#include <thread>

#include "app/tab_control.h"
#include "files/files.h"
#include "base/gui_call.h"
#include "files/little_endian.h"
#include "files/text_bytes.h"
#include "crop/crop_list_loading.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "picture/decode_budget.h"
#include "verify/verification_grid.h"
#include "leftover_writers.h"
#include "chooser_driver.h"
#include "picture_fixtures.h"
#include "plain_png.h"
#include "scratch_folder.h"
#include "stage_fixture.h"
#include "crop_window_fixture.h"
#include "exif_fixtures.h"

namespace {
// The picture is filled with one colour and encoded as JPEG at quality 95 into memory. JPEG keeps
// colours only approximately, so later pixel checks use thresholds rather than exact values.
QByteArray jpegOf(int width, int height, QColor colour = Qt::blue)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 95);
    return bytes;
}

// The colour of pixel (x, y) of a 32-bit bottom-up BMP file image, as 0xRRGGBB.
QRgb bmpPixelOf(const QByteArray& bmp, int x, int y)
{
    // The width is at offset 18 and the height at offset 22 of the header.
    const int w = int(le32(bmp, 18));
    const int h = int(le32(bmp, 22));
    // Rows are stored bottom-up, four bytes per pixel. In a 316 × 372 file, (50, 75) lies in
    // stored row 296, at 54 + (296 * 316 + 50) * 4 = 374,398.
    const int at = 54 + ((h - 1 - y) * w + x) * 4;
    // The stored byte order is blue, green, red, so it is reversed here into 0xRRGGBB.
    return QRgb(quint8(bmp[at + 2])) << 16 | QRgb(quint8(bmp[at + 1])) << 8 | quint8(bmp[at]);
}

// Lines of the log without their time stamps ("2026-12-12 10:00").
QStringList suffixes(QListWidget* log)
{
    QStringList lines;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text().mid(16);
    return lines;
}
} // namespace

// Drives the real window through controls found by object name. Folder, file and menu answers are
// queued in `script` before the click that asks for them, and each test writes its files into
// `dir`.
class CropPageTest : public CropWindowFixture {
public:
    using WindowFixture::control;
    QTemporaryDir dir;

    void TearDown() override
    {
        CropWindowFixture::TearDown();
        // The folder is emptied after the window fixture's teardown, whatever the test wrote into
        // it.
        emptyFolder(dir.path());
    }

    CropPage& page() { return *window->cropPage(); }
    QListWidget* log() { return control<QListWidget>("列表框_日志"); }
    QTreeView* listView() { return control<QTreeView>("超级列表框1"); }
    Stage& stage() { return *control<Stage>("动画框1"); }
    QString path(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }
    void write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(files::writeWhole(path(name), bytes)); }
    // Finds any button by its UTF-8 object name and clicks it.
    void click(const char* name) { window->findChild<QAbstractButton*>(QString::fromUtf8(name))->click(); }
    QString cell(int position, int column) { return page().listModel().text(position, column); }
    QStringList column(int c)
    {
        QStringList texts;
        for (int p = 0; p < page().listModel().count(); ++p)
            texts << cell(p, c);
        return texts;
    }
    void loadFolder()
    {
        // The queued folder is the answer the chooser gives when the folder button is clicked.
        script->folders.push_back(dir.path());
        click("按钮_选择图片路径");
    }
    void clickItem(int position)
    {
        QTreeView* view = listView();
        // Column 1 of the row is clicked at its centre, so the click lands on the item itself
        // rather than on the empty part of the view.
        const QRect row = view->visualRect(page().listModel().index(position, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    }
    void rightClickItem(int position)
    {
        QTreeView* view = listView();
        const QRect row = view->visualRect(page().listModel().index(position, 1));
        // A right press alone raises the menu. The menu's answer has to be queued in
        // script->menuChoices before this call.
        QTest::mousePress(view->viewport(), Qt::RightButton, {}, row.center());
    }
    int rowOf(const QString& name) { return page().listModel().find(name, cropcol::Name); }
};

TEST_F(CropPageTest, AFolderIsListedNumberedWithItsSizesAndACancelEmptiesTheList)
{
    write(QStringLiteral("a.jpg"), jpegOf(40, 30));
    write(QStringLiteral("b.jpg"), jpegOf(20, 10));
    write(QStringLiteral("c.txt"), "not a picture");
    loadFolder();
    // The text file is listed and numbered like the pictures.
    EXPECT_EQ(column(cropcol::Number), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(cell(rowOf("a.jpg"), cropcol::Resolution), QStringLiteral("40*30"));
    // A file that cannot be read as a picture is listed with size 0*0.
    EXPECT_EQ(cell(rowOf("c.txt"), cropcol::Resolution), QStringLiteral("0*0"));
    EXPECT_EQ(cell(rowOf("b.jpg"), cropcol::Path), path("b.jpg"));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪文件路径")->text(), dir.path());
    // The folder chooser was opened exactly once, with this title.
    EXPECT_EQ(script->log.folderTitles, QStringList{QStringLiteral("选择目标目录")});

    // An empty answer stands for a cancelled chooser. It empties the list but leaves the path box
    // as it was.
    script->folders.push_back(QString()); // cancel
    click("按钮_选择图片路径");
    EXPECT_EQ(page().listModel().count(), 0);
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪文件路径")->text(), dir.path());
}

TEST_F(CropPageTest, NumbersKeepTheirGapsAndTheMenuFollowsTheSelection)
{
    for (const char* name : {"1.jpg", "2.jpg", "3.jpg"})
        write(QString::fromUtf8(name), jpegOf(8, 8));
    loadFolder();
    // No selection: only "删除全部" is offered.
    QTest::mousePress(listView()->viewport(), Qt::RightButton, {}, QPoint(5, 200));
    EXPECT_EQ(script->log.enabledItemsShown.value(0), QStringList{QStringLiteral("删除全部")});

    // The row is found by its number, because positions in the list need not follow the numbers.
    const int second = page().listModel().find(QStringLiteral("2"), cropcol::Number);
    script->menuChoices.push_back(QStringLiteral("删除选中"));
    rightClickItem(second);
    EXPECT_EQ(script->log.enabledItemsShown.value(1), (QStringList{QStringLiteral("删除选中"), QStringLiteral("删除全部")}));
    // Numbers are not renumbered after a deletion: "1" and "3" remain.
    EXPECT_EQ(column(cropcol::Number), (QStringList{"1", "3"}));

    // "单个处理" appends without clearing: a second "3" (upper-case names pass the filter).
    write(QStringLiteral("UPPER.JPG"), jpegOf(12, 6));
    // The single-file button asks the scripted file chooser, which answers with this path.
    script->files.push_back(path(QStringLiteral("UPPER.JPG")));
    click("按钮_单文件选择");
    // The appended row is numbered with the list's count after appending. Two rows plus one gives
    // 3, which repeats the "3" already there.
    EXPECT_EQ(column(cropcol::Number), (QStringList{"1", "3", "3"}));
    EXPECT_EQ(cell(2, cropcol::Resolution), QStringLiteral("12*6"));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪文件路径")->text(), path(QStringLiteral("UPPER.JPG")));
    // The patterns are the text between the parentheses of the filter, split on spaces.
    // QDir::match then tests them case-insensitively against each name.
    const QString filter = script->log.fileFilters.value(0);
    EXPECT_TRUE(QDir::match(filter.mid(filter.indexOf('(') + 1).chopped(1).split(' '), QStringLiteral("UPPER.JPG")));
    EXPECT_TRUE(QDir::match(filter.mid(filter.indexOf('(') + 1).chopped(1).split(' '), QStringLiteral("a.jpeg")));
    EXPECT_FALSE(QDir::match(filter.mid(filter.indexOf('(') + 1).chopped(1).split(' '), QStringLiteral("a.png")));

    page().list().setText(0, cropcol::Mark, QStringLiteral("修改成功"));
    page().list().setText(1, cropcol::Mark, QStringLiteral("正在执行"));
    // The clear button empties every mark but leaves the numbers alone.
    click("按钮_清除标识");
    EXPECT_EQ(column(cropcol::Mark), (QStringList{"", "", ""}));
    EXPECT_EQ(column(cropcol::Number), (QStringList{"1", "3", "3"}));

    script->menuChoices.push_back(QStringLiteral("删除全部"));
    // With "删除全部" queued, the press near the top of the list removes every row.
    QTest::mousePress(listView()->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    EXPECT_EQ(page().listModel().count(), 0);
}

// The menu acts on the item under the cursor, never on one the user did not point at.
TEST_F(CropPageTest, ARightClickSelectsTheItemUnderTheCursorWithoutShowingIt)
{
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        write(QString::fromUtf8(name), jpegOf(8, 8));
    loadFolder();
    clickItem(rowOf(QStringLiteral("a.jpg")));
    // The clicked item must be on the stage first, so that the right-click below can be told apart
    // from it.
    ASSERT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QStringLiteral("a.jpg"));

    script->menuChoices.push_back(QStringLiteral("删除选中"));
    // Only the item under the cursor is deleted, although "a.jpg" was the one clicked before.
    rightClickItem(rowOf(QStringLiteral("c.jpg")));
    QStringList left = column(cropcol::Name);
    left.sort();
    EXPECT_EQ(left, (QStringList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QStringLiteral("a.jpg")) << "the stage still shows the clicked item";
    // Nothing is selected after a deletion, so a second "删除选中" has nothing to act on.
    EXPECT_EQ(page().selection(), -1);
    script->menuChoices.push_back(QStringLiteral("删除选中"));
    // The press lands on the empty part of the list with nothing selected, so the queued "删除选中"
    // finds nothing and both rows stay.
    QTest::mousePress(listView()->viewport(), Qt::RightButton, {}, QPoint(5, 200));
    EXPECT_EQ(page().listModel().count(), 2);

    // Rows keep one height whatever their marks.
    const int plain = listView()->visualRect(page().listModel().index(0, 0)).height();
    page().list().setText(1, cropcol::Mark, QStringLiteral("修改成功"));
    EXPECT_EQ(listView()->visualRect(page().listModel().index(1, 0)).height(), plain);
}

TEST_F(CropPageTest, ClickingAnItemShowsItOnTheStageWithItsNameAndPath)
{
    write(QStringLiteral("photo.2020.jpg"), jpegOf(1000, 800));
    loadFolder();
    clickItem(0);
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QStringLiteral("photo.2020.jpg"));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪图片原路径")->text(), path(QStringLiteral("photo.2020.jpg")));
    ASSERT_TRUE(waitWhole(stage()));
    // The 1000 × 800 picture is shown at 250 per mille.
    EXPECT_EQ(stage().pictureShownSize(), QSize(250, 200));
    EXPECT_EQ(stage().pictureCorner(), QPoint(-25, 25));

    // The keyboard and the empty part of the list leave the stage alone.
    dragOn(stage(), {100, 100}, {132, 84});
    QTest::keyClick(listView(), Qt::Key_Down);
    QTest::mouseClick(listView()->viewport(), Qt::LeftButton, {}, QPoint(5, 250));
    EXPECT_TRUE(stage().pictureWhole());
    EXPECT_EQ(stage().pictureCorner(), QPoint(7, 9));
}

// A phone's photo lies as the sensor read it: the stage shows it upright for each of the eight
// orientations, placed by its upright size, while the list's size stays as stored.
TEST_F(CropPageTest, EveryOrientationIsShownUprightOnTheStage)
{
    const QSize upright(320, 480);
    for (int o = 1; o <= 8; ++o)
        write(QStringLiteral("o%1.jpg").arg(o), exiffixtures::orientedJpeg(upright, o));
    loadFolder();
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const QString name = QStringLiteral("o%1.jpg").arg(o);
        // Orientations 5 to 8 store the picture with its sides swapped, so the list shows 480*320
        // while the stage works with 320 × 480.
        const QSize stored = o >= 5 ? upright.transposed() : upright;
        EXPECT_EQ(cell(rowOf(name), cropcol::Resolution), QStringLiteral("%1*%2").arg(stored.width()).arg(stored.height()));
        clickItem(rowOf(name));
        ASSERT_TRUE(waitWhole(stage()));
        EXPECT_EQ(stage().pictureSourceSize(), upright);
        // 320 × 480 shown at a quarter is 80 × 120, the same for every orientation.
        ASSERT_EQ(stage().pictureShownSize(), QSize(80, 120));
        const QPoint corner = stage().pictureCorner();
        // The drag moves the picture by the distance from its current corner to (20, 20), so each
        // orientation is checked at the same place.
        dragOn(stage(), {150, 150}, {150 + 20 - corner.x(), 150 + 20 - corner.y()});
        ASSERT_EQ(stage().pictureCorner(), QPoint(20, 20));
        const QImage shown = stage().grab().toImage().convertToFormat(QImage::Format_RGB32);
        // The same four quarter colours for all eight files means each was turned upright before
        // it was shown.
        EXPECT_EQ(exiffixtures::quarterColours(shown, QRect(20, 20, 80, 120)), QStringLiteral("RGYB"));
    }
}

TEST_F(CropPageTest, NamesThatAreNotUtf8AreShownReadablyAndKeptAsBytes)
{
    const QByteArray raw = files::nameToBytes(dir.path()) + "/\xb3\xac\xb4\xf3\xcd\xbc.jpg"; // GBK 超大图.jpg
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(raw), jpegOf(30, 20)));
    loadFolder();
    ASSERT_EQ(page().listModel().count(), 1);
    // The path cell still holds the name's original bytes, going from text back to bytes.
    EXPECT_EQ(files::nameToBytes(cell(0, cropcol::Path)), raw);
    // The display role gives a readable name, while the stored path keeps its own bytes.
    EXPECT_EQ(page().listModel().data(page().listModel().index(0, cropcol::Name), Qt::DisplayRole).toString(),
              QString::fromUtf8("超大图.jpg"));
    EXPECT_EQ(cell(0, cropcol::Resolution), QStringLiteral("30*20"));
    clickItem(0);
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QString::fromUtf8("超大图.jpg"));
    ASSERT_TRUE(waitWhole(stage()));
    // Any shown size at all means the file was opened through its byte name.
    EXPECT_EQ(stage().pictureShownSize(), QSize(8, 5)) << "the picture reached the stage";
}

TEST_F(CropPageTest, OverSizeRowsReplaceTheCropListAndThePageTurns)
{
    write(QStringLiteral("a.jpg"), jpegOf(600, 400));
    write(QStringLiteral("b.jpg"), jpegOf(100, 100));
    write(QStringLiteral("c.jpg"), jpegOf(700, 300));
    write(QStringLiteral("d.txt"), "text");
    // An extra empty row is added first. The export must replace the whole list, so it must be
    // gone afterwards.
    page().list().appendItem(); // whatever the list held goes
    window->tabs()->setCurrentIndex(0);
    script->folders.push_back(dir.path());
    // On the first page the folder is chosen and then checked, so the grid fills with one row per
    // file and its verdict.
    click("按钮_选择");
    click("按钮_验证图片");
    script->menuChoices.push_back(QStringLiteral("导出超分辨率图片"));
    // The press on the grid's first data row raises its menu, whose queued answer is the over-size
    // export.
    QTest::mousePress(window->grid()->viewport(), Qt::RightButton, {}, QPoint(20, 10));

    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    VerificationGrid* grid = window->grid();
    QStringList expected;
    // The grid's column 6 holds the verdict and column 2 the name. Only rows marked over-size are
    // expected on the crop list.
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->cellText(r, 6) == QStringLiteral("分辨率过高"))
            expected << grid->cellText(r, 2);
    // Two of the four files are marked over-size.
    ASSERT_EQ(expected.size(), 2);
    EXPECT_EQ(column(cropcol::Name), expected) << "grid order";
    // The exported rows are numbered from 1, whatever the list held before.
    EXPECT_EQ(column(cropcol::Number), (QStringList{"1", "2"}));
    EXPECT_EQ(cell(rowOf("a.jpg"), cropcol::Resolution), QStringLiteral("600*400"));
    EXPECT_EQ(cell(rowOf("c.jpg"), cropcol::Path), path("c.jpg"));
    EXPECT_EQ(column(cropcol::Mark), (QStringList{"", ""}));
}

class CropAndSaveTest : public CropPageTest {
public:
    QTemporaryDir out;

    // Every crop test starts with a red 1000 × 800 "photo.2020.jpg" listed, shown on the stage,
    // and `out` as the output folder.
    void SetUp() override
    {
        CropPageTest::SetUp();
        write(QStringLiteral("photo.2020.jpg"), jpegOf(1000, 800, Qt::red));
        loadFolder();
        clickItem(0);
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
    }
    QString source() { return path(QStringLiteral("photo.2020.jpg")); }
    // The output is named from the source name up to its first dot, plus ".jpg". "photo.2020.jpg"
    // becomes "photo.jpg".
    QString output() { return out.path() + QStringLiteral("/photo.jpg"); }
    // The trash folder under the fixture's home, in the freedesktop trash layout.
    QString trashed(const QString& name) { return home.path() + QStringLiteral("/data/Trash/files/") + name; }
};

TEST_F(CropAndSaveTest, SavesTheStageUnderTheFirstPieceAndKeepsTheSource)
{
    click("按钮_裁剪图片");
    QByteArray bmp;
    ASSERT_TRUE(files::readWhole(output(), bmp, 1 << 20));
    // The file holds exactly the bytes of the stage's 316 × 372 snapshot.
    EXPECT_EQ(bmp, stage().snapshotArea(0, 0, 316, 372));
    // A 32-bit 316 × 372 BMP is 54 + 470,208 = 470,262 bytes, although its name ends in ".jpg".
    EXPECT_EQ(bmp.size(), 54 + 4 * 316 * 372);
    EXPECT_EQ(bmp.left(2), QByteArray("BM"));
    // Without the remove box checked, the source stays where it is.
    EXPECT_TRUE(files::pathExists(source()));
    EXPECT_EQ(suffixes(log()), QStringList{QStringLiteral(" 修改图片成功")});
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("保存成功")});
}

TEST_F(CropAndSaveTest, RemovingTheSourceMovesItToTheTrash)
{
    QByteArray original;
    ASSERT_TRUE(files::readWhole(source(), original, 1 << 20));
    control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
    click("按钮_裁剪图片");
    EXPECT_TRUE(files::pathExists(output()));
    EXPECT_FALSE(files::pathExists(source()));
    QByteArray restored;
    // The trashed copy keeps the source's exact bytes.
    ASSERT_TRUE(files::readWhole(trashed(QStringLiteral("photo.2020.jpg")), restored, 1 << 20));
    EXPECT_EQ(restored, original);
    QByteArray info;
    ASSERT_TRUE(files::readWhole(home.path() + QStringLiteral("/data/Trash/info/photo.2020.jpg.trashinfo"), info, 4096));
    // The .trashinfo file records the source path's bytes percent-encoded, with '/' left as it is.
    EXPECT_TRUE(info.contains("Path=" + files::nameToBytes(source()).toPercentEncoding("/"))) << info.constData();
    // A successful trash adds a second log line after the save line.
    EXPECT_EQ(suffixes(log()), (QStringList{QStringLiteral(" 修改图片成功"), QStringLiteral(" 文件已删除")}));
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("文件已删除")});
}

TEST_F(CropAndSaveTest, EachGuardSaysWhyAndLosesNothing)
{
    struct Case {
        const char* label;
        std::function<void(CropAndSaveTest&)> arrange;
        QString message;
        bool outputWritten;
        bool sourceStays;
    };
    // Each case breaks one step. Removing the output folder, or dropping two paths at once so that
    // no single item is shown, stops the crop before writing. A denied write also stops it. A
    // source that is missing or cannot be trashed still lets the output be written.
    const Case cases[] = {
        {"no folder", [](CropAndSaveTest& t) { t.control<QLineEdit>("编辑框_裁剪图片存放路径")->clear(); }, QStringLiteral("请选择存放路径"), false, true},
        {"no item shown", [](CropAndSaveTest& t) { emit t.stage().filesDropped(QStringLiteral("/a.jpg\r\n/b.jpg\r\n")); }, QStringLiteral("请先在列表中点选要裁剪的图片"), false, true},
        {"write fails", [](CropAndSaveTest& t) { files::faults::deny(t.output()); },
         QStringLiteral("文件写入失败：") + QString(), false, true},
        {"source gone", [](CropAndSaveTest& t) { files::removeFile(t.source()); }, QStringLiteral("文件不存在，删除失败"), true, false},
        {"source cannot go", [](CropAndSaveTest& t) { files::faults::deny(t.source()); }, QStringLiteral("文件删除失败"), true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Faults left by the previous case are cleared first, together with its output, so each
        // case starts from the same files.
        files::faults::clear();
        files::removeFile(output());
        // Clicking again shows the listed item, including after the "no item shown" case replaced
        // it.
        clickItem(0);
        // The stage holds the whole picture before the source goes: a crop needs it.
        ASSERT_TRUE(waitWhole(stage()));
        // The folder and the remove box are set again for each case, because the first case clears
        // the folder box.
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
        control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
        script->log.messages.clear();
        c.arrange(*this);
        click("按钮_裁剪图片");
        // Faults are cleared before the checks, so pathExists is not answered through a denied
        // path.
        files::faults::clear();
        ASSERT_EQ(script->log.messages.size(), 1);
        // Only the start of the message is compared, because the write-failure message goes on
        // with a reason.
        EXPECT_TRUE(script->log.messages[0].startsWith(c.message)) << script->log.messages[0].toStdString();
        EXPECT_EQ(files::pathExists(output()), c.outputWritten);
        EXPECT_EQ(files::pathExists(source()), c.sourceStays);
        // No case reaches a successful trash, so the deletion line never appears.
        EXPECT_FALSE(suffixes(log()).contains(QStringLiteral(" 文件已删除")));
        if (!c.outputWritten)
            EXPECT_FALSE(suffixes(log()).contains(QStringLiteral(" 修改图片成功")));
        // Only the "source gone" case loses the source. It is written again so that the next case
        // finds it.
        if (!files::pathExists(source()))
            ASSERT_TRUE(files::writeWhole(source(), jpegOf(1000, 800, Qt::red)));
    }
}

// An item the stage could not show whole is never saved: no grey picture of the background,
// no "保存成功", and above all no source moved to the trash. The crop comes right after the
// click, while the item still loads.
TEST_F(CropAndSaveTest, AnItemWithoutItsWholePictureIsNeitherSavedNorTrashed)
{
    // The shared budget is saved so that each row can change it and set it back.
    const qint64 saved = decodeBudget::total();
    const struct {
        const char* name;
        QByteArray bytes;
        qint64 budget;
        QString message;
        StageHolding held;
    } rows[] = {
        {"text.x.jpg", "not a picture at all", saved, QStringLiteral("图片无法读取，未裁剪："), StageHolding::Unreadable},
        {"empty.jpg", {}, saved, QStringLiteral("图片无法读取，未裁剪："), StageHolding::Unreadable},
        // 16384 × 16384 takes 1 GB whole: shown shrunk as its rows are read, never held whole.
        {"huge.png", plainPng(16384, 16384, qRgb(90, 90, 90)), qint64(64) << 20, QStringLiteral("图片过大，未裁剪："),
         StageHolding::Reduced},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const QString name = QString::fromUtf8(r.name);
        write(name, r.bytes);
        // The folder is loaded again so that the file written for this row is listed.
        loadFolder();
        // The budget is set after the listing and before the click that shows the item.
        decodeBudget::setTotal(r.budget);
        script->log.messages.clear();
        clickItem(rowOf(name));
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
        control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
        click("按钮_裁剪图片");
        // The message ends with the file's name.
        EXPECT_EQ(script->log.messages, QStringList{r.message + name});
        EXPECT_EQ(suffixes(log()), QStringList{QStringLiteral(" 修改图片失败")});
        // The output folder stays empty, with no hidden or partial file either.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
        EXPECT_TRUE(files::pathExists(path(name)));
        EXPECT_FALSE(files::pathExists(trashed(name)));
        // An unreadable file is held as Unreadable, and the huge PNG as Reduced.
        EXPECT_EQ(stage().holding(), r.held);
        // The stage says so rather than showing an empty stage as if it were the picture.
        const QImage shown = stage().grab().toImage().convertToFormat(QImage::Format_RGB32);
        QImage background(shown.size(), QImage::Format_RGB32);
        background.fill(stage().backgroundColour());
        // The grabbed stage must differ from a plain fill of the background colour.
        EXPECT_NE(shown, background);
        if (r.held == StageHolding::Reduced) {
            // 16384 / 8 = 2048, and 2048² × 4 bytes = 16 MiB fits in half of 64 MiB. A quarter
            // would be 4096² × 4 = 64 MiB, which does not.
            EXPECT_EQ(stage().pictureSourceSize(), QSize(2048, 2048)) << "an eighth of each side fits half the budget";
            EXPECT_EQ(QColor(shown.pixel(10, 100)), QColor(90, 90, 90));
        }
        // The budget is set back and the file removed before the next row.
        decodeBudget::setTotal(saved);
        files::removeFile(path(name));
    }
}

// What the stage shows is held under the decode budget that every decode shares, and only
// while it is shown.
TEST_F(CropPageTest, TheShownPictureCountsAgainstTheDecodeBudget)
{
    write(QStringLiteral("photo.png"), plainPicture(1200, 1000, Qt::blue));
    write(QStringLiteral("text.jpg"), "not a picture");
    loadFolder();
    // The usage is zero before any item is shown.
    ASSERT_EQ(decodeBudget::inUse(), 0) << "the start-up picture is the program's own";
    clickItem(rowOf(QStringLiteral("photo.png")));
    ASSERT_TRUE(waitWhole(stage()));
    ASSERT_EQ(stage().holding(), StageHolding::Whole);
    // The picture and its halvings, a third more.
    EXPECT_GE(decodeBudget::inUse(), qint64(1200) * 1000 * 4);
    EXPECT_LE(decodeBudget::inUse(), qint64(1200) * 1000 * 4 * 4 / 3 + (1 << 20));
    // All usage at this point is the stage's kept picture.
    EXPECT_EQ(decodeBudget::kept(), decodeBudget::inUse());
    clickItem(rowOf(QStringLiteral("text.jpg")));
    ASSERT_TRUE(waitWhole(stage()));
    EXPECT_EQ(stage().holding(), StageHolding::Unreadable);
    // Showing an unreadable item releases the previous picture's share in full.
    EXPECT_EQ(decodeBudget::inUse(), 0);
}

TEST_F(CropAndSaveTest, AnOutputNeverReplacesAPicture)
{
    // "same.jpg" would be saved over itself; "other.x.png" as "other.jpg", another listed picture.
    const QByteArray same = jpegOf(50, 50);
    const QByteArray other = jpegOf(60, 60);
    write(QStringLiteral("same.jpg"), same);
    write(QStringLiteral("other.jpg"), other);
    write(QStringLiteral("other.x.png"), jpegOf(70, 70));
    loadFolder();
    for (const char* shown : {"same.jpg", "other.x.png"}) {
        SCOPED_TRACE(shown);
        script->log.messages.clear();
        clickItem(rowOf(QString::fromUtf8(shown)));
        // The output folder is the source folder itself, so each output name would land on a
        // listed picture.
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(dir.path());
        control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
        click("按钮_裁剪图片");
        ASSERT_EQ(script->log.messages.size(), 1);
        // The save is refused with this message, before anything is written or trashed.
        EXPECT_TRUE(script->log.messages[0].startsWith(QStringLiteral("不能覆盖原图片："))) << script->log.messages[0].toStdString();
        EXPECT_TRUE(files::pathExists(path(QString::fromUtf8(shown))));
        EXPECT_EQ(suffixes(log()), QStringList{QStringLiteral(" 修改图片失败")});
    }
    QByteArray after;
    ASSERT_TRUE(files::readWhole(path(QStringLiteral("same.jpg")), after, 1 << 20));
    // Both pictures that could have been overwritten keep their bytes.
    EXPECT_EQ(after, same);
    ASSERT_TRUE(files::readWhole(path(QStringLiteral("other.jpg")), after, 1 << 20));
    EXPECT_EQ(after, other);
}

TEST_F(CropAndSaveTest, ADotNameSavesAsDotJpgAndASecondCropOverwrites)
{
    // The name's first piece is empty, so the output is named ".jpg".
    write(QStringLiteral(".png"), jpegOf(10, 10));
    loadFolder();
    clickItem(rowOf(QStringLiteral(".png")));
    control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
    click("按钮_裁剪图片");
    EXPECT_TRUE(files::pathExists(out.path() + QStringLiteral("/.jpg")));
    const QByteArray first = stage().snapshotArea(0, 0, 316, 372);
    // Dragging changes what the frame shows, so the second save must differ from the first.
    dragOn(stage(), {10, 10}, {110, 110});
    click("按钮_裁剪图片");
    QByteArray second;
    ASSERT_TRUE(files::readWhole(out.path() + QStringLiteral("/.jpg"), second, 1 << 20));
    EXPECT_NE(second, first);
    // The second save replaced the first file with the new view.
    EXPECT_EQ(second, stage().snapshotArea(0, 0, 316, 372));
}

// What the frame shows, grabbed from the widget, against the saved file, with a photo larger
// than the stage at the zoom's ends and between them, at each quarter turn.
TEST_F(CropAndSaveTest, TheSavedPixelsAreThoseTheFrameShows)
{
    write(QStringLiteral("large.jpg"), encodeJpeg(photoLikeImage(1400, 1000, 7), false));
    loadFolder();
    const struct {
        int zoom;
        int turns; // "旋转" clicks after the item is shown upright
    } rows[] = {{100, 0}, {100, 1}, {100, 2}, {100, 3}, {250, 0}, {250, 1}, {250, 2}, {250, 3},
                {1000, 0}, {1000, 1}, {1000, 2}, {1000, 3}, {2000, 0}, {2000, 1}, {2000, 2}, {2000, 3}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.zoom << " per mille, " << r.turns << " turns");
        clickItem(rowOf(QStringLiteral("large.jpg")));
        ASSERT_TRUE(waitWhole(stage()));
        // The zoom is reached step by step with the buttons, from wherever the click left it.
        while (stage().currentZoom() > r.zoom)
            click("超级按钮_缩小");
        while (stage().currentZoom() < r.zoom)
            click("超级按钮_放大");
        for (int i = 0; i < r.turns; ++i)
            click("超级按钮_旋转");
        // The drag grows with the zoom, from (5, 2) at 100 to (100, 50) at 2000 per mille, so the
        // frame moves away from the picture's corner.
        dragOn(stage(), {150, 150}, {150 - r.zoom / 20, 150 - r.zoom / 40});
        // Turning does not change the source size: it stays the upright 1400 × 1000.
        ASSERT_EQ(stage().pictureSourceSize(), QSize(1400, 1000));
        click("按钮_裁剪图片");
        QByteArray bmp;
        ASSERT_TRUE(files::readWhole(out.path() + QStringLiteral("/large.jpg"), bmp, 1 << 20));
        const QImage saved = QImage::fromData(bmp, "BMP").convertToFormat(QImage::Format_RGB32);
        const QImage shown = stage().grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(saved.size(), QSize(316, 372));
        // The saved pixels must match the grabbed widget pixel for pixel.
        EXPECT_TRUE(saved == shown);
    }
    EXPECT_TRUE(script->log.messages.endsWith(QStringLiteral("保存成功")));
}

TEST_F(CropAndSaveTest, ASecondClickBeforeTheFirstPictureArrivesShowsOnlyTheSecond)
{
    write(QStringLiteral("first.jpg"), encodeJpeg(photoLikeImage(3000, 2000, 1), false));
    write(QStringLiteral("second.jpg"), encodeJpeg(photoLikeImage(2400, 1800, 2), false));
    loadFolder();
    // The start-up picture has to arrive before the watch starts.
    ASSERT_TRUE(waitWhole(stage()));
    std::vector<QSize> shown;
    QObject watching;
    // Records the shown size at each arrival.
    QObject::connect(&stage(), &Stage::pictureArrived, &watching,
                     [&] { shown.push_back(stage().pictureShownSize()); });
    // No message passes between the clicks: whatever the first load hands over is still queued.
    clickItem(rowOf(QStringLiteral("first.jpg")));
    clickItem(rowOf(QStringLiteral("second.jpg")));
    // Both waits let queued messages through, so any stale hand-over from the first load would
    // arrive here.
    ASSERT_TRUE(waitWhole(stage()));
    QApplication::processEvents();
    ASSERT_FALSE(shown.empty());
    for (QSize s : shown)
        EXPECT_EQ(s, QSize(600, 450)) << "never the first item's 750 x 500";
    EXPECT_EQ(stage().pictureSourceSize(), QSize(2400, 1800));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QStringLiteral("second.jpg"));
}

TEST_F(CropAndSaveTest, ACropRightAfterAClickSavesTheWholePicture)
{
    write(QStringLiteral("big.jpg"), encodeJpeg(photoLikeImage(2400, 1600, 3), false));
    loadFolder();
    clickItem(rowOf(QStringLiteral("big.jpg")));
    // Right after the click the large picture is not yet whole.
    EXPECT_FALSE(stage().pictureWhole());
    script->log.messages.clear();
    // The crop waits for the whole picture, so it saves it rather than a partial one.
    click("按钮_裁剪图片");
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("保存成功")});
    EXPECT_TRUE(stage().pictureWhole());
    EXPECT_EQ(stage().pictureSourceSize(), QSize(2400, 1600));
    QByteArray bmp;
    ASSERT_TRUE(files::readWhole(out.path() + QStringLiteral("/big.jpg"), bmp, 1 << 20));
    // The file matches the stage's snapshot taken after the wait.
    EXPECT_EQ(bmp, stage().snapshotArea(0, 0, 316, 372));
}

TEST_F(CropAndSaveTest, ADroppedFileIsTheOneNamedAndTrashedNotTheClickedItem)
{
    QTemporaryDir elsewhere;
    const QString dropped = elsewhere.path() + QStringLiteral("/dropped.x.jpg");
    ASSERT_TRUE(files::writeWhole(dropped, jpegOf(500, 400, Qt::green)));
    // The start-up picture must be on the stage before the drop.
    ASSERT_TRUE(waitWhole(stage()));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    // A drag-enter followed by a drop is sent straight to the stage, without a real drag.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&stage(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&stage(), &drop);
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪名")->text(), QStringLiteral("dropped.x.jpg"));
    EXPECT_EQ(control<QLineEdit>("编辑框_裁剪图片原路径")->text(), dropped);

    control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
    click("按钮_裁剪图片");
    EXPECT_EQ(script->log.messages.value(0), QStringLiteral("文件已删除"));
    QByteArray bmp;
    ASSERT_TRUE(files::readWhole(out.path() + QStringLiteral("/dropped.jpg"), bmp, 1 << 20));
    // The dropped picture at 250 per mille from the clicked item's corner (-25, 25).
    const QRgb shown = bmpPixelOf(bmp, 50, 75);
    // JPEG shifts the colours, so green only has to dominate.
    EXPECT_TRUE(qGreen(shown) > 200 && qRed(shown) < 60 && qBlue(shown) < 60) << std::hex << shown;
    EXPECT_FALSE(files::pathExists(out.path() + QStringLiteral("/photo.jpg")));
    EXPECT_FALSE(files::pathExists(dropped));
    EXPECT_TRUE(files::pathExists(trashed(QStringLiteral("dropped.x.jpg"))));
    EXPECT_TRUE(files::pathExists(source())) << "the last clicked item stays";
    // The clicked item is still listed at row 0, untouched.
    EXPECT_EQ(rowOf(QStringLiteral("photo.2020.jpg")), 0);
}

TEST_F(CropAndSaveTest, ASecondCropClickWhileTheFirstLetsMessagesThroughStartsNothing)
{
    // The first crop lets messages through while it waits for the whole picture, and while it
    // tries the trash again; a click that arrives then is passed over: one message, one line.
    write(QStringLiteral("big.jpg"), encodeJpeg(photoLikeImage(2400, 1600, 4), false));
    loadFolder();
    const struct {
        const char* what;
        bool removeSource;
        QStringList messages;
        QStringList log;
    } rows[] = {
        {"waiting for the picture", false, {QStringLiteral("保存成功")}, {QStringLiteral(" 修改图片成功")}},
        {"retrying the trash", true, {QStringLiteral("文件删除失败")},
         {QStringLiteral(" 修改图片成功"), QStringLiteral(" 文件删除失败")}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        clickItem(rowOf(QStringLiteral("big.jpg")));
        control<QCheckBox>("选择框_删除原路径图片")->setChecked(r.removeSource);
        if (r.removeSource) {
            // The trash is only reached once the whole picture has arrived, and the save has to
            // succeed before it.
            ASSERT_TRUE(waitWhole(stage()));
            files::faults::deny(path(QStringLiteral("big.jpg"))); // the trash is tried for two seconds
        }
        script->log.messages.clear();
        // Guards the re-entrant click so it happens once, although arrivals or the timer may fire
        // again.
        bool clickedInside = false;
        const auto clickAgain = [&] {
            if (!clickedInside) {
                clickedInside = true;
                click("按钮_裁剪图片");
            }
        };
        // Inside the first crop's wait: the first picture arrives before the whole one it waits
        // for; the retries last two seconds.
        QObject watching;
        // During the retries, a 20 ms timer fires inside the wait. Without removal, the first
        // arrival of the picture triggers the click instead.
        if (r.removeSource)
            QTimer::singleShot(20, &watching, clickAgain);
        else
            QObject::connect(&stage(), &Stage::pictureArrived, &watching, clickAgain);
        click("按钮_裁剪图片");
        files::faults::clear();
        // The inner click did happen, yet only the first crop's message and log lines appear.
        EXPECT_TRUE(clickedInside);
        EXPECT_EQ(script->log.messages, r.messages);
        EXPECT_EQ(suffixes(log()), r.log);
    }
}

TEST_F(CropPageTest, TheLogTakesLinesFromAnyThreadAndShowsTheLast)
{
    // Forty lines are added from the GUI thread.
    for (int i = 0; i < 40; ++i)
        page().appendLog(QStringLiteral("line %1").arg(i));
    std::atomic<bool> done{false};
    const CropPage* shared = &page();
    // The worker appends from its own thread and then raises the flag.
    std::thread worker([shared, &done] {
        shared->appendLog(QStringLiteral("from a worker"));
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The GUI thread keeps serving queued calls while it waits, up to 20 seconds, so the worker's
    // append can complete.
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        sleepServingGuiCalls(10);
    worker.join();
    ASSERT_EQ(log()->count(), 41);
    EXPECT_EQ(log()->item(40)->text(), QStringLiteral("from a worker"));
    // Pending events are handled so that the scroll to the last line has taken effect before the
    // check.
    QApplication::processEvents();
    const QRect last = log()->visualItemRect(log()->item(40));
    EXPECT_TRUE(log()->viewport()->rect().intersects(last)) << "scrolled to the bottom";
}

TEST_F(CropPageTest, AGbkNameIsCroppedResizedAndTrashedUnderItsOwnBytes)
{
    const QByteArray folder = files::nameToBytes(dir.path());
    const QByteArray gbk("\xd5\xd5\xc6\xac.x.jpg"); // GBK 照片.x.jpg
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(folder + '/' + gbk), jpegOf(64, 48)));
    loadFolder();
    QTemporaryDir out;
    clickItem(0);
    control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
    control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
    click("按钮_裁剪图片");
    const QByteArray outFolder = files::nameToBytes(out.path());
    // The crop names its output from the first piece of the name's bytes, plus ".jpg".
    EXPECT_TRUE(files::pathExists(files::nameFromBytes(outFolder + "/\xd5\xd5\xc6\xac.jpg"))) << "named from the real bytes";
    EXPECT_FALSE(files::pathExists(files::nameFromBytes(folder + '/' + gbk)));
    // The trash holds the file under its original bytes.
    EXPECT_TRUE(files::pathExists(files::nameFromBytes(files::nameToBytes(home.path()) + "/data/Trash/files/" + gbk)));

    // Back from the trash, then resized under the same bytes.
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(folder + '/' + gbk), jpegOf(64, 48)));
    control<QLineEdit>("编辑框_修改存储路径")->setText(out.path());
    click("按钮_批量修改分辨率");
    EXPECT_EQ(cell(0, cropcol::Mark), QStringLiteral("修改成功"));
    QByteArray bmp;
    // The batch names its output from the whole name's bytes, plus ".jpg", and writes a BMP.
    ASSERT_TRUE(files::readWhole(files::nameFromBytes(outFolder + '/' + gbk + ".jpg"), bmp, 1 << 20));
    EXPECT_TRUE(bmp.startsWith("BM"));
    emptyFolder(out.path());
}

// A crop and a batch into a folder first remove the temporary files that killed writers left
// there, and keep those that live writers may still be writing.
TEST_F(CropPageTest, ACropOrABatchSweepsTheLeftoversOfGoneWritersFromItsFolder)
{
    write(QStringLiteral("a.jpg"), jpegOf(64, 48));
    loadFolder();
    clickItem(0);
    // Both boxes point at `out`, so each button writes into the folder holding the planted
    // leftovers.
    for (const char* button : {"按钮_裁剪图片", "按钮_批量修改分辨率"}) {
        SCOPED_TRACE(button);
        QTemporaryDir out;
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out.path());
        control<QLineEdit>("编辑框_修改存储路径")->setText(out.path());
        {
            Leftovers planted(out.path());
            click(button);
            // Checked inside the block, while the planted leftovers are still in place.
            EXPECT_EQ(planted.present(), planted.expected());
        }
        // The crop writes "a.jpg" and the batch writes "a.jpg.jpg".
        EXPECT_TRUE(files::pathExists(out.path() + QStringLiteral("/a.jpg")) || files::pathExists(out.path() + QStringLiteral("/a.jpg.jpg")));
        emptyFolder(out.path());
    }
}

// A GBK "测试" beside a UTF-8 "测试": both read alike in the boxes, and whichever the user picks
// in the real chooser, as the crop's or the batch's output folder, is the one written.
TEST_F(CropPageTest, AnOutputFolderPickedInTheChooserIsTheOneWrittenNotItsTwin)
{
    QTemporaryDir root;
    // The twin folders are emptied on every exit, including a failed assertion.
    const auto cleanUp = qScopeGuard([&root] { emptyFolder(root.path()); });
    const QByteArray base = files::nameToBytes(root.path());
    const QString twins[] = {files::nameFromBytes(base + "/\xb2\xe2\xca\xd4"),       // GBK
                             files::nameFromBytes(base + "/\xe6\xb5\x8b\xe8\xaf\x95")}; // UTF-8
    for (const QString& twin : twins)
        ASSERT_TRUE(files::makeFolder(twin));
    write(QStringLiteral("photo.jpg"), jpegOf(40, 30));
    loadFolder();
    clickItem(0);
    // From here on the choosers are real dialogs, driven by whenDialogOpens.
    script->realChoosers = true;
    // Lists a folder's entries, without "." and "..", sorted.
    auto contents = [](const QString& folder) {
        QStringList names;
        files::listFolder(folder, [&names](const QString& name) {
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << name;
        });
        names.sort();
        return names;
    };

    for (int picked = 0; picked < 2; ++picked) {
        SCOPED_TRACE(picked == 0 ? "GBK picked" : "UTF-8 picked");
        const QString& folder = twins[picked];
        // The dialog handler is armed before the click that opens the chooser.
        whenDialogOpens([&](FileChooser& dialog) { pickEntry(dialog, root.path(), folder); });
        click("按钮_存放路径");
        // Both twins show the same text in the box, so the text alone does not tell them apart.
        EXPECT_EQ(control<QLineEdit>("编辑框_裁剪图片存放路径")->text(), root.path() + QStringLiteral("/测试"));
        click("按钮_裁剪图片");
        whenDialogOpens([&](FileChooser& dialog) { pickEntry(dialog, root.path(), folder); });
        click("按钮_选择分辨率修改路径");
        EXPECT_EQ(control<QLineEdit>("编辑框_修改存储路径")->text(), root.path() + QStringLiteral("/测试"));
        click("按钮_批量修改分辨率");

        // The crop's output and the batch's output both land in the picked twin.
        EXPECT_EQ(contents(folder), (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("photo.jpg.jpg")}));
        // The other twin stays empty.
        EXPECT_EQ(contents(twins[1 - picked]), QStringList());
        emptyFolder(folder);
        click("按钮_清除标识");
    }

    // A path typed over the box by hand (here with a closing "/") is read as typed: the
    // UTF-8 folder it spells, not the GBK one chosen before.
    whenDialogOpens([&](FileChooser& dialog) { pickEntry(dialog, root.path(), twins[0]); });
    click("按钮_存放路径");
    // Typing over the box replaces the folder picked in the chooser.
    control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(twins[1] + QLatin1Char('/'));
    click("按钮_裁剪图片");
    // The typed UTF-8 path, with its closing '/', receives the crop.
    EXPECT_EQ(contents(twins[1]), QStringList{QStringLiteral("photo.jpg")});
    EXPECT_EQ(contents(twins[0]), QStringList());
}
