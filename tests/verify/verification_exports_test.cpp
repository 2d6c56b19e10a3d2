// The grid's pop-up menu and the failure list, after a run over sound and damaged files.
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAbstractButton>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/decoder_chatter.h"
#include "files/files.h"
#include "files/text_bytes.h"
#include "picture_fixtures.h"
#include "verify/verification_exports.h"
#include "verify/verification_grid.h"
#include "scratch_folder.h"
#include "window_fixture.h"

namespace {
// The menu item text that exportFailures queues as the scripted choice, so the pop-up menu's
// answer picks the failure-list export by this exact label.
const QString failureMenu = QStringLiteral("导出失败名单");
}

// Points HOME at a fresh temporary folder for each test, so the failure list and the desktop
// folder it goes into live under `home`. Each test's window is shown before it starts.
class VerificationExportsTest : public WindowFixture {
protected:
    // Temporary HOME; its Desktop folder is not created here, so the export code finds it missing
    // at the start.
    QTemporaryDir home;
    QTemporaryDir pictures;
    // HOME as it was before SetUp, put back in TearDown so later tests in the process see the real
    // value.
    QByteArray savedHome;

    void SetUp() override
    {
        // The desktop is HOME/Desktop here; it does not exist yet.
        savedHome = qgetenv("HOME");
        // Both variables are set before WindowFixture::SetUp builds the window, so anything the
        // window reads at construction already sees the temporary folders.
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        WindowFixture::SetUp();
        window->show();
    }
    void TearDown() override
    {
        // The window is torn down first, while HOME still points at the temporary folder, and only
        // then is HOME restored.
        WindowFixture::TearDown();
        qputenv("HOME", savedHome);
        emptyFolder(pictures.path());
    }

