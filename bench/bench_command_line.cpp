// The command line over 1,000 photos of 1600 × 1200 against a bare full decode of the same
// files with QImageReader on every core, side by side; its start-up, from launch to the
// first line, for a folder of one picture, against launching a program that does nothing;
// and a whole run on one small picture, as `find -exec` and per-file scripts make it, against
// `jpeginfo -c` on the same file, the two launched in turn.
//
// bench_command_line --one-picture runs the last part only.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "app/crop_command.h"
#include "bench_support.h"
#include "photo_set.h"

namespace {
// Milliseconds from starting `program` to its first line of output; best of `rounds`.
double firstLineMs(const QString& program, const QStringList& args, int rounds)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QProcess process;
        QElapsedTimer clock;
        clock.start();
        process.start(program, args);
        while (!process.canReadLine() && process.state() != QProcess::NotRunning)
            process.waitForReadyRead(5);
        best = std::min(best, clock.nsecsElapsed() / 1e6);
        process.waitForFinished(10000);
    }
    return best;
}
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall time of whole runs, launched in turn so that both meet the same load; the medians,
// in milliseconds, in the order the commands were given.
std::vector<double> wholeRunsMs(const std::vector<std::vector<QByteArray>>& commands, int rounds, bool& allSound)
{
    std::vector<std::vector<double>> times(commands.size());
    for (int i = 0; i < rounds; ++i) {
        for (size_t c = 0; c < commands.size(); ++c) {
            const ChildRun run = runChild(commands[c]);
            times[c].push_back(run.seconds * 1000);
            allSound = allSound && run.status == 0 && run.lines > 0;
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& t : times)
        medians.push_back(median(t));
    return medians;
}

void onePictureAgainstJpeginfo()
{
    QTemporaryDir dir;
    const std::vector<QString> paths = writePhotoSet(dir.path(), QStringLiteral("p"), 1, 64, 48, 6);
    const QByteArray picture = paths.front().toUtf8();
    QTemporaryDir listDir; // not beside the picture, where the folder run would judge it too
    const QByteArray list = listDir.path().toUtf8() + "/list";
    if (std::FILE* f = std::fopen(list.constData(), "w")) {
        std::fprintf(f, "%s\n", picture.constData());
        std::fclose(f);
    }
    // A file that is no picture beside it: no reader of the program's own claims it, so the
    // toolkit's readers are asked, which loads them.
    QTemporaryDir withText;
    writePhotoSet(withText.path(), QStringLiteral("p"), 1, 64, 48, 6);
    if (std::FILE* f = std::fopen((withText.path().toUtf8() + "/notes.txt").constData(), "w")) {
        std::fputs("notes\n", f);
        std::fclose(f);
    }
    bool allSound = true;
    const int rounds = 200;
    // The window's program runs verify too: it is the one-picture run as it was when one
    // program held everything.
    const std::vector<double> ms = wholeRunsMs({{BATCHPIC_EXE, "verify", "--files-from", list},
                                                {BATCHPIC_EXE, "verify", dir.path().toUtf8()},
                                                {JPEGINFO_EXE, "-c", picture},
                                                {WINDOW_PROGRAM_EXE, "verify", dir.path().toUtf8()},
                                                {QT_CORE_FLOOR_EXE}},
                                               rounds, allSound);
    const double ratio = ms[0] / ms[2];
    std::printf("one 64x48 JPEG, whole runs, median of %d each: verify --files-from %.2f ms, verify FOLDER %.2f ms, "
                "jpeginfo -c %.2f ms; ratio %.1f and %.1f (goal <= 3)%s\n",
                rounds, ms[0], ms[1], ms[2], ratio, ms[1] / ms[2], ratio <= 3 && allSound ? "" : "  OUTSIDE");
    std::printf("  the same run by the window's program (everything in one program, as before): %.2f ms, ratio %.1f;\n"
                "  a program that only loads Qt's core library: %.2f ms, ratio %.1f (the least any program on Qt takes)\n",
                ms[3], ms[3] / ms[2], ms[4], ms[4] / ms[2]);
    bool withTextSound = true; // status 1 (the text fails), so only timed
    const std::vector<double> textMs = wholeRunsMs({{BATCHPIC_EXE, "verify", withText.path().toUtf8()}, {JPEGINFO_EXE, "-c", picture}},
                                                   rounds / 4, withTextSound);
    std::printf("  the same JPEG with a text file beside it: verify FOLDER %.2f ms, jpeginfo -c %.2f ms; ratio %.1f\n",
                textMs[0], textMs[1], textMs[0] / textMs[1]);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "--one-picture") == 0) {
        onePictureAgainstJpeginfo();
        return 0;
    }
    std::printf("command line vs bare QImageReader full decode, %d cores\n", coreCount());

    QTemporaryDir dir;
    const std::vector<QString> paths = writePhotoSet(dir.path(), QStringLiteral("p"), 1000, 1600, 1200, 6);
    bareFullDecode(paths); // warms the page cache the same way for both
    auto start = std::chrono::steady_clock::now();
    const bool decodedAll = bareFullDecode(paths);
    const double bare = secondsSince(start);

    QByteArray folder = dir.path().toUtf8();
    QByteArray verify = "verify";
    QByteArray self = "batchpic";
    QByteArray noLimit = "--no-limit"; // every photo sound: status 0
    char* args[] = {self.data(), verify.data(), folder.data(), noLimit.data()};
    std::FILE* sink = std::fopen("/dev/null", "w");
    start = std::chrono::steady_clock::now();
    const int status = runCommandLine(4, args, sink, sink);
    const double run = secondsSince(start);
    std::fclose(sink);
    const double ratio = run / bare;
    std::printf("  1600x1200 photos 1000 files: command line %.2f s, bare decode %.2f s, ratio %.2f (goal <= 0.50), status %d%s\n",
                run, bare, ratio, status, ratio <= 0.5 && decodedAll && status == 0 ? "" : "  OUTSIDE");

    QTemporaryDir one;
    writePhotoSet(one.path(), QStringLiteral("p"), 1, 1600, 1200, 6);
    const double startup = firstLineMs(QStringLiteral(BATCHPIC_EXE), {QStringLiteral("verify"), one.path()}, 7);
    const double nothing = firstLineMs(QStringLiteral("/bin/echo"), {QStringLiteral("x")}, 7);
    std::printf("  start-up to the first line, one picture: %.1f ms (goal < 100), launching echo %.1f ms, ratio %.1f%s\n",
                startup, nothing, startup / nothing, startup < 100 ? "" : "  OUTSIDE");
    onePictureAgainstJpeginfo();
    return 0;
}
