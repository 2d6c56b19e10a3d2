// The command line: its usage, its formats, names that are not UTF-8, and the same outcome
// for every entry as the window's grid.
#include <QtEndian>
#include <QCheckBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "app/crop_command.h"
#include "command_line_run.h"
#include "files/files.h"
#include "verify/verification_grid.h"
#include "picture_fixtures.h"
#include "qt_print.h"
#include "scratch_folder.h"
#include "window_fixture.h"
#include "zip_fixtures.h"

// Each case pairs an argument list with the exit status it must give: 0 for help and version, 2
// for every usage error or missing input, and each status-2 run must put a line starting
// "batchpic: " on standard error.
TEST(CommandLine, UsageErrorsAndQuestionsAnswerAsAUserExpects)
{
    // The usage errors cover a limit in the wrong form ("5x5" where the accepted form is
    // "1000*1000"), zero threads, an unknown format or option, an option before the folder,
    // --files-from without its list, a folder together with --files-from, --null without a list, a
    // list or folder that does not exist, and an unknown command.
    const std::pair<std::vector<QByteArray>, int> cases[] = {
        {{"--help"}, 0},
        {{"verify", "--help"}, 0},
        {{"--version"}, 0},
        {{"verify"}, 2},
        {{"verify", "/tmp", "--limit", "5x5"}, 2},
        {{"verify", "/tmp", "--threads", "0"}, 2},
        {{"verify", "/tmp", "--format", "xml"}, 2},
        {{"verify", "/tmp", "--frobnicate"}, 2},
        {{"verify", "-x", "/tmp"}, 2},
        {{"verify", "--files-from"}, 2},
        {{"verify", "/tmp", "--files-from", "list"}, 2},
        {{"verify", "/tmp", "--null"}, 2},
        {{"verify", "--files-from", "/no/such/list"}, 2},
        {{"verify", "/no/such/folder"}, 2},
        {{"frobnicate"}, 2},
    };
    for (const auto& [args, status] : cases) {
        // The last argument labels a failing case; it does not always single one out (two cases
        // end in --help), so the status helps tell them apart.
        SCOPED_TRACE(args.back().constData());
        const CommandLineRun run = runCommandLineWith(args);
        EXPECT_EQ(run.status, status);
        // Only the failing cases are held to the "batchpic: " prefix; help and version output go
        // to standard output.
        if (status == 2)
            EXPECT_TRUE(run.err.startsWith("batchpic: ")) << run.err.constData();
    }
    EXPECT_TRUE(runCommandLineWith({"--help"}).out.contains("batchpic verify FOLDER"));
    EXPECT_TRUE(runCommandLineWith({"verify", "--help"}).out.contains("batchpic verify FOLDER"));
    // The unknown option is named back exactly as given, followed by a newline.
    EXPECT_TRUE(runCommandLineWith({"verify", "/tmp", "--frobnicate"}).err.startsWith("batchpic: unknown option --frobnicate\n"));
    EXPECT_TRUE(runCommandLineWith({"--version"}).out.startsWith("batchpic "));
}

// Runs the command line beside a live window, so one folder can be judged by both and the results
// compared.
class CommandLineTest : public WindowFixture {
protected:
    QTemporaryDir dir;
    void TearDown() override
    {
        // The window fixture is torn down before the scratch folder's entries are removed.
        WindowFixture::TearDown();
        emptyFolder(dir.path());
    }
    void write(const QByteArray& name, const QByteArray& bytes)
    {
        // The name is joined as raw bytes and turned back into a file name, so a name that is not
        // UTF-8, such as the GBK one, keeps its own bytes on disk.
        ASSERT_TRUE(files::writeWhole(files::nameFromBytes(files::nameToBytes(dir.path()) + '/' + name), bytes));
    }
    // Writes five entries. Two are sound JPEGs, one 300 wide and one 700 wide; the wider one fails
    // the default limit but passes --no-limit. The others are a text file, a truncated JPEG and a
    // small JPEG with a GBK name.
    void fill()
    {
        write("fits.jpg", flatJpeg(300, 200));
        write("wide.jpg", flatJpeg(700, 200));
        write("notes.txt", "text");
        const QByteArray cut = flatJpeg(400, 300);
        // Keeping only the first half of a 400*300 JPEG leaves a file that still starts like a
        // JPEG but lacks its data, so it is judged damaged rather than not a picture.
        write("cut.jpg", cut.left(cut.size() / 2));
        write("\xb3\xac\xb4\xf3\xcd\xbc.jpg", flatJpeg(40, 40)); // GBK 超大图.jpg
    }
};

