// Outputs of "裁剪图片" and "修改分辨率" on the real window never land on a listed picture,
// however the output folder is written, and a write that meets a full disk keeps what was
// there and leaves nothing behind.
#include <QBuffer>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/crop_page.h"
#include "scratch_folder.h"
#include "small_file_system.h"
#include "crop_window_fixture.h"

namespace {

// Draws a solid width × height picture and encodes it in the given Qt format, so a test can later
// compare a file's bytes with exactly what it wrote.
QByteArray pictureBytes(int width, int height, QColor colour, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QByteArray readAll(const QString& path)
{
    QByteArray bytes;
    // The cap of 64 << 20 is 64 MiB, far above any picture written here.
    files::readWhole(path, bytes, 64 << 20);
    return bytes;
}

// Uses lstat, not stat, so a symbolic link is reported as a link rather than as the file it leads
// to.
bool isLink(const QString& path)
{
    struct stat st;
    return ::lstat(files::nameToBytes(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The listed folder as an output folder, written several ways.
struct Spelling {
    const char* label;
    std::function<QString(const QString& listed, const QString& scratch)> folder;
};

// Each entry receives the listed folder and the scratch folder; the link spelling creates its link
// inside scratch, so the listed folder gains no extra entry.
const Spelling spellings[] = {
    {"as listed", [](const QString& d, const QString&) { return d; }},
    {"with a trailing slash", [](const QString& d, const QString&) { return d + QStringLiteral("/"); }},
    {"with /./", [](const QString& d, const QString&) { return d + QStringLiteral("/."); }},
    {"through a link", [](const QString& d, const QString& s) {
         const QString link = s + QStringLiteral("/link-to-listed");
         ::symlink(files::nameToBytes(d).constData(), files::nameToBytes(link).constData());
         return link;
     }},
};

// listed holds the pictures the window loads; scratch holds links, output folders and unrelated
// files.
class OutputGuardTest : public CropWindowFixture {
protected:
    QTemporaryDir listed;
    QTemporaryDir scratch;

    // The fixture's TearDown runs before the folders are emptied.
    void TearDown() override
    {
        CropWindowFixture::TearDown();
        emptyFolder(listed.path());
        emptyFolder(scratch.path());
    }

    CropPage& page() { return *window->cropPage(); }
    QTreeView* listView() { return control<QTreeView>("超级列表框1"); }
    // Builds a path inside the listed folder by plain concatenation, with no normalising.
    QString at(const QString& name) const { return listed.path() + QLatin1Char('/') + name; }
    void write(const QString& name, const QByteArray& bytes) { ASSERT_TRUE(files::writeWhole(at(name), bytes)); }
    void click(const char* name) { window->findChild<QAbstractButton*>(QString::fromUtf8(name))->click(); }
    // Pushes the listed folder onto script->folders before the click that loads it.
    void loadListed()
    {
        script->folders.push_back(listed.path());
        click("按钮_选择图片路径");
    }
    // Finds the row by its Name column and clicks the centre of its column-1 cell in the viewport;
    // a missing name fails the test here.
    void clickItem(const QString& name)
    {
        const int position = page().listModel().find(name, cropcol::Name);
        ASSERT_NE(position, -1);
        QTreeView* view = listView();
        const QRect row = view->visualRect(page().listModel().index(position, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.center());
    }
    QString mark(const QString& name)
    {
        return page().listModel().text(page().listModel().find(name, cropcol::Name), cropcol::Mark);
    }
    // Ticks 选择框_删除原路径图片 and clears the log before clicking, so the caller can count exactly the
    // messages this one crop produced.
    void crop(const QString& folder)
    {
        control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(folder);
        control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
        script->log.messages.clear();
        click("按钮_裁剪图片");
    }
    void resize(const QString& folder)
    {
        click("按钮_清除标识");
        control<QLineEdit>("编辑框_修改存储路径")->setText(folder);
        click("按钮_批量修改分辨率");
    }
};

TEST_F(OutputGuardTest, ACropNeverReplacesAListedPictureHoweverTheFolderIsWritten)
{
    // a.png would be saved as a.jpg, another listed picture.
    const QByteArray shown = pictureBytes(500, 600, Qt::blue, "PNG");
    // Encoded as JPEG so the crop's output name for a.png, a.jpg, collides with a real listed
    // picture.
    const QByteArray other = pictureBytes(60, 60, Qt::red, "JPG");
    write(QStringLiteral("a.png"), shown);
    write(QStringLiteral("a.jpg"), other);
    loadListed();
    // The same a.png is cropped once per spelling, and after each pass both files must still hold
    // their original bytes.
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.label);
        clickItem(QStringLiteral("a.png"));
        crop(s.folder(listed.path(), scratch.path()));
        // Exactly one message: the refusal and nothing else, such as a save notice.
        ASSERT_EQ(script->log.messages.size(), 1);
        EXPECT_TRUE(script->log.messages[0].startsWith(QStringLiteral("不能覆盖原图片："))) << script->log.messages[0].toStdString();
        EXPECT_EQ(readAll(at(QStringLiteral("a.jpg"))), other);
        // 选择框_删除原路径图片 is ticked in crop(), so this checks that a refused save removes nothing.
        EXPECT_EQ(readAll(at(QStringLiteral("a.png"))), shown) << "the shown picture stays where it is";
    }

    // A link at the output name that leads to a listed picture is refused too.
    const QString out = scratch.path() + QStringLiteral("/out");
    // out is a fresh folder that is not listed; only the link inside it ties it to the listed
    // a.jpg.
    ASSERT_EQ(::mkdir(files::nameToBytes(out).constData(), 0755), 0);
    ASSERT_EQ(::symlink(files::nameToBytes(at(QStringLiteral("a.jpg"))).constData(),
                        files::nameToBytes(out + QStringLiteral("/a.jpg")).constData()), 0);
    clickItem(QStringLiteral("a.png"));
    crop(out);
    ASSERT_EQ(script->log.messages.size(), 1);
    EXPECT_TRUE(script->log.messages[0].startsWith(QStringLiteral("不能覆盖原图片："))) << script->log.messages[0].toStdString();
    EXPECT_EQ(readAll(at(QStringLiteral("a.jpg"))), other);
    EXPECT_EQ(readAll(at(QStringLiteral("a.png"))), shown);

    // A link that leads elsewhere is replaced by the saved file, never written through.
    const QString elsewhere = scratch.path() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(files::writeWhole(elsewhere, "not a listed picture"));
    // The previous link is removed first; symlink fails on an existing name and the ASSERT below
    // would stop the test.
    ASSERT_TRUE(files::removeFile(out + QStringLiteral("/a.jpg")));
    ASSERT_EQ(::symlink(files::nameToBytes(elsewhere).constData(), files::nameToBytes(out + QStringLiteral("/a.jpg")).constData()), 0);
    // The checkbox is cleared here so this successful crop leaves a.png in place.
    control<QCheckBox>("选择框_删除原路径图片")->setChecked(false);
    control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(out);
    script->log.messages.clear();
    click("按钮_裁剪图片");
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("保存成功")});
    // The saved output has replaced the link itself, and notes.txt stays as it was.
    EXPECT_FALSE(isLink(out + QStringLiteral("/a.jpg")));
    // The output starts with "BM": it holds BMP bytes even though its name ends in .jpg.
    EXPECT_EQ(readAll(out + QStringLiteral("/a.jpg")).left(2), QByteArray("BM"));
    EXPECT_EQ(readAll(elsewhere), QByteArray("not a listed picture"));
}

TEST_F(OutputGuardTest, ABatchNeverReplacesAListedPictureHoweverTheFolderIsWritten)
{
    // a.png would be written as a.png.jpg, another listed picture; that one's own output,
    // a.png.jpg.jpg, is new and written.
    const QByteArray other = pictureBytes(60, 60, Qt::red, "JPG");
    // Unlike the crop test, the batch's output name appends .jpg, so a.png collides with
    // a.png.jpg.
    write(QStringLiteral("a.png"), pictureBytes(50, 40, Qt::blue, "PNG"));
    write(QStringLiteral("a.png.jpg"), other);
    loadListed();
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.label);
        resize(s.folder(listed.path(), scratch.path()));
        // Each row's result is read from the Mark column of the list model.
        EXPECT_EQ(mark(QStringLiteral("a.png")), QStringLiteral("修改失败"));
        EXPECT_EQ(mark(QStringLiteral("a.png.jpg")), QStringLiteral("修改成功"));
        EXPECT_EQ(readAll(at(QStringLiteral("a.png.jpg"))), other);
        // Removing a.png.jpg.jpg asserts that it was written, and clears it so the next spelling
        // writes it as a new file.
        ASSERT_TRUE(files::removeFile(at(QStringLiteral("a.png.jpg.jpg"))));
    }

