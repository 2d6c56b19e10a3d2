// Listing a folder: which entries the walk visits, and the "选择" button on the real window.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "files/folder_walk.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "verify/verification_grid.h"
#include "scratch_folder.h"
#include "window_fixture.h"

namespace {
// Creates or truncates the file and writes one byte into it. The name is taken as raw bytes, so
// names that are not UTF-8 can be made; a failed ASSERT only returns from this helper.
void touch(const QByteArray& path, mode_t mode = 0644)
{
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
}

// A folder with every kind of entry the walk must tell apart.
struct MixedFolder {
    QTemporaryDir dir;
    QString path() const { return dir.path(); }
    QByteArray raw(const char* name) const { return files::nameToBytes(dir.path()) + '/' + name; }

    // Names go to the file system as bytes through raw(), so the GBK name arrives unchanged;
    // unreadable.jpg is created like the others and then marked denied in files::faults.
    MixedFolder()
    {
        touch(raw("a.jpg"));
        touch(raw("with space.png"));
        touch(raw("中文 名.bmp"));
        touch(raw(".hidden.txt"));
        touch(raw("readonly.gif"), 0444);
        touch(raw("\xC4\xE3\xBA\xC3.jpg")); // GBK bytes, not UTF-8
        touch(raw("unreadable.jpg"));
        ::mkdir(raw("plain").constData(), 0755);
        ::mkdir(raw(".hiddendir").constData(), 0755);
        ::mkdir(raw("readonlydir").constData(), 0555);
        ::mkfifo(raw("pipe").constData(), 0644);
        ::mkfifo(raw(".hiddenpipe").constData(), 0644);
        files::faults::deny(files::nameFromBytes(raw("unreadable.jpg")));
    }
    // Faults are cleared before emptying, and emptyFolder does the emptying because QTemporaryDir
    // leaves the GBK name behind.
    ~MixedFolder()
    {
        files::faults::clear();
        emptyFolder(dir.path());
    }
};

// Collects every name the walk reports and checks that each base it passes ends in '/'; the result
// is sorted so that it does not depend on the order of visits.
QStringList listed(QString folder)
{
    QStringList names;
    walkFolder(folder, [&](const QString& base, const QString& name) {
        EXPECT_TRUE(base.endsWith(QLatin1Char('/')));
        names << name;
    });
    names.sort();
    return names;
}
} // namespace

TEST(WalkFolder, VisitsFilesAndMarkedFoldersButNotPlainFoldersOrPipes)
{
    MixedFolder folder;
    // Expected are every file, hidden, read-only, denied and GBK-named ones included, and the
    // folders .hiddendir and readonlydir; plain and both pipes are absent.
    QStringList expected = {
        QStringLiteral(".hidden.txt"), QStringLiteral(".hiddendir"), QStringLiteral("a.jpg"),
        QStringLiteral("readonly.gif"), QStringLiteral("readonlydir"), QStringLiteral("unreadable.jpg"),
        QStringLiteral("with space.png"), QStringLiteral("中文 名.bmp"),
        files::nameFromBytes("\xC4\xE3\xBA\xC3.jpg"),
    };
    expected.sort();
    EXPECT_EQ(listed(folder.path()), expected);
}

TEST(WalkFolder, ReturnsTheFolderWithItsSeparatorAndLeavesItsArgumentAlone)
{
    QTemporaryDir dir;
    touch(files::nameToBytes(dir.path()) + "/one");
    const QString withSlash = dir.path() + QLatin1Char('/');
    const QString written[] = {dir.path(), withSlash}; // "/" added once, never twice
    for (const QString& folder : written) {
        const QString before = folder;
        QStringList bases;
        // walkFolder returns the folder with its separator, and the single file in it is visited
        // with that same base.
        EXPECT_EQ(walkFolder(folder, [&](const QString& base, const QString&) { bases << base; }), withSlash);
        EXPECT_EQ(folder, before);
        EXPECT_EQ(bases, QStringList{withSlash});
    }
}