TEST_F(CommandLineTest, EveryEntryGetsTheOutcomeTheGridGivesIt)
{
    fill();
    // The folder is queued before the choose button is clicked, so the click that follows gets
    // this folder.
    script->folders.push_back(dir.path());
    window->findChild<QPushButton*>(QStringLiteral("按钮_选择"))->click();
    window->findChild<QPushButton*>(QStringLiteral("按钮_验证图片"))->click();
    VerificationGrid* grid = window->grid();
    std::map<QByteArray, QByteArray> fromGrid;
    // Row 0 is skipped. Column 1 gives the path, and columns 4, 5 and 6 are joined with tabs so
    // they match what follows the path on a command-line text line. Keys are raw bytes so the GBK
    // name matches on both sides.
    for (int r = 1; r < grid->rowCount(); ++r)
        fromGrid[files::nameToBytes(grid->cellText(r, 1))] = (grid->cellText(r, 4) + '\t' + grid->cellText(r, 5) + '\t' + grid->cellText(r, 6)).toUtf8();
    // One row for each of the five files that fill() wrote.
    ASSERT_EQ(fromGrid.size(), 5u);

    const CommandLineRun run = runCommandLineWith({"verify", files::nameToBytes(dir.path())});
    EXPECT_EQ(run.status, 1) << "some entries failed";
    QList<QByteArray> lines = run.out.split('\n');
    // Six lines, each ending in a newline, split into seven pieces, and the last piece is empty.
    ASSERT_EQ(lines.size(), 7); // five entries, the summary, the final newline
    // With the default limit only fits.jpg and the GBK picture succeed; wide.jpg, notes.txt and
    // cut.jpg fail.
    EXPECT_EQ(lines[5], QStringLiteral("成功：2 失败：3").toUtf8());
    std::map<QByteArray, QByteArray> fromCommandLine;
    for (int i = 0; i < 5; ++i) {
        // A path cannot hold an unescaped tab, so the first tab separates the path from the rest
        // of the line.
        const qsizetype tab = lines[i].indexOf('\t');
        fromCommandLine[lines[i].left(tab)] = lines[i].mid(tab + 1);
    }
    EXPECT_EQ(fromCommandLine, fromGrid);
}

TEST_F(CommandLineTest, CsvAndJsonCarryTheSameWithNamesKeptOrEscaped)
{
    fill();
    const QByteArray gbk = files::nameToBytes(dir.path()) + "/\xb3\xac\xb4\xf3\xcd\xbc.jpg";
    // With --no-limit wide.jpg passes too, which gives 3 succeeded and 2 failed. A CSV report puts
    // its summary on standard error, not in the CSV.
    const CommandLineRun csv = runCommandLineWith({"verify", files::nameToBytes(dir.path()), "--format", "csv", "--no-limit"});
    EXPECT_TRUE(csv.out.startsWith("path,resolution,result,reason\r\n"));
    // The GBK path appears in the CSV as its raw bytes inside quotes, not re-encoded.
    EXPECT_TRUE(csv.out.contains("\"" + gbk + "\",\"40*40\",\"" + QStringLiteral("成功").toUtf8() + "\""));
    EXPECT_EQ(csv.err, QStringLiteral("成功：3 失败：2\n").toUtf8());

    // An explicit limit and three worker threads change nothing about the outcome: notes.txt and
    // cut.jpg still fail, so the status is 1.
    const CommandLineRun json = runCommandLineWith({"verify", files::nameToBytes(dir.path()), "--format", "json", "--limit", "1000*1000", "--threads", "3"});
    EXPECT_EQ(json.status, 1);
    // JSON output is one object per line: five entries and then the summary.
    QList<QByteArray> lines = json.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6);
    bool sawGbk = false;
    for (int i = 0; i < 5; ++i) {
        QJsonParseError error;
        const QJsonObject entry = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].constData();
        // The JSON path is a string, so it is turned back into bytes before it is compared with
        // the GBK name's own bytes.
        if (files::nameToBytes(entry.value("path").toString()) == gbk)
            sawGbk = true;
    }
    EXPECT_TRUE(sawGbk) << "the \\udcXX escapes give the name's own bytes back";
    const QJsonObject summary = QJsonDocument::fromJson(lines[5]).object();
    EXPECT_EQ(summary.value("succeeded").toInt(), 3);
    EXPECT_EQ(summary.value("failed").toInt(), 2);
}

// A report that cannot be written is status 2 with the reason, never 0 with nothing: a
// report of one line fails only at the final flush, a long one on the way.
// A folder tree as an archive holds it: pictures sound, damaged and too large, text, a
// hidden folder, a link back to the top that must not be followed.
void writeTree(const QString& top)
{
    // The folders and files are created by raw bytes through POSIX calls, so the GBK name under
    // /other is written exactly as given.
    const QByteArray root = files::nameToBytes(top);
    for (const char* folder : {"/sub", "/sub/deeper", "/.hidden", "/other"})
        ASSERT_EQ(::mkdir((root + folder).constData(), 0755), 0);
    const QByteArray cut = flatJpeg(400, 300);
    // The tree holds seven files: a sound picture, one too wide, text, a truncated JPEG, one
    // inside a hidden folder, and two under /other.
    const std::pair<const char*, QByteArray> entries[] = {
        {"/a.jpg", flatJpeg(300, 200)},         {"/sub/b.jpg", flatJpeg(700, 200)},   {"/sub/deeper/c.txt", "text"},
        {"/sub/deeper/d.jpg", cut.left(cut.size() / 2)}, {"/.hidden/e.jpg", flatJpeg(40, 40)}, {"/other/f.jpg", flatJpeg(50, 60)},
        {"/other/\xb3\xac.jpg", flatJpeg(20, 20)},
    };
    for (const auto& [name, bytes] : entries)
        ASSERT_TRUE(files::writeWhole(files::nameFromBytes(root + name), bytes));
    // sub/loop points back at the top, which makes a cycle for any walk that follows links.
    ASSERT_EQ(::symlink(root.constData(), (root + "/sub/loop").constData()), 0);
}