    // A link at an output name: refused when it leads to a listed picture, replaced otherwise.
    const QString out = scratch.path() + QStringLiteral("/out");
    const QString elsewhere = scratch.path() + QStringLiteral("/notes.txt");
    ASSERT_TRUE(files::writeWhole(elsewhere, "not a listed picture"));
    ASSERT_EQ(::mkdir(files::nameToBytes(out).constData(), 0755), 0);
    // The link to the listed a.png.jpg makes a.png's output refused even though out is not the
    // listed folder.
    ASSERT_EQ(::symlink(files::nameToBytes(at(QStringLiteral("a.png.jpg"))).constData(),
                        files::nameToBytes(out + QStringLiteral("/a.png.jpg")).constData()), 0);
    // This link leads to notes.txt, so a.png.jpg's own output replaces the link rather than
    // writing through it.
    ASSERT_EQ(::symlink(files::nameToBytes(elsewhere).constData(),
                        files::nameToBytes(out + QStringLiteral("/a.png.jpg.jpg")).constData()), 0);
    resize(out);
    EXPECT_EQ(mark(QStringLiteral("a.png")), QStringLiteral("修改失败"));
    EXPECT_EQ(mark(QStringLiteral("a.png.jpg")), QStringLiteral("修改成功"));
    EXPECT_EQ(readAll(at(QStringLiteral("a.png.jpg"))), other);
    EXPECT_FALSE(isLink(out + QStringLiteral("/a.png.jpg.jpg")));
    EXPECT_EQ(readAll(elsewhere), QByteArray("not a listed picture"));
}