TEST(WalkFolder, MissingFolderVisitsNothing)
{
    QString folder = QStringLiteral("/no/such/folder/here");
    int visits = 0;
    walkFolder(folder, [&](const QString&, const QString&) { ++visits; });
    EXPECT_EQ(visits, 0);
}

class ChooseFolderTest : public WindowFixture {
protected:
    QLineEdit* box(const char* name) { return window->control<QLineEdit>(QString::fromUtf8(name)); }
    void clickChoose() { window->control<QPushButton>(QStringLiteral("按钮_选择"))->click(); }
};

TEST_F(ChooseFolderTest, CancelShowsTheMessageAndChangesNothing)
{
    MixedFolder folder;
    // The first answer is a real folder and the second is Cancel; the state after the first click
    // is the baseline that the cancelled click must leave intact.
    script->folders = {folder.path(), QString()};
    clickChoose();
    const int rows = window->grid()->rowCount();
    const QString count = box("编辑框_记录数量")->text();
    clickChoose();
    // Index 1 is the title of the second dialog, the one that was cancelled.
    EXPECT_EQ(script->log.folderTitles.value(1), QStringLiteral("选择文件或文件夹"));
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("请选择文件夹路径")});
    // A cancel empties gChosenFolder even though the grid and the path box keep the first folder's
    // contents.
    EXPECT_TRUE(gChosenFolder.isEmpty());
    EXPECT_EQ(window->grid()->rowCount(), rows);
    EXPECT_EQ(box("编辑框_记录数量")->text(), count);
    EXPECT_EQ(box("编辑框_路径")->text(), folder.path());
}