// The text lines of a run, the summary left out, each split at its first tab.
std::vector<std::pair<QByteArray, QByteArray>> entryLines(const QByteArray& out)
{
    // Only lines that hold a tab are kept; the summary line has none, so it drops out.
    std::vector<std::pair<QByteArray, QByteArray>> lines;
    for (const QByteArray& line : out.split('\n'))
        if (line.contains('\t'))
            lines.emplace_back(line.left(line.indexOf('\t')), line.mid(line.indexOf('\t') + 1));
    return lines;
}

TEST(CommandLineTree, RecursiveWalksEverySubFolderDepthFirstAndGoesOnPastAnUnreadableOne)
{
    QTemporaryDir dir;
    writeTree(dir.path());
    const QByteArray top = files::nameToBytes(dir.path());
    // While denied, /other is reported as one failed entry carrying EACCES's message, and none of
    // its files appear; clear() lifts the denial before cleanup.
    files::faults::deny(dir.path() + QStringLiteral("/other"));
    const CommandLineRun run = runCommandLineWith({"verify", top, "--recursive"});
    // A second run over the same tree checks that the walk order is stable.
    const CommandLineRun again = runCommandLineWith({"verify", top, "--recursive"});
    files::faults::clear();
    // The tree is removed before any check, so an ASSERT below that returns early cannot leave it
    // behind.
    emptyFolder(dir.path());

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, again.out) << "the same tree walks in the same order";
    const auto lines = entryLines(run.out);
    std::map<QByteArray, QByteArray> reasons;
    // The reason is the last field, after the last tab.
    for (const auto& [path, rest] : lines)
        reasons[path] = rest.mid(rest.lastIndexOf('\t') + 1);
    // The hidden folder is walked, /other is one failed line and its two files are absent, and the
    // loop adds nothing.
    const std::map<QByteArray, QByteArray> expected = {
        {top + "/a.jpg", QStringLiteral("分辨率正常").toUtf8()},
        {top + "/sub/b.jpg", QStringLiteral("分辨率过高").toUtf8()},
        {top + "/sub/deeper/c.txt", QStringLiteral("非图片文件，或者图片不存在").toUtf8()},
        {top + "/sub/deeper/d.jpg", QStringLiteral("图片已损坏").toUtf8()},
        {top + "/.hidden/e.jpg", QStringLiteral("分辨率正常").toUtf8()},
        {top + "/other", QStringLiteral("文件夹无法读取：").toUtf8() + std::strerror(EACCES)},
    };
    EXPECT_EQ(reasons, expected) << "sub/loop leads back to the top and is passed over like a folder";
    // Equal counts rule out a path listed twice, as following sub/loop would cause.
    EXPECT_EQ(lines.size(), expected.size());
    // a.jpg and .hidden/e.jpg succeed; b.jpg, c.txt, d.jpg and /other fail.
    EXPECT_TRUE(run.out.endsWith(QStringLiteral("成功：2 失败：4\n").toUtf8()));
    // Depth first: the entries under one folder come together.
    for (const QByteArray folder : {top + "/sub/", top + "/sub/deeper/"}) {
        std::vector<size_t> at;
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first.startsWith(folder))
                at.push_back(i);
        ASSERT_FALSE(at.empty());
        // The indices are contiguous exactly when last minus first plus one equals their count:
        // for example 1, 2, 3 gives 3 - 1 + 1 = 3.
        EXPECT_EQ(at.back() - at.front() + 1, at.size()) << folder.constData();
    }
}

