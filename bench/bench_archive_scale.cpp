// The command line at archive scale, each run a child process of its own: peak memory (the
// child's ru_maxrss) and the time to its first line over folders of 300,000 and 1,000,000
// small photos, against the same program over a folder of one photo; and the checking work
// per core against `jpeginfo -c` over the same photos, side by side. The large folders are
// hard links to a few small photos in /tmp, so they take little disk, and are removed after.
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "bench_support.h"
#include "photo_set.h"

namespace {
// Adds hard links to `photos` in `folder` until it holds `count` entries.
bool linkUpTo(const QString& folder, const std::vector<QString>& photos, int from, int count)
{
    for (int i = from; i < count; ++i) {
        const QByteArray target = files::nameToBytes(photos[size_t(i) % photos.size()]);
        const QByteArray name = files::nameToBytes(folder) + "/p" + QByteArray::number(i) + ".jpg";
        if (::link(target.constData(), name.constData()) != 0)
            return false;
    }
    return true;
}

const char* outside(bool within)
{
    return within ? "" : "  OUTSIDE";
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QByteArray program = BATCHPIC_EXE;
    std::printf("command line at archive scale, %d cores\n", coreCount());
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/batchpic-archive-XXXXXX"));
    const QString sources = work.path() + QStringLiteral("/sources");
    const QString one = work.path() + QStringLiteral("/one");
    const QString big = work.path() + QStringLiteral("/big");
    QDir().mkpath(sources);
    QDir().mkpath(one);
    QDir().mkpath(big);
    const std::vector<QString> photos = writePhotoSet(sources, QStringLiteral("s"), 64, 160, 120, 6, 64);
    linkUpTo(one, photos, 0, 1);

    const ChildRun reference = runChild({program, "verify", files::nameToBytes(one)});
    std::printf("  one photo: peak %.1f MB, first line %.1f ms\n", reference.peakKb / 1024.0, reference.firstLineMs);
    int linked = 0;
    for (const int count : {300000, 1000000}) {
        if (!linkUpTo(big, photos, linked, count)) {
            std::printf("  cannot make %d links in %s\n", count, qPrintable(big));
            return 1;
        }
        linked = count;
        const ChildRun run = runChild({program, "verify", files::nameToBytes(big)});
        const double peakMb = run.peakKb / 1024.0;
        std::printf("  %d photos: peak %.1f MB (goal <= 48), %.2f x one photo's%s; first line %.1f ms (goal <= 100), "
                    "%.2f x one photo's%s; %.1f s, %ld lines, status %d\n",
                    count, peakMb, double(run.peakKb) / reference.peakKb, outside(peakMb <= 48), run.firstLineMs,
                    run.firstLineMs / reference.firstLineMs, outside(run.firstLineMs <= 100), run.seconds, run.lines, run.status);
    }

    // The work per core: one thread against jpeginfo, which checks one file after another.
    const QString few = work.path() + QStringLiteral("/few");
    QDir().mkpath(few);
    constexpr int fewCount = 20000;
    linkUpTo(few, photos, 0, fewCount);
    const ChildRun ours = runChild({program, "verify", files::nameToBytes(few), "--threads", "1", "--no-limit"});
    const QByteArray jpeginfo = "/usr/bin/jpeginfo";
    if (::access(jpeginfo.constData(), X_OK) != 0) {
        std::printf("  %d photos, one thread: %.0f files per CPU second; jpeginfo is not installed, no comparison\n",
                    fewCount, fewCount / ours.cpuSeconds);
        return 0;
    }
    const QByteArray list = "cd " + files::nameToBytes(few) + " && printf '%s\\0' *.jpg | xargs -0 " + jpeginfo + " -c";
    const ChildRun theirs = runChild({"/bin/sh", "-c", list});
    const double ratio = (fewCount / ours.cpuSeconds) / (theirs.lines / theirs.cpuSeconds);
    std::printf("  %d photos, one thread: %.0f files per CPU second, jpeginfo -c %.0f (%ld checked), ratio %.2f (goal >= 1.00)%s\n",
                fewCount, fewCount / ours.cpuSeconds, theirs.lines / theirs.cpuSeconds, theirs.lines, ratio,
                outside(ratio >= 1.0));
    return 0;
}