TEST_F(OutputGuardTest, WritesThatMeetAFullDiskKeepTheOldFilesAndLeaveNothingBehind)
{
    // A file system of 64 << 20 bytes... no: 64 << 10, that is 64 KiB; tests are skipped where one
    // cannot be made, with the reason from why().
    SmallFileSystem disk(64 << 10);
    if (!disk.ready())
        GTEST_SKIP() << disk.why();
    // Both outputs (a 316 × 372 and a 304 × 365 BMP) are larger than the disk.
    const QString cropOutput = disk.path() + QStringLiteral("/a.jpg");
    const QString batchOutput = disk.path() + QStringLiteral("/a.png.jpg");
    // Earlier files at both output names show whether a failed write disturbs what was there.
    ASSERT_TRUE(files::writeWhole(cropOutput, "earlier crop"));
    ASSERT_TRUE(files::writeWhole(batchOutput, "earlier batch output"));
    write(QStringLiteral("a.png"), pictureBytes(50, 40, Qt::blue, "PNG"));
    loadListed();

    clickItem(QStringLiteral("a.png"));
    crop(disk.path());
    ASSERT_EQ(script->log.messages.size(), 1);
    EXPECT_TRUE(script->log.messages[0].startsWith(QStringLiteral("文件写入失败："))) << script->log.messages[0].toStdString();
    // The delete box is ticked in crop(), so a.png still existing shows that deletion waits on a
    // successful write.
    EXPECT_TRUE(files::pathExists(at(QStringLiteral("a.png")))) << "nothing is removed after a failed write";

    resize(disk.path());
    EXPECT_EQ(mark(QStringLiteral("a.png")), QStringLiteral("修改失败"));

    EXPECT_EQ(readAll(cropOutput), QByteArray("earlier crop"));
    EXPECT_EQ(readAll(batchOutput), QByteArray("earlier batch output"));
    // Exactly the two earlier names: no partial or temporary file survives either failed write.
    EXPECT_EQ(disk.entries(), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("a.png.jpg")}));
}

} // namespace