// Exactly the listed paths in the listed order, whatever bytes they hold: a GBK name, a
// relative one, one missing, one twice, and with --null a name with a line break in it;
// from a file and from standard input.
TEST(CommandLineTree, FilesFromChecksExactlyTheListedPathsInOrder)
{
    QTemporaryDir dir;
    writeTree(dir.path());
    const QByteArray top = files::nameToBytes(dir.path());
    // A name with a line break can be listed only with --null, so it is added only in that mode.
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(top + "/line\nbreak.jpg"), flatJpeg(10, 10)));
    // The list holds a GBK name, a relative path resolved against the working directory set below,
    // a missing file, and a.jpg twice; a duplicate must be checked twice.
    const std::vector<QByteArray> listed = {top + "/other/\xb3\xac.jpg", "sub/b.jpg", top + "/missing.jpg", top + "/a.jpg",
                                            top + "/a.jpg"};
    for (const bool null : {false, true}) {
        for (const bool fromStandardInput : {false, true}) {
            SCOPED_TRACE(std::string(null ? "--null" : "lines") + (fromStandardInput ? ", standard input" : ", a file"));
            std::vector<QByteArray> paths = listed;
            if (null)
                paths.push_back(top + "/line\nbreak.jpg");
            QByteArray list;
            // Every path, the last one included, ends with the separator.
            for (const QByteArray& path : paths)
                list += path + (null ? '\0' : '\n');
            ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/list"), list));
            // In the standard-input case the list is passed as "-", and the file written just
            // above goes unused.
            QStringList args = {QStringLiteral("verify"), QStringLiteral("--files-from"),
                                fromStandardInput ? QStringLiteral("-") : dir.path() + QStringLiteral("/list"),
                                QStringLiteral("--format"), QStringLiteral("json")};
            if (null)
                args << QStringLiteral("--null");
            QProcess program;
            program.setWorkingDirectory(dir.path());
            program.start(QStringLiteral(BATCHPIC_EXE), args);
            if (fromStandardInput)
                program.write(list);
            // Closing the write channel in both cases gives the program end of input on standard
            // input.
            program.closeWriteChannel();
            ASSERT_TRUE(program.waitForFinished(60000));
            EXPECT_EQ(program.exitCode(), 1) << program.readAllStandardError().constData();
            QList<QByteArray> lines = program.readAllStandardOutput().trimmed().split('\n');
            // One JSON line for each listed path, duplicates included, and then the summary.
            ASSERT_EQ(lines.size(), qsizetype(paths.size() + 1));
            for (size_t i = 0; i < paths.size(); ++i)
                EXPECT_EQ(files::nameToBytes(QJsonDocument::fromJson(lines[qsizetype(i)]).object().value("path").toString()), paths[i]);
            const QJsonObject summary = QJsonDocument::fromJson(lines.back()).object();
            EXPECT_EQ(summary.value("failed").toInt(), 2) << "sub/b.jpg is too large, missing.jpg is no picture";
        }
    }
    emptyFolder(dir.path());
}

// An archive shared among jobs with GNU parallel, as the help shows it, comes to the same
// lines as one whole run, and the shards' summaries add up to its summary.
TEST(CommandLineTree, ShardsRunThroughGnuParallelAddUpToOneWholeRun)
{
    ASSERT_EQ(::access("/usr/bin/parallel", X_OK), 0) << "GNU parallel comes with the build's packages";
    QTemporaryDir dir;
    const QString top = dir.path() + QStringLiteral("/archive");
    ASSERT_TRUE(QDir().mkpath(top));
    writeTree(top);
    // Forty more pictures, 100 high and from 100 to 880 wide in steps of 20, so each job gets
    // several entries.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(files::writeWhole(top + QStringLiteral("/sub/p%1.jpg").arg(i), flatJpeg(100 + 20 * i, 100)));
    ::unlink(files::nameToBytes(top + QStringLiteral("/sub/loop")).constData()); // find lists links as well

    auto shell = [](const QString& command) {
        QProcess program;
        program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
        program.waitForFinished(120000);
        return program.readAllStandardOutput();
    };
    const QString exe = QStringLiteral(BATCHPIC_EXE);
    // The reference is one recursive JSON run over the whole archive folder.
    const QByteArray whole = shell(exe + QStringLiteral(" verify '%1' --recursive --format json").arg(top));
    // find gives each regular file NUL-terminated. parallel cuts that stream at NUL bytes into
    // jobs of 7 paths, running 3 at once, and each job is a separate program reading its list from
    // standard input with --null.
    const QByteArray shards = shell(QStringLiteral("find '%1' -type f -print0 | parallel --will-cite --pipe --recend '\\0' -N 7 -j 3 "
                                                   "%2 verify --files-from - --null --format json")
                                        .arg(top, exe));
    // Summary lines are summed into the counters. Every other non-empty line is kept as a whole in
    // a multiset, since the jobs' lines arrive in any order.
    auto split = [](const QByteArray& out, int& succeeded, int& failed, int& summaries) {
        std::multiset<QByteArray> entries;
        for (const QByteArray& line : out.split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.contains("summary")) {
                succeeded += object.value("succeeded").toInt();
                failed += object.value("failed").toInt();
                ++summaries;
            } else if (!line.isEmpty()) {
                entries.insert(line);
            }
        }
        return entries;
    };
    int wholeSucceeded = 0, wholeFailed = 0, wholeSummaries = 0;
    int shardSucceeded = 0, shardFailed = 0, shardSummaries = 0;
    const std::multiset<QByteArray> fromWhole = split(whole, wholeSucceeded, wholeFailed, wholeSummaries);
    const std::multiset<QByteArray> fromShards = split(shards, shardSucceeded, shardFailed, shardSummaries);
    // Seven files from writeTree plus 40 added make 47.
    EXPECT_EQ(fromWhole.size(), 47u);
    EXPECT_EQ(fromShards, fromWhole);
    // 47 paths at 7 per job make six full jobs and one of five, so there are seven summaries.
    EXPECT_EQ(shardSummaries, 7) << "47 paths, 7 to a job";
    EXPECT_EQ(shardSucceeded, wholeSucceeded);
    EXPECT_EQ(shardFailed, wholeFailed);
    emptyFolder(dir.path());
}

