// The verification run through the real window ("选择", then "验证图片") against a bare
// full decode of the same files with QImageReader on every core, side by side:
// 1,000 photos of 1600 × 1200 and 5,000 of 480 × 480, with 10 threads typed in. Also the
// GUI thread's largest gap between timer ticks during each run, and peak memory.
#include <QTemporaryDir>
#include <cstdio>

#include "photo_set.h"
#include "window_run.h"

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    WindowBench bench(10);

    struct Set {
        const char* label;
        int count, width, height;
        double goal; // the run's time against the bare full decode, at most
    };
    const Set sets[] = {
        {"1600x1200 photos", 1000, 1600, 1200, 0.55},
        {"480x480 photos", 5000, 480, 480, 0.6},
    };
    std::printf("verification run through the window vs bare QImageReader full decode, %d cores\n", coreCount());
    bool ok = true;
    for (const Set& set : sets) {
        QTemporaryDir dir;
        const std::vector<QString> paths = writePhotoSet(dir.path(), QStringLiteral("p"), set.count, set.width, set.height, 6);
        bareFullDecode(paths); // warms the page cache the same way for both
        const auto start = std::chrono::steady_clock::now();
        const bool decodedAll = bareFullDecode(paths);
        const double bare = secondsSince(start);
        const WindowBench::Figures run = bench.verify(dir.path());
        const double ratio = run.seconds / bare;
        const bool within = ratio <= set.goal && run.largestGapMs <= 100 && run.gapP99Ms <= 30
            && run.done == set.count && decodedAll;
        ok = ok && within;
        std::printf("  %-18s %5d files: run %.2f s, bare decode %.2f s, ratio %.2f (goal <= %.2f); "
                    "GUI gaps: largest %.1f ms (goal <= 100), 99th percentile %.1f ms (goal <= 30); CPU %.0f %%%s\n",
                    set.label, set.count, run.seconds, bare, ratio, set.goal, run.largestGapMs, run.gapP99Ms, run.cpuShare * 100,
                    within ? "" : "  OUTSIDE");
    }
    const double peakMb = statusKb("VmHWM") / 1024.0;
    std::printf("  peak memory %.0f MB with 10 threads: %.2f of the 1 GB goal\n", peakMb, peakMb / 1024.0);
    std::printf("  %s\n", ok && peakMb < 1024 ? "within the goals" : "OUTSIDE the goals");
    return 0;
}