    // The doubled slash is kept on purpose: the success message is compared character for
    // character against this string, so it must match the path text the export builds.
    QString listPath() const { return home.path() + QStringLiteral("/Desktop//错误名单.txt"); }
    // Queues `folder` as the scripted folder-dialog answer, then clicks the choose button; the
    // grid is filled from that folder before the click returns.
    void choose(const QString& folder)
    {
        script->folders.push_back(folder);
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    }
    void verify() { window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click(); }
    void rightClickGrid()
    {
        // (20, 10) lies inside the viewport's first visible row. The grid turns a right press into
        // rightButtonPressed, which opens the pop-up menu.
        QTest::mousePress(window->grid()->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    }
    // Queues the failure-list choice, opens the menu, then reads back at most 1 << 20 = 1048576
    // bytes of the list. `bytes` starts empty, so a test that writes no file compares against an
    // empty array.
    QByteArray exportFailures()
    {
        script->menuChoices.push_back(failureMenu);
        rightClickGrid();
        QByteArray bytes;
        files::readWhole(listPath(), bytes, 1 << 20);
        return bytes;
    }
};

// With only the title row, the menu still opens, but every item is disabled. The queued choice is
// then never taken, so no message appears and no file is written.
TEST_F(VerificationExportsTest, MenuItemsAreDisabledWithoutRows)
{
    script->menuChoices.push_back(failureMenu);
    rightClickGrid();
    // Exactly one menu was shown, and it was the one titled "参数".
    ASSERT_EQ(script->log.menusShown, QStringList{QStringLiteral("参数")});
    // value(0) yields an empty list if nothing was recorded, so this holds both when no enabled
    // items were logged and when the first menu had none.
    EXPECT_TRUE(script->log.enabledItemsShown.value(0).isEmpty());
    EXPECT_TRUE(script->log.messages.isEmpty()); // a disabled item cannot be chosen
    EXPECT_FALSE(QFile::exists(listPath()));
}

TEST_F(VerificationExportsTest, RunOverSoundAndDamagedFilesListsEveryFailure)
{
    std::map<QString, PictureVerdict> verdicts;
    for (const PictureFixture& f : pictureFixtures()) {
        ASSERT_TRUE(files::writeWhole(pictures.path() + QLatin1Char('/') + f.name, f.bytes));
        verdicts[f.name] = f.verdict;
    }
    choose(pictures.path());
    // With the resolution limit off, a sound picture reads "图片正常" whatever its size, so only the
    // fixture verdict decides each row.
    window->findChild<QCheckBox*>(QStringLiteral("选择框_现在分辨率"))->setChecked(false);
    verify();

    VerificationGrid* grid = window->grid();
    QStringList expectedLines;
    int failures = 0;
    // Row 0 is the title row. Columns used: 1 is the full path, 2 the file name, 5 the result, 6
    // the reason.
    for (int r = 1; r < grid->rowCount(); ++r) {
        const QString name = grid->cellText(r, 2);
        SCOPED_TRACE(name.toStdString());
        const PictureVerdict verdict = verdicts.at(name);
        const QString reason = verdict == PictureVerdict::Picture ? QStringLiteral("图片正常")
            : verdict == PictureVerdict::Damaged                  ? QStringLiteral("图片已损坏")
                                                                  : QStringLiteral("非图片文件，或者图片不存在");
        EXPECT_EQ(grid->cellText(r, 6), reason);
        EXPECT_EQ(grid->cellText(r, 5), verdict == PictureVerdict::Picture ? QStringLiteral("成功") : QStringLiteral("失败"));
        EXPECT_EQ(grid->cellColour(r, 6), verdict == PictureVerdict::Picture ? QColor() : QColor(255, 0, 0));
        if (verdict != PictureVerdict::Picture) {
            ++failures;
            // One list line per failed row, in grid order, for example "/tmp/x/a.txt
            // >非图片文件，或者图片不存在".
            expectedLines << grid->cellText(r, 1) + QStringLiteral(" >") + reason;
        }
    }
    ASSERT_GT(failures, 0);
    // Successes are all data rows minus failures. For example, 10 grid rows including the titles
    // with 3 failures gives "成功：6 失败：3".
    EXPECT_EQ(window->findChild<QLabel*>(QStringLiteral("标签_验证结果"))->text(),
              QStringLiteral("验证结果：成功：%1 失败：%2").arg(grid->rowCount() - 1 - failures).arg(failures));

    const QByteArray list = exportFailures();
    // Every line, the last included, ends in CRLF, and the whole text is encoded as GB18030 rather
    // than UTF-8.
    EXPECT_EQ(list, toGb18030(expectedLines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("文件路径为：") + listPath()});
}

// A first export writes a.txt's failure line. After the file is removed and the results cleared,
// the row is unverified, so a second export writes an empty file over the first instead of leaving
// the old one in place.
TEST_F(VerificationExportsTest, NoFailuresWriteAnEmptyFileAndASecondExportOverwrites)
{
    ASSERT_TRUE(files::writeWhole(pictures.path() + QStringLiteral("/a.txt"), "text"));
    choose(pictures.path());
    verify();
    EXPECT_FALSE(exportFailures().isEmpty());
    files::removeFile(pictures.path() + QStringLiteral("/a.txt"));
    // Clearing empties the status, result and reason cells; rows in that state are left out of the
    // list.
    window->findChild<QPushButton*>(QStringLiteral("按钮_清除验证"))->click();
    EXPECT_TRUE(exportFailures().isEmpty()); // not yet verified: left out
    EXPECT_TRUE(QFile::exists(listPath()));
    // One path message per export.
    EXPECT_EQ(script->log.messages.size(), 2);
}

TEST_F(VerificationExportsTest, AListThatCannotBeWrittenSaysSoOnce)
{
    ASSERT_TRUE(files::writeWhole(pictures.path() + QStringLiteral("/a.txt"), "text"));
    choose(pictures.path());
    verify();
    // Writing to exactly this path is made to fail. The faults are cleared straight after the
    // export so that reading the file and later tests are not affected.
    files::faults::deny(listPath());
    exportFailures();
    files::faults::clear();
    EXPECT_FALSE(QFile::exists(listPath()));
    // A failed write shows a single failure message naming the path, and no success message
    // follows it.
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("文件写入失败：") + listPath()});
}