// Writing to /dev/full fails with ENOSPC. The cases are a one-line text report, a JSON report of
// 300 failed entries, and the help text.
TEST(CommandLineProgram, AReportThatCannotBeWrittenIsStatusTwoWithTheReason)
{
    QTemporaryDir one;
    ASSERT_TRUE(files::writeWhole(one.path() + QStringLiteral("/a.jpg"), flatJpeg(100, 100)));
    QTemporaryDir many;
    // Three hundred entries make a report long enough to fail before the final flush.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(files::writeWhole(many.path() + QStringLiteral("/notes%1.txt").arg(i), "text"));
    const QStringList cases[] = {
        {QStringLiteral("verify"), one.path()},
        {QStringLiteral("verify"), many.path(), QStringLiteral("--format"), QStringLiteral("json")},
        {QStringLiteral("--help")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        QProcess program;
        program.setStandardOutputFile(QStringLiteral("/dev/full"));
        program.start(QStringLiteral(BATCHPIC_EXE), args);
        ASSERT_TRUE(program.waitForFinished(60000));
        // A normal exit with status 2 means the failed write was handled, not a crash from a
        // signal.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 2);
        EXPECT_EQ(program.readAllStandardError(), QByteArray("batchpic: cannot write the report: ") + std::strerror(ENOSPC) + '\n');
    }
}

// Standard error holds the program's own lines only: over every damaged picture of the
// fixtures, and PNGs whose chunks fail their CRC (libpng warns about an ancillary one and
// prints its error about the picture data itself), the CSV run's summary is all it says.
TEST(CommandLineProgram, StandardErrorCarriesNoDecoderChatter)
{
    QTemporaryDir dir;
    for (const PictureFixture& f : pictureFixtures())
        ASSERT_TRUE(files::writeWhole(dir.path() + QLatin1Char('/') + f.name, f.bytes));
    const QByteArray png = encodeWithQt(photoLikeImage(64, 48, 3), "PNG");
    // The PNG signature is 8 bytes, and IHDR is 25: a 4-byte length, a 4-byte type, 13 bytes of
    // data and a 4-byte CRC.
    const qsizetype afterHeader = 8 + 25; // signature and IHDR
    // A small extra chunk whose CRC field does not match its content, spliced in right after IHDR.
    const QByteArray text = QByteArray::fromHex("0000000274455874") + "a\0" + QByteArray::fromHex("00000000"); // CRC wrong
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/text-chunk-bad-crc.png"), png.left(afterHeader) + text + png.mid(afterHeader)));
    QByteArray data = png;
    const qsizetype idat = data.indexOf("IDAT");
    // The chunk length is the four big-endian bytes just before the type "IDAT".
    const quint32 length = qFromBigEndian<quint32>(data.constData() + idat - 4);
    // idat + 4 + length is the first CRC byte after the first IDAT's data. For example, with
    // IDAT's type at offset 37 and 300 bytes of data, byte 341 is flipped. The data stays intact
    // and only its check fails.
    data[idat + 4 + length] = char(data[idat + 4 + length] ^ 0x55);
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/data-bad-crc.png"), data));

    QProcess program;
    program.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("verify"), dir.path(), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1) << "the damaged fixtures fail";
    const QByteArray out = program.readAllStandardOutput();
    // The resolution is still read from IHDR, so the bad-CRC PNG reports 64*48 and fails.
    EXPECT_TRUE(out.contains("data-bad-crc.png\",\"64*48\",\"" + QStringLiteral("失败").toUtf8())) << out.constData();
    const QByteArray err = program.readAllStandardError();
    // Exactly one line, the summary: no libpng warning or error text reaches standard error.
    EXPECT_TRUE(err.startsWith(QStringLiteral("成功：").toUtf8()) && err.count('\n') == 1 && err.endsWith('\n')) << err.constData();
}

TEST(CommandLineProgram, RunsWithoutADisplayAndAllSoundIsStatusZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/a.jpg"), flatJpeg(100, 100)));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no display variables, a program that needed a GUI platform would fail to start.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("verify"), dir.path()});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    // A sound picture under the default limit gives the full four-field line, then the summary,
    // and status 0.
    EXPECT_EQ(program.readAllStandardOutput(), dir.path().toUtf8() + "/a.jpg\t100*100\t" + QStringLiteral("成功\t分辨率正常\n成功：1 失败：0\n").toUtf8());
}

namespace {
// A text or CSV field back from its C escapes, by hand: \t \n \r \\ and \xHH.
QByteArray unescaped(const QByteArray& field)
{
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // A plain byte, or a backslash that is the field's last byte, is copied as it is.
        if (field[i] != '\\' || i + 1 >= field.size()) {
            out += field[i];
            continue;
        }
        const char c = field[++i];
        if (c == 't')
            out += '\t';
        else if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 'x' && i + 2 < field.size())
            out += char(QByteArray::fromHex(field.mid(i + 1, 2)).at(0)), i += 2;
        else
            out += c;
    }
    return out;
}

// The fields of one CSV line, as RFC 4180 reads them; none when the line is not whole.
std::optional<QList<QByteArray>> csvRecord(const QByteArray& line)
{
    QList<QByteArray> fields;
    qsizetype i = 0;
    for (;;) {
        QByteArray field;
        // Inside quotes, a doubled quote is one quote, and a single quote ends the field.
        if (i < line.size() && line[i] == '"') {
            for (++i;; ++i) {
                if (i >= line.size())
                    return std::nullopt; // the quote goes on past the line's end
                if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"')
                    field += '"', ++i;
                else if (line[i] == '"')
                    break;
                else
                    field += line[i];
            }
            // Steps past the closing quote.
            ++i;
        } else {
            while (i < line.size() && line[i] != ',')
                field += line[i++];
        }
        fields << field;
        // Reaching the line's end after a field ends the record, so "a," gives the two fields "a"
        // and an empty one.
        if (i >= line.size())
            return fields;
        // After a closing quote only a comma may follow: "\"a\"b" is not a record.
        if (line[i] != ',')
            return std::nullopt;
        ++i;
    }
}
} // namespace

