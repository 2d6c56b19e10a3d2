// The command line: its usage, its formats, names that are not UTF-8, and the same outcome
// for every entry as the window's grid.
#include <QBuffer>
#include <QtEndian>
#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>

#include "app/command_line.h"
#include "base/files.h"
#include "verify/verification_grid.h"
#include "picture_fixtures.h"
#include "scratch_folder.h"
#include "window_fixture.h"

namespace {
struct Outcome {
    int status;
    QByteArray out;
    QByteArray err;
};

QByteArray readBack(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, qsizetype(n));
    std::fclose(file);
    return bytes;
}

// The command line in this process, its output caught.
Outcome runWith(std::vector<QByteArray> args)
{
    args.insert(args.begin(), "batchpic");
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = runCommandLine(int(argv.size()), argv.data(), out, err);
    return {status, readBack(out), readBack(err)};
}

QByteArray jpegOf(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}
} // namespace

TEST(CommandLine, UsageErrorsAndQuestionsAnswerAsAUserExpects)
{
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
        {{"verify", "/no/such/folder"}, 2},
        {{"frobnicate"}, 2},
    };
    for (const auto& [args, status] : cases) {
        SCOPED_TRACE(args.back().constData());
        const Outcome run = runWith(args);
        EXPECT_EQ(run.status, status);
        if (status == 2)
            EXPECT_TRUE(run.err.startsWith("batchpic: ")) << run.err.constData();
    }
    EXPECT_TRUE(runWith({"--help"}).out.contains("batchpic verify FOLDER"));
    EXPECT_TRUE(runWith({"verify", "--help"}).out.contains("batchpic verify FOLDER"));
    EXPECT_TRUE(runWith({"verify", "/tmp", "--frobnicate"}).err.startsWith("batchpic: unknown option --frobnicate\n"));
    EXPECT_TRUE(runWith({"--version"}).out.startsWith("batchpic "));
}

class CommandLineTest : public WindowFixture {
protected:
    QTemporaryDir dir;
    void TearDown() override
    {
        WindowFixture::TearDown();
        emptyFolder(dir.path());
    }
    void write(const QByteArray& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(files::writeWhole(files::nameFromBytes(files::nameToBytes(dir.path()) + '/' + name), bytes));
    }
    void fill()
    {
        write("fits.jpg", jpegOf(300, 200));
        write("wide.jpg", jpegOf(700, 200));
        write("notes.txt", "text");
        const QByteArray cut = jpegOf(400, 300);
        write("cut.jpg", cut.left(cut.size() / 2));
        write("\xb3\xac\xb4\xf3\xcd\xbc.jpg", jpegOf(40, 40)); // GBK 超大图.jpg
    }
};

TEST_F(CommandLineTest, EveryEntryGetsTheOutcomeTheGridGivesIt)
{
    fill();
    script->folders.push_back(dir.path());
    window->findChild<QPushButton*>(QStringLiteral("按钮_选择"))->click();
    window->findChild<QPushButton*>(QStringLiteral("按钮_验证图片"))->click();
    VerificationGrid* grid = window->grid();
    std::map<QByteArray, QByteArray> fromGrid;
    for (int r = 1; r < grid->rowCount(); ++r)
        fromGrid[files::nameToBytes(grid->cellText(r, 1))] = (grid->cellText(r, 4) + '\t' + grid->cellText(r, 5) + '\t' + grid->cellText(r, 6)).toUtf8();
    ASSERT_EQ(fromGrid.size(), 5u);

    const Outcome run = runWith({"verify", files::nameToBytes(dir.path())});
    EXPECT_EQ(run.status, 1) << "some entries failed";
    QList<QByteArray> lines = run.out.split('\n');
    ASSERT_EQ(lines.size(), 7); // five entries, the summary, the final newline
    EXPECT_EQ(lines[5], QStringLiteral("成功：2 失败：3").toUtf8());
    std::map<QByteArray, QByteArray> fromCommandLine;
    for (int i = 0; i < 5; ++i) {
        const qsizetype tab = lines[i].indexOf('\t');
        fromCommandLine[lines[i].left(tab)] = lines[i].mid(tab + 1);
    }
    EXPECT_EQ(fromCommandLine, fromGrid);
}

TEST_F(CommandLineTest, CsvAndJsonCarryTheSameWithNamesKeptOrEscaped)
{
    fill();
    const QByteArray gbk = files::nameToBytes(dir.path()) + "/\xb3\xac\xb4\xf3\xcd\xbc.jpg";
    const Outcome csv = runWith({"verify", files::nameToBytes(dir.path()), "--format", "csv", "--no-limit"});
    EXPECT_TRUE(csv.out.startsWith("path,resolution,result,reason\r\n"));
    EXPECT_TRUE(csv.out.contains("\"" + gbk + "\",\"40*40\",\"" + QStringLiteral("成功").toUtf8() + "\""));
    EXPECT_EQ(csv.err, QStringLiteral("成功：3 失败：2\n").toUtf8());

    const Outcome json = runWith({"verify", files::nameToBytes(dir.path()), "--format", "json", "--limit", "1000*1000", "--threads", "3"});
    EXPECT_EQ(json.status, 1);
    QList<QByteArray> lines = json.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 6);
    bool sawGbk = false;
    for (int i = 0; i < 5; ++i) {
        QJsonParseError error;
        const QJsonObject entry = QJsonDocument::fromJson(lines[i], &error).object();
        ASSERT_EQ(error.error, QJsonParseError::NoError) << lines[i].constData();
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
TEST(CommandLineProgram, AReportThatCannotBeWrittenIsStatusTwoWithTheReason)
{
    QTemporaryDir one;
    ASSERT_TRUE(files::writeWhole(one.path() + QStringLiteral("/a.jpg"), jpegOf(100, 100)));
    QTemporaryDir many;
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
    const qsizetype afterHeader = 8 + 25; // signature and IHDR
    const QByteArray text = QByteArray::fromHex("0000000274455874") + "a\0" + QByteArray::fromHex("00000000"); // CRC wrong
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/text-chunk-bad-crc.png"), png.left(afterHeader) + text + png.mid(afterHeader)));
    QByteArray data = png;
    const qsizetype idat = data.indexOf("IDAT");
    const quint32 length = qFromBigEndian<quint32>(data.constData() + idat - 4);
    data[idat + 4 + length] = char(data[idat + 4 + length] ^ 0x55);
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/data-bad-crc.png"), data));

    QProcess program;
    program.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("verify"), dir.path(), QStringLiteral("--format"), QStringLiteral("csv")});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 1) << "the damaged fixtures fail";
    const QByteArray out = program.readAllStandardOutput();
    EXPECT_TRUE(out.contains("data-bad-crc.png\",\"64*48\",\"" + QStringLiteral("失败").toUtf8())) << out.constData();
    const QByteArray err = program.readAllStandardError();
    EXPECT_TRUE(err.startsWith(QStringLiteral("成功：").toUtf8()) && err.count('\n') == 1 && err.endsWith('\n')) << err.constData();
}

TEST(CommandLineProgram, RunsWithoutADisplayAndAllSoundIsStatusZero)
{
    QTemporaryDir dir;
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/a.jpg"), jpegOf(100, 100)));
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("verify"), dir.path()});
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().constData();
    EXPECT_EQ(program.readAllStandardOutput(), dir.path().toUtf8() + "/a.jpg\t100*100\t" + QStringLiteral("成功\t分辨率正常\n成功：1 失败：0\n").toUtf8());
}