TEST_F(VerificationExportsTest, NamesThatAreNotUtf8GoOutAsTheirOwnBytes)
{
    const QByteArray raw = files::nameToBytes(pictures.path()) + "/\xC4\xE3\xBA\xC3.txt"; // GBK "你好"
    // The file is created from raw bytes through nameFromBytes, so its on-disk name is exactly
    // those bytes, not a UTF-8 re-encoding.
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(raw), "not a picture"));
    choose(pictures.path());
    verify();
    const QByteArray list = exportFailures();
    // The list must begin with the folder path as GB18030 followed by the name's own bytes
    // unchanged. On failure, the list is printed in hex so the exact bytes can be compared.
    EXPECT_TRUE(list.startsWith(toGb18030(pictures.path()) + "/\xC4\xE3\xBA\xC3.txt >")) << list.toHex().constData();
    EXPECT_TRUE(list.endsWith("\r\n"));
}

TEST_F(VerificationExportsTest, AGbkFolderChosenThroughTheDialogIsListedReadablyAndExportedAsItsBytes)
{
    const QByteArray folder = files::nameToBytes(pictures.path()) + "/\xb2\xe2\xca\xd4"; // GBK 测试
    // A POSIX mkdir on the raw byte path creates the folder under exactly those bytes, with no
    // text conversion in between.
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const QByteArray name("\xb3\xac\xb4\xf3\xcd\xbc.png"); // GBK 超大图.png
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(folder + "/" + name), "not a picture"));
    // The folder dialog hands the name back with its real bytes.
    choose(files::nameFromBytes(folder));
    VerificationGrid* grid = window->grid();
    // Choosing alone fills the grid: the title row plus the one file.
    ASSERT_EQ(grid->rowCount(), 2);
    EXPECT_EQ(files::nameToBytes(grid->cellText(1, 1)), folder + "/" + name);
    // The model has no title row, so model row 0 is grid row 1; its display text is the decoded
    // name even though the path cell keeps the raw bytes.
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2), Qt::DisplayRole).toString(), QString::fromUtf8("超大图.png"));
    EXPECT_TRUE(window->findChild<QLineEdit*>(QStringLiteral("编辑框_路径"))->text().endsWith(QString::fromUtf8("/测试")));

    verify();
    EXPECT_EQ(grid->cellText(1, 6), QStringLiteral("非图片文件，或者图片不存在"));
    const QByteArray list = exportFailures();
    // Expected bytes: the temporary path in GB18030, then the folder's and file's raw bytes
    // unchanged, then the reason encoded as GB18030 with its CRLF.
    EXPECT_EQ(list, toGb18030(pictures.path()) + "/\xb2\xe2\xca\xd4/" + name + toGb18030(QStringLiteral(" >非图片文件，或者图片不存在\r\n")))
        << list.toHex().constData();
}

TEST_F(VerificationExportsTest, ClosingTheWindowDuringAnExportWritesNothingAndSaysNothing)
{
    ASSERT_TRUE(files::writeWhole(pictures.path() + QStringLiteral("/a.txt"), "text"));
    choose(pictures.path());
    verify();
    // The zero-delay timer fires on the first event-loop pass after it is set. The assertions rely
    // on that pass falling inside the export, so the window closes mid-export.
    QTimer::singleShot(0, window.get(), [this] { window->close(); });
    exportFailures();
    EXPECT_FALSE(QFile::exists(listPath()));
    EXPECT_TRUE(script->log.messages.isEmpty());
}

TEST_F(VerificationExportsTest, WithoutADesktopTheListGoesToTheHomeFolder)
{
    // A file where the desktop folder should be: it cannot be made.
    ASSERT_TRUE(files::writeWhole(home.path() + QStringLiteral("/Desktop"), "in the way"));
    // When the desktop folder cannot be made, desktopFolder falls back to the home folder with one
    // trailing slash.
    EXPECT_EQ(desktopFolder(), home.path() + QLatin1Char('/'));
}