// A name cannot forge a line: with tabs and a line end it is one entry of four fields that
// failed, in every format; a backslash and the line and paragraph separators come back as
// they were.
TEST(CommandLineNames, ANameThatForgesALineIsOneFailedEntryInEveryFormat)
{
    QTemporaryDir dir;
    const QByteArray top = files::nameToBytes(dir.path());
    // The forged name holds tabs and a line break laid out as a successful entry followed by a
    // second line.
    const QByteArray forged = QStringLiteral("evil\t64*48\t成功\t分辨率正常\nx.jpg").toUtf8();
    // The second name holds a real backslash before "x41". If the backslash is not escaped,
    // unescaping would turn "\x41" into another byte, and the name would not come back as written.
    const QByteArray names[] = {forged, "back\\x41slash\x01\x7f.jpg", QStringLiteral("line\u2028para\u2029.jpg").toUtf8()};
    std::set<QByteArray> expected;
    for (const QByteArray& name : names) {
        ASSERT_TRUE(files::writeWhole(files::nameFromBytes(top + '/' + name), "not a picture"));
        expected.insert(top + '/' + name);
    }
    const QByteArray failure = QStringLiteral("失败").toUtf8();
    for (const char* format : {"text", "csv", "json"}) {
        SCOPED_TRACE(format);
        const CommandLineRun run = runCommandLineWith({"verify", top, "--format", format});
        EXPECT_EQ(run.status, 1);
        ASSERT_TRUE(run.out.endsWith('\n'));
        // Dropping the final newline first leaves no empty piece at the end.
        QList<QByteArray> lines = run.out.chopped(1).split('\n');
        std::set<QByteArray> paths;
        if (format == std::string("text")) {
            EXPECT_EQ(lines.takeLast(), QStringLiteral("成功：0 失败：3").toUtf8());
            for (const QByteArray& line : lines) {
                const QList<QByteArray> fields = line.split('\t');
                // Four fields means the name's tabs were escaped, not written raw.
                ASSERT_EQ(fields.size(), 4) << line.constData();
                EXPECT_EQ(fields[2], failure);
                paths.insert(unescaped(fields[0]));
            }
        } else if (format == std::string("csv")) {
            // CSV lines end in CRLF, so splitting at LF leaves the CR on each line.
            EXPECT_EQ(lines.takeFirst(), "path,resolution,result,reason\r");
            for (const QByteArray& line : lines) {
                ASSERT_TRUE(line.endsWith('\r')) << line.constData();
                // csvRecord gives nothing when a quoted field runs past the line, which is what a
                // raw line break in a name would cause.
                const auto fields = csvRecord(line.chopped(1));
                ASSERT_TRUE(fields) << "a record is one line: " << line.constData();
                ASSERT_EQ(fields->size(), 4) << line.constData();
                EXPECT_EQ(fields->at(2), failure);
                paths.insert(unescaped(fields->at(0)));
            }
        } else {
            EXPECT_TRUE(lines.takeLast().startsWith("{\"summary\""));
            EXPECT_FALSE(run.out.contains("\u2028") || run.out.contains(QStringLiteral("\u2029").toUtf8()))
                << "the separators go out as \\u2028 and \\u2029";
            EXPECT_TRUE(run.out.contains("line\\u2028para\\u2029.jpg"));
            for (const QByteArray& line : lines) {
                QJsonParseError error;
                const QJsonObject entry = QJsonDocument::fromJson(line, &error).object();
                ASSERT_EQ(error.error, QJsonParseError::NoError) << line.constData();
                EXPECT_EQ(entry.value("result").toString().toUtf8(), failure);
                paths.insert(files::nameToBytes(entry.value("path").toString()));
            }
        }
        EXPECT_EQ(paths, expected);
    }
    emptyFolder(dir.path());
}

// "--" ends the options: what follows is the folder, whatever it begins with.
TEST(CommandLineProgram, DoubleDashEndsTheOptions)
{
    QTemporaryDir dir;
    for (const char* folder : {"/-x", "/--help"}) {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QLatin1String(folder)));
        ASSERT_TRUE(files::writeWhole(dir.path() + QLatin1String(folder) + QStringLiteral("/a.jpg"), flatJpeg(10, 10)));
    }
    // The "--" in each case lets a folder named like an option, "-x" or "--help", be taken as the
    // folder.
    const std::pair<QStringList, QByteArray> cases[] = {
        {{QStringLiteral("verify"), QStringLiteral("--"), QStringLiteral("-x")}, "-x"},
        {{QStringLiteral("verify"), QStringLiteral("--format"), QStringLiteral("text"), QStringLiteral("--"), QStringLiteral("--help")}, "--help"},
    };
    for (const auto& [args, folder] : cases) {
        SCOPED_TRACE(folder.constData());
        QProcess program;
        program.setWorkingDirectory(dir.path());
        program.start(QStringLiteral(BATCHPIC_EXE), args);
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
        // The relative folder is reported as a canonical absolute path.
        EXPECT_EQ(program.readAllStandardOutput(),
                  QDir(dir.path()).canonicalPath().toUtf8() + '/' + folder + "/a.jpg\t10*10\t" + QStringLiteral("成功\t分辨率正常\n成功：1 失败：0\n").toUtf8());
    }
}

