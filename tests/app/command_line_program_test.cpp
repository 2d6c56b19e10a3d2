// The program users run is the command line's own: it loads none of Qt's GUI libraries, the
// readers that only some files need (Qt's, libtiff's, libwebp's) only when a file needs them,
// and becomes the window's program for the window and the crops.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "command_line_run.h"
#include "files/files.h"
#include "picture_fixtures.h"
#include "qt_print.h"

namespace {
struct ProgramRun {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

ProgramRun runProgram(const QString& program, const QStringList& args)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QLatin1String(name));
    process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return {};
    return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
}

// The shared libraries the program names, as the dynamic section lists them.
QStringList neededLibraries(const QString& program)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("--dynamic"), QStringLiteral("--wide"), program});
    readelf.waitForFinished(60000);
    QStringList needed;
    for (const QByteArray& line : readelf.readAllStandardOutput().split('\n')) {
        const qsizetype open = line.indexOf("Shared library: [");
        if (open >= 0)
            needed << QString::fromUtf8(line.mid(open + 17, line.indexOf(']', open) - open - 17));
    }
    return needed;
}
} // namespace

TEST(CommandLineProgram, LoadsOnlyQtsCoreLibjpegAndLibpngAtStart)
{
    const QStringList needed = neededLibraries(QStringLiteral(BATCHPIC_EXE));
    ASSERT_TRUE(needed.contains(QStringLiteral("libQt6Core.so.6"))) << needed.join(' ').toStdString();
    for (const QString& library : needed) {
        for (const char* gui : {"libQt6Gui", "libQt6Widgets", "libX11", "libEGL", "libfontconfig", "liblapack", "libblas",
                                "libtiff", "libwebp", "libarchive"})
            EXPECT_FALSE(library.startsWith(QLatin1String(gui))) << library.toStdString();
    }
}

// Every picture of the checks' table, those of the loadable readers among them (GIF, BMP,
// TIFF, WebP, icons, cursors), judged by the program users run as by the whole command line
// in this process.
TEST(CommandLineProgram, JudgesAsTheWholeCommandLineDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const PictureFixture& f : pictureFixtures())
        ASSERT_TRUE(files::writeWhole(dir.path() + QLatin1Char('/') + f.name, f.bytes));
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/plain.pbm"), "P1\n2 2\n0 1\n1 0\n"));
    for (const char* format : {"text", "json"}) {
        SCOPED_TRACE(format);
        const ProgramRun program = runProgram(QStringLiteral(BATCHPIC_EXE),
                                              {QStringLiteral("verify"), dir.path(), QStringLiteral("--format"), QLatin1String(format)});
        const CommandLineRun whole = runCommandLineWith({"verify", files::nameToBytes(dir.path()), "--format", format});
        EXPECT_EQ(program.status, whole.status) << program.err.constData();
        EXPECT_EQ(program.out, whole.out);
        EXPECT_EQ(program.err, whole.err);
        EXPECT_TRUE(program.out.contains("/plain.pbm\t2*2\t") || program.out.contains("plain.pbm\", \"resolution\": \"2*2\""))
            << "a format only Qt's readers know";
    }
}

// The crop runs in the window's program, on the same arguments and standard streams: a list
// on standard input reaches it.
TEST(CommandLineProgram, CropsThroughTheWindowsProgram)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString picture = dir.path() + QStringLiteral("/flat.jpg");
    ASSERT_TRUE(files::writeWhole(picture, flatJpeg(320, 240)));
    QProcess process;
    process.start(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("crop"), QStringLiteral("--out"), dir.path() + QStringLiteral("/out"),
                                                 QStringLiteral("--files-from"), QStringLiteral("-"), QStringLiteral("--format"),
                                                 QStringLiteral("csv")});
    process.write(picture.toUtf8() + '\n');
    process.closeWriteChannel();
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 1) << process.readAllStandardError().constData();
    EXPECT_EQ(process.readAllStandardOutput(), "path,result,output\r\n\"" + picture.toUtf8() + "\",\"未找到人脸\",\"" + dir.path().toUtf8()
                                                    + "/out/flat.jpg\"\r\n");
}

// A copy of the program without its private folder: a folder of JPEGs is judged all the
// same, since nothing there needs the loadable readers; a file that needs them, the window
// and the crop end with status 2 and the reason, not a wrong verdict.
TEST(CommandLineProgram, LoadsTheReadersOnlyWhenAFileNeedsThem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.path() + QStringLiteral("/batchpic");
    ASSERT_TRUE(QFile::copy(QStringLiteral(BATCHPIC_EXE), copy));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("jpegs")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("bitmaps")));
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/jpegs/a.jpg"), flatJpeg(64, 48)));
    ASSERT_TRUE(files::writeWhole(dir.path() + QStringLiteral("/bitmaps/a.pbm"), "P1\n2 2\n0 1\n1 0\n"));

    const ProgramRun jpegs = runProgram(copy, {QStringLiteral("verify"), dir.path() + QStringLiteral("/jpegs")});
    EXPECT_EQ(jpegs.status, 0) << jpegs.err.constData();
    EXPECT_TRUE(jpegs.out.endsWith("成功：1 失败：0\n")) << jpegs.out.constData();

    const ProgramRun bitmaps = runProgram(copy, {QStringLiteral("verify"), dir.path() + QStringLiteral("/bitmaps")});
    EXPECT_EQ(bitmaps.status, 2);
    EXPECT_TRUE(bitmaps.err.startsWith("batchpic: cannot load the picture readers")) << bitmaps.err.constData();
    EXPECT_FALSE(bitmaps.out.contains("a.pbm")) << "no verdict without the readers";

    for (const QStringList& args : {QStringList{}, QStringList{QStringLiteral("crop"), QStringLiteral("--out"), dir.path(), dir.path()}}) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const ProgramRun run = runProgram(copy, args);
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(run.err.startsWith("batchpic: the window's program is missing")) << run.err.constData();
    }
}