TEST_F(VerificationExportsTest, TheToolkitsOwnButtonsSpeakChinese)
{
    // These expectations need a Chinese translation of the toolkit's standard buttons to be loaded
    // in the test process.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), QStringLiteral("x"), QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

namespace {
// Every message text the installed handler receives, in order. It is at namespace scope because a
// plain function handler cannot capture.
QStringList heard;
void hear(QtMsgType, const QMessageLogContext&, const QString& message)
{
    heard << message;
}
} // namespace

TEST(DecoderChatter, StaysOutOfTheOutputWhileEverythingElseGetsThrough)
{
    // qInstallMessageHandler returns the previous handler. It is restored before the assertion, so
    // a failure report goes through the normal output.
    const QtMessageHandler before = qInstallMessageHandler(hear);
    quietDecoderChatter();
    // A category named like the toolkit's image-IO category, so the line looks like decoder output
    // to the quieting filter.
    QLoggingCategory imageIo("qt.gui.imageio");
    qCInfo(imageIo, "libpng warning: iCCP: known incorrect sRGB profile");
    qWarning("the program's own warning");
    qInstallMessageHandler(before);
    EXPECT_EQ(heard, QStringList{QStringLiteral("the program's own warning")});
}

TEST(TextBytes, Gb18030KeepsGbkBytesAndEscapedBytes)
{
    EXPECT_EQ(toGb18030(QStringLiteral("你好 a")), QByteArray("\xC4\xE3\xBA\xC3 a"));
    // Bytes that nameFromBytes could not read as UTF-8 come back from toGb18030 as the same bytes,
    // not replacement characters.
    EXPECT_EQ(toGb18030(files::nameFromBytes("\xFF\xFEx")), QByteArray("\xFF\xFEx"));
    // Beyond GBK: four-byte GB18030 sequences rather than question marks.
    EXPECT_EQ(toGb18030(QString::fromUtf8("\xF0\x9F\x98\x80")).size(), 4);
}

TEST(DecoderChatter, TheWindowsStandardErrorDropsDecoderLinesOnly)
{
    QTemporaryDir dir;
    const QByteArray caught = files::nameToBytes(dir.path()) + "/stderr.txt";
    // The redirect and the filter run in a forked child, so the test process's own standard error
    // is left untouched.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The file replaces descriptor 2 before the filter is installed, so the filter's
        // pass-through output lands in the file.
        const int file = ::open(caught.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(file, STDERR_FILENO);
        filterDecoderLinesFromStandardError();
        // Two workers' libpng messages, each written as its text and then its line end.
        const char lines[] = "libpng error: IDAT: CRC errorlibpng error: IDAT: CRC error\n\nthe program's own line\n"
                             "TIFFReadDirectory: bad\n";
        (void)!::write(STDERR_FILENO, lines, sizeof lines - 1);
        ::close(STDERR_FILENO); // the filter sees the end and passes the rest on
        // Waits up to 2000 polls of 1 ms, about 2 s, for the filter thread to write something
        // before the child exits.
        for (int i = 0; i < 2000; ++i) {
            struct stat st;
            if (::stat(caught.constData(), &st) == 0 && st.st_size > 0)
                break;
            ::usleep(1000); // a poll with a deadline: the filter runs on a thread of its own
        }
        ::_exit(0);
    }
    int status = 0;
    // The parent reads the file only after the child has exited, so the filter's output is
    // complete by then.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    QByteArray out;
    // At most 4096 bytes are read, ample for the few short lines written.
    ASSERT_TRUE(files::readWhole(files::nameFromBytes(caught), out, 4096));
    // Only the program's own line survives. The two line ends after the joined libpng text belong
    // to those two messages and go with them, and the TIFF line is dropped too.
    EXPECT_EQ(out, QByteArray("the program's own line\n"));
}