// A report whose stream is closed or full is status 2, with the reason on standard error
// whenever that can take it; standard error alone closed does not harm a text report.
TEST(CommandLineProgram, AReportToAClosedOrFullStreamIsStatusTwo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/a.jpg"), flatJpeg(10, 10)));
    const QByteArray badDescriptor = QByteArray("batchpic: cannot write the report: ") + std::strerror(EBADF) + '\n';
    struct Case {
        const char* redirections; // for the shell
        const char* format;
        int status;
        QByteArray err;
    };
    // Closing standard output gives EBADF, and the message is lost only when standard error goes
    // to /dev/null. CSV puts its summary on standard error, so a closed or full standard error
    // fails it; text and JSON keep their summary on standard output and stay at 0.
    const Case cases[] = {
        {">&-", "text", 2, badDescriptor},
        {">&-", "json", 2, badDescriptor},
        {">&- 2>/dev/null", "text", 2, ""},
        {"2>&-", "csv", 2, ""},
        {"2>/dev/full", "csv", 2, ""},
        {"2>&-", "text", 0, ""},
        {"2>/dev/full", "json", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.redirections) + " " + c.format);
        QProcess program;
        // With sh -c, "$0" is the program and "$1" the folder. exec makes the redirections apply
        // to the program itself and the exit status its own.
        program.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                                  QStringLiteral("exec \"$0\" verify \"$1\" --format %1 %2").arg(QLatin1String(c.format), QLatin1String(c.redirections)),
                                                  QStringLiteral(BATCHPIC_EXE), dir.path()});
        ASSERT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), c.status);
        EXPECT_EQ(program.readAllStandardError(), c.err);
        // When only standard error is redirected, the report must still reach standard output.
        if (QByteArray(c.redirections).startsWith("2>"))
            EXPECT_TRUE(program.readAllStandardOutput().contains("a.jpg")) << "the report itself went out";
    }
}