TEST_F(ChooseFolderTest, AFolderFillsNumberedRows)
{
    QTemporaryDir dir;
    for (const char* name : {"b.png", "a.jpg", "c d.txt"})
        touch(files::nameToBytes(dir.path()) + '/' + name);
    script->folders = {dir.path()};
    clickChoose();

    VerificationGrid* grid = window->grid();
    // Three files give four rows, because row 0 is the header.
    ASSERT_EQ(grid->rowCount(), 4);
    QStringList names;
    // Each row has its number in column 0, and in column 1 the full path built from the folder, a
    // '/' and the name in column 2; columns 3 to 7 are empty.
    for (int r = 1; r < 4; ++r) {
        EXPECT_EQ(grid->cellText(r, 0), QString::number(r));
        EXPECT_EQ(grid->cellText(r, 1), dir.path() + QLatin1Char('/') + grid->cellText(r, 2));
        for (int c = 3; c < 8; ++c)
            EXPECT_TRUE(grid->cellText(r, c).isEmpty());
        names << grid->cellText(r, 2);
    }
    // The names are sorted here because only the contents matter; the order is checked in
    // BothPagesListAFolderInNameOrder.
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png"), QStringLiteral("c d.txt")}));
    EXPECT_EQ(box("编辑框_记录数量")->text(), QStringLiteral("3"));
    EXPECT_EQ(box("编辑框_路径")->text(), dir.path());
    // The chosen folder is kept with a trailing '/', while the path box shows it as it was given.
    EXPECT_EQ(gChosenFolder, dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(script->log.messages.isEmpty());
    EXPECT_EQ(grid->pendingRowCount(), 3);
}

TEST_F(ChooseFolderTest, ASecondChoiceRebuildsTheGridFromScratch)
{
    QTemporaryDir dir;
    touch(files::nameToBytes(dir.path()) + "/one.jpg");
    touch(files::nameToBytes(dir.path()) + "/two.jpg");
    script->folders = {dir.path(), dir.path()};
    clickChoose();
    VerificationGrid* grid = window->grid();
    // A status, a note and a colour are set on row 1; the second choice of the same folder must
    // wipe all of them, while the header text in row 0 stays.
    grid->setCellText(1, 3, QStringLiteral("已完成"));
    grid->setCellText(1, 6, QStringLiteral("分辨率过高"));
    grid->setCellColour(1, 6, 1, 6, 0x0000FF);
    clickChoose();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_TRUE(grid->cellText(1, 3).isEmpty());
    EXPECT_TRUE(grid->cellText(1, 6).isEmpty());
    EXPECT_FALSE(grid->cellColour(1, 6).isValid());
    EXPECT_EQ(grid->cellText(0, 3), QStringLiteral("状态"));
    EXPECT_EQ(grid->pendingRowCount(), 2);
}

TEST_F(ChooseFolderTest, AnUnreadableFolderLeavesTheTitlesAloneWithoutAMessage)
{
    QTemporaryDir dir;
    touch(files::nameToBytes(dir.path()) + "/one.jpg");
    // The folder is denied with and without its separator, so the listing is refused whichever
    // spelling is used; the count box is preset to 7 to show that it is not reset.
    files::faults::deny(dir.path() + QLatin1Char('/'));
    files::faults::deny(dir.path());
    script->folders = {dir.path()};
    box("编辑框_记录数量")->setText(QStringLiteral("7"));
    clickChoose();
    files::faults::clear();
    EXPECT_EQ(window->grid()->rowCount(), 1);
    EXPECT_TRUE(script->log.messages.isEmpty());
    EXPECT_EQ(box("编辑框_记录数量")->text(), QStringLiteral("7"));
}

// Both pages list a folder by name, letters of either case alike and then by their bytes,
// whatever order the file system keeps: the names are made in a shuffled order here.
TEST_F(ChooseFolderTest, BothPagesListAFolderInNameOrder)
{
    QTemporaryDir dir;
    const QByteArray made[] = {
        "b.jpg", "A.jpg", "_c.jpg", "\xe6\xb5\x8b\xe8\xaf\x95.jpg" /* 测试.jpg in UTF-8 */, "a2.jpg", "C.JPG",
        "10.jpg", "\xd5\xd5\xc6\xac.jpg" /* 照片.jpg in GBK */, "9.jpg", "a.jpg",
    };
    for (const QByteArray& name : made)
        touch(files::nameToBytes(dir.path()) + '/' + name);
    // Worked order: digits compare by bytes, so "10.jpg" comes before "9.jpg"; "A.jpg" and "a.jpg"
    // tie when case is ignored, and their bytes put the capital first; "a.jpg" comes before
    // "a2.jpg" because '.' is below '2'; the GBK name's first byte is below the UTF-8 name's, so
    // it comes first.
    const QByteArray expected[] = {
        "10.jpg", "9.jpg", "A.jpg", "a.jpg", "a2.jpg", "b.jpg", "C.JPG",
        "_c.jpg", // "_" follows the letters, as it does among capitals
        "\xd5\xd5\xc6\xac.jpg", "\xe6\xb5\x8b\xe8\xaf\x95.jpg",
    };
    QList<QByteArray> inOrder(std::begin(expected), std::end(expected));

    // Two answers: one for the verification page's choose button and one for the crop page's.
    script->folders = {dir.path(), dir.path()};
    clickChoose();
    QList<QByteArray> grid;
    for (int r = 1; r < window->grid()->rowCount(); ++r)
        grid << files::nameToBytes(window->grid()->cellText(r, 2));
    EXPECT_EQ(grid, inOrder) << "the grid";

    window->control<QPushButton>(QStringLiteral("按钮_选择图片路径"))->click();
    const CropListModel& list = window->cropPage()->listModel();
    QList<QByteArray> listed;
    for (int p = 0; p < list.count(); ++p)
        listed << files::nameToBytes(list.text(p, cropcol::Name));
    EXPECT_EQ(listed, inOrder) << "the crop list";
    // Emptied here because QTemporaryDir leaves the GBK name behind.
    emptyFolder(dir.path());
}
