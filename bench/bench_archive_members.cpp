// Pictures checked straight from .zip archives. The command line over 1,000 small JPEG
// members of a stored and of a deflated archive against the same files unpacked in a folder,
// side by side in one run (goal: at most 1.2 times the folder); reading one member of an
// archive of 10,000 against one of 1,000 (each member's read is the same work whatever the
// archive's size); and a member of 2 GB of zeros deflated to a few megabytes: the command
// line's peak memory and time on it, each run a child process, against the same command on
// a folder holding one small picture (goal: at most 1.3 GB and under a second).
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>

#include "app/crop_command.h"
#include "files/files.h"
#include "bench_support.h"
#include "photo_set.h"
#include "zip_fixtures.h"

namespace {

const char* outside(bool within)
{
    return within ? "" : "  OUTSIDE";
}

double cpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return cpuOf(usage);
}

// The command line in this process over `folder`, its report dropped; seconds, and the CPU
// seconds of every thread into `cpu`: on a machine shared with other work, the CPU time
// shows the work done where the clock shows waits too.
double verifySeconds(const QString& folder, int& status, double& cpu)
{
    QByteArray self = "batchpic";
    QByteArray verify = "verify";
    QByteArray path = files::nameToBytes(folder);
    QByteArray noLimit = "--no-limit";
    char* args[] = {self.data(), verify.data(), path.data(), noLimit.data()};
    std::FILE* sink = std::fopen("/dev/null", "w");
    const double cpuBefore = cpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    status = runCommandLine(4, args, sink, sink);
    const double seconds = secondsSince(start);
    cpu = cpuSeconds() - cpuBefore;
    std::fclose(sink);
    return seconds;
}

// Every member of `archive` opened and read whole, one after another; seconds per member.
double readEachMember(const QString& archive, const QStringList& members)
{
    QByteArray bytes;
    const auto start = std::chrono::steady_clock::now();
    for (const QString& member : members) {
        files::ReadFile file;
        if (!file.open(archive + QLatin1Char('/') + member) || !file.readAll(bytes, qint64(1) << 20))
            return -1;
    }
    return secondsSince(start) / members.size();
}

bool writeArchive(const QString& path, const std::vector<QString>& photos, int count, bool deflate)
{
    ZipFixtureWriter writer(path);
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        files::readWhole(photos[size_t(i) % photos.size()], bytes, qint64(16) << 20);
        writer.add({"p" + QByteArray::number(i) + ".jpg", bytes, deflate});
    }
    return writer.finish();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::printf("pictures in .zip archives, %d cores\n", coreCount());
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/batchpic-members-XXXXXX"));
    const QString folder = work.path() + QStringLiteral("/photos");
    QDir().mkpath(folder);
    const std::vector<QString> photos = writePhotoSet(folder, QStringLiteral("p"), 1000, 320, 240, 6, 32);
    const QString stored = work.path() + QStringLiteral("/stored.zip");
    const QString deflated = work.path() + QStringLiteral("/deflated.zip");
    if (!writeArchive(stored, photos, 1000, false) || !writeArchive(deflated, photos, 1000, true)) {
        std::printf("  cannot write the archives\n");
        return 1;
    }

    // Rounds in turn, so that a busy moment of the machine falls on all three alike; the
    // best of each.
    double best[3] = {1e9, 1e9, 1e9};
    double bestCpu[3] = {1e9, 1e9, 1e9};
    int statuses[3] = {0, 0, 0};
    const QString targets[3] = {folder, stored, deflated};
    for (int round = 0; round < 7; ++round) {
        for (int t = 0; t < 3; ++t) {
            int status = 0;
            double cpu = 0;
            best[t] = std::min(best[t], verifySeconds(targets[t], status, cpu));
            bestCpu[t] = std::min(bestCpu[t], cpu);
            statuses[t] |= status;
        }
    }
    for (int t = 1; t < 3; ++t) {
        const double ratio = best[t] / best[0];
        std::printf("  1,000 JPEG members of 320x240, %s: %.3f s (CPU %.3f s), the same files in a folder %.3f s (CPU %.3f s),"
                    " ratio %.2f, of CPU %.2f (goal <= 1.20), status %d%s\n",
                    t == 1 ? "stored" : "deflated", best[t], bestCpu[t], best[0], bestCpu[0], ratio, bestCpu[t] / bestCpu[0],
                    statuses[t], outside(ratio <= 1.2 && statuses[t] == 0 && statuses[0] == 0));
    }

    // The cost of one member's read, whatever the size of its archive.
    const QString large = work.path() + QStringLiteral("/large.zip");
    writeArchive(large, photos, 10000, true);
    QStringList few;
    QStringList many;
    for (int i = 0; i < 1000; ++i)
        few << QStringLiteral("p%1.jpg").arg(i);
    for (int i = 0; i < 10000; i += 10)
        many << QStringLiteral("p%1.jpg").arg(i);
    double perFew = 1e9;
    double perMany = 1e9;
    for (int round = 0; round < 3; ++round) {
        perFew = std::min(perFew, readEachMember(deflated, few));
        perMany = std::min(perMany, readEachMember(large, many));
    }
    std::printf("  one member opened and read: archive of 10,000 %.1f us, of 1,000 %.1f us, ratio %.2f (goal <= 1.20)%s\n",
                perMany * 1e6, perFew * 1e6, perMany / perFew, outside(perFew > 0 && perMany > 0 && perMany / perFew <= 1.2));

    // A bomb: 2 GB of zeros in one member, against a folder of one small picture.
    const QString bomb = work.path() + QStringLiteral("/bomb.zip");
    {
        ZipFixtureWriter writer(bomb);
        writer.addZeros("bomb.jpg", qint64(2) << 30);
        if (!writer.finish()) {
            std::printf("  cannot write the bomb\n");
            return 1;
        }
    }
    files::EntryFacts facts;
    files::entryFacts(bomb, facts);
    const QString one = work.path() + QStringLiteral("/one");
    QDir().mkpath(one);
    writePhotoSet(one, QStringLiteral("p"), 1, 320, 240, 6);
    const QByteArray program = BATCHPIC_EXE;
    ChildRun reference;
    ChildRun run;
    for (int round = 0; round < 3; ++round) {
        const ChildRun r = runChild({program, "verify", files::nameToBytes(one)});
        const ChildRun b = runChild({program, "verify", files::nameToBytes(bomb)});
        if (round == 0 || r.seconds < reference.seconds)
            reference = r;
        if (round == 0 || b.seconds < run.seconds)
            run = b;
    }
    std::printf("  2 GB of zeros in one member (%.1f MB deflated): peak %.1f MB, %.3f s, status %d; one picture in a folder: peak %.1f MB, %.3f s;"
                " ratios %.2f and %.2f (goal <= 1.3 GB, < 1 s)%s\n",
                facts.size / 1048576.0, run.peakKb / 1024.0, run.seconds, run.status, reference.peakKb / 1024.0, reference.seconds,
                double(run.peakKb) / reference.peakKb, run.seconds / reference.seconds,
                outside(run.peakKb <= 1300 * 1024 && run.seconds < 1.0 && run.status == 1));
    return 0;
}