// Archives on the command line: named as FOLDER, in a list, to crop, a member named alone;
// every member's line as a folder's entry would have it, damaged and unreadable archives as
// one failed line each.
TEST(CommandLineArchives, AnArchiveIsReadLikeAFolderWhereverItIsNamed)
{
    QTemporaryDir dir;
    const QByteArray top = files::nameToBytes(dir.path());
    const QByteArray zhangSan = "\xd5\xc5\xc8\xfd.jpg";      // GBK 张三.jpg, no UTF-8 flag
    const QByteArray liSi = "\xd6\xa4\xbc\xfe\xd5\xd5/\xc0\xee\xcb\xc4.jpg"; // GBK 证件照/李四.jpg
    ZipFixtureMember locked{"locked.jpg", "\x13\x37 encrypted bytes"};
    locked.encrypted = true;
    // The members are listed in archive order: a GBK name, a folder entry and a picture inside it,
    // one too wide, one named "../escape.jpg", an encrypted one and a text file.
    ASSERT_TRUE(writeZip(dir.path() + "/photos.zip", {{zhangSan, flatJpeg(300, 200), true},
                                                      {"\xd6\xa4\xbc\xfe\xd5\xd5/", {}},
                                                      {liSi, flatJpeg(30, 20)},
                                                      {"wide.jpg", flatJpeg(700, 200), true},
                                                      {"../escape.jpg", flatJpeg(10, 10)},
                                                      locked,
                                                      {"notes.txt", "text"}}));
    const QByteArray cutPicture = encodeJpeg(photoLikeImage(200, 150, 5), false);
    const std::vector<ZipFixtureMember> cutMembers = {{"one.jpg", flatJpeg(20, 20)}, {"two.jpg", cutPicture}, {"three.jpg", flatJpeg(20, 20)}};
    ASSERT_TRUE(writeZip(dir.path() + "/cut.zip", cutMembers));
    // The cut falls halfway through two.jpg's data. The arithmetic counts on the data starting
    // right after the name, so one.jpg stays whole and three.jpg is lost.
    ASSERT_TRUE(cutFile(dir.path() + "/cut.zip", zipBytes(cutMembers).indexOf("two.jpg") + 7 + cutPicture.size() / 2));
    ASSERT_TRUE(files::writeWhole(dir.path() + "/fake.zip", "no archive at all"));
    // The list names the archive whole, one of its members alone, the fake archive, and the cut
    // archive.
    ASSERT_TRUE(files::writeWhole(dir.path() + "/list", top + "/photos.zip\n" + top + "/photos.zip/wide.jpg\n" + top + "/fake.zip\n" + top + "/cut.zip\n"));
    ASSERT_TRUE(files::makeFolder(dir.path() + "/out"));

    // Lines as "path after the folder<TAB>result<TAB>reason"; a reason ending in "：" is followed by why.
    const QByteArray ok = QStringLiteral("成功\t分辨率正常").toUtf8();
    const QByteArray tooWide = QStringLiteral("失败\t分辨率过高").toUtf8();
    const QByteArray noPicture = QStringLiteral("失败\t非图片文件，或者图片不存在").toUtf8();
    const QByteArray encrypted = QStringLiteral("失败\t加密的文件，无法读取").toUtf8();
    const QByteArray damaged = QStringLiteral("失败\t图片已损坏").toUtf8();
    const QByteArray broken = QStringLiteral("失败\t压缩包已损坏，其余文件无法读取：").toUtf8();
    const QByteArray unreadable = QStringLiteral("失败\t压缩包无法读取：").toUtf8();
    // Without --recursive only the four top-level members appear, in archive order; the folder's
    // picture and "../escape.jpg" come in only with --recursive.
    const QList<QByteArray> topMembers = {"photos.zip/" + zhangSan + "\t" + ok, "photos.zip/wide.jpg\t" + tooWide,
                                          "photos.zip/locked.jpg\t" + encrypted, "photos.zip/notes.txt\t" + noPicture};
    // The members read before the cut get their own lines, and then the archive itself gets one
    // failed line; three.jpg is never named.
    const QList<QByteArray> cutLines = {"cut.zip/one.jpg\t" + ok, "cut.zip/two.jpg\t" + damaged, "cut.zip\t" + broken};
    struct Case {
        const char* label;
        std::vector<QByteArray> args;
        int status;
        QList<QByteArray> lines;
    };
    // A fake archive named as FOLDER ends the run with status 2, while the same file in a list is
    // one failed line.
    const Case cases[] = {
        {"as FOLDER", {"verify", top + "/photos.zip"}, 1, topMembers},
        {"as FOLDER, recursive",
         {"verify", top + "/photos.zip", "--recursive"},
         1,
         {topMembers[0], "photos.zip/" + liSi + "\t" + ok, topMembers[1], "photos.zip/../escape.jpg\t" + ok, topMembers[2], topMembers[3]}},
        {"cut short", {"verify", top + "/cut.zip"}, 1, cutLines},
        {"no archive as FOLDER", {"verify", top + "/fake.zip"}, 2, {}},
        {"a member alone, in a list with archives",
         {"verify", "--files-from", top + "/list"},
         1,
         topMembers + QList<QByteArray>{"photos.zip/wide.jpg\t" + tooWide, "fake.zip\t" + unreadable} + cutLines},
        {"crop", {"crop", "--out", top + "/out", top + "/fake.zip", top + "/photos.zip"}, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CommandLineRun run = runCommandLineWith(c.args);
        EXPECT_EQ(run.status, c.status) << run.err.constData();
        if (c.status == 2) {
            EXPECT_TRUE(run.err.startsWith("batchpic: cannot read the folder " + top + "/fake.zip: ")) << run.err.constData();
            continue;
        }
        QList<QByteArray> lines = run.out.split('\n');
        if (c.args[0] == "crop") {
            // No face anywhere: each member is named, the unreadable archive and the encrypted
            // member fail, and nothing is written.
            ASSERT_EQ(lines.size(), 6) << run.out.constData();
            EXPECT_TRUE(lines[0].startsWith(top + "/fake.zip\t" + QStringLiteral("压缩包无法读取：").toUtf8())) << lines[0].constData();
            EXPECT_TRUE(lines[1].startsWith(top + "/photos.zip/" + zhangSan + "\t" + QStringLiteral("未找到人脸").toUtf8()));
            EXPECT_TRUE(lines[3].startsWith(top + "/photos.zip/locked.jpg\t" + QStringLiteral("图片无法读取").toUtf8()));
            int written = 0;
            // Counts entries other than "." and "..".
            files::listFolder(dir.path() + "/out", [&written](const QString& n) { written += n != "." && n != ".."; });
            EXPECT_EQ(written, 0);
            continue;
        }
        // Two more pieces: the summary and the empty piece after the final newline.
        ASSERT_EQ(lines.size(), c.lines.size() + 2) << run.out.constData(); // and the summary, the last newline
        for (qsizetype i = 0; i < c.lines.size(); ++i) {
            QList<QByteArray> fields = lines[i].split('\t');
            ASSERT_EQ(fields.size(), 4) << lines[i].constData();
            ASSERT_TRUE(fields[0].startsWith(top + '/'));
            // Compares the path after the folder, the result and the reason, without the
            // resolution field.
            const QByteArray seen = fields[0].mid(top.size() + 1) + '\t' + fields[2] + '\t' + fields[3];
            // A reason ending in the full-width colon is followed by a system-dependent cause, so
            // only the prefix and that more text follows are checked.
            if (c.lines[i].endsWith(QStringLiteral("：").toUtf8()))
                EXPECT_TRUE(seen.startsWith(c.lines[i]) && seen.size() > c.lines[i].size()) << seen.constData();
            else
                EXPECT_EQ(seen, c.lines[i]);
        }
    }
    emptyFolder(dir.path());
}
