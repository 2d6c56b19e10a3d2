// The verification run through the real window ("选择", then "验证图片") against a bare
// full decode of the same files with QImageReader on every core, side by side:
//   1,000 photos of 1600 × 1200, 5,000 of 480 × 480, 12 noisy photos of 4000 × 3000.
// Also the GUI thread's largest gap between timer ticks during each run, and peak memory.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "app/frame.h"
#include "app/globals.h"
#include "app/image_probe.h"
#include "app/main_window.h"
#include "bench_support.h"
#include "photo_set.h"
#include "verify/verification_grid.h"

namespace {
struct RunFigures {
    double seconds;
    double largestGapMs;
    int done;
};

RunFigures runThroughWindow(QApplication& app, MainWindow& window, BenchDialogs& dialogs, const QString& folder)
{
    dialogs.folders.push_back(folder);
    window.control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    app.processEvents();

    // The GUI thread's pulse: a 5 ms timer whose largest gap tells the longest stall.
    QTimer pulse;
    pulse.setInterval(5);
    auto last = std::chrono::steady_clock::now();
    double largestGap = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        const auto now = std::chrono::steady_clock::now();
        largestGap = std::max(largestGap, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    pulse.start();
    last = std::chrono::steady_clock::now();
    const auto start = std::chrono::steady_clock::now();
    window.control<QPushButton>(QStringLiteral("按钮_验证图片"))->click();
    const double seconds = secondsSince(start);
    pulse.stop();

    VerificationGrid* grid = window.grid();
    int done = 0;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->cellText(r, 3) == QStringLiteral("已完成"))
            ++done;
    return {seconds, largestGap, done};
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    configureImageDecoding();
    constructGlobals();
    auto owned = std::make_unique<BenchDialogs>();
    BenchDialogs* dialogs = owned.get();
    auto window = createMainWindow(std::move(owned));
    window->control<QLineEdit>(QStringLiteral("编辑框_线程数量"))->setText(QStringLiteral("10"));
    window->show();
    app.processEvents();

    struct Set {
        const char* label;
        int count, width, height, noise;
        double goal; // the run's time against the bare full decode, at most
    };
    const Set sets[] = {
        {"1600x1200 photos", 1000, 1600, 1200, 6, 1.2},
        {"480x480 photos", 5000, 480, 480, 6, 2.0},
        {"4000x3000 noisy photos", 12, 4000, 3000, 40, 1.2},
    };
    std::printf("verification run through the window vs bare QImageReader full decode, %d cores\n", coreCount());
    bool ok = true;
    for (const Set& set : sets) {
        QTemporaryDir dir;
        const std::vector<QString> paths =
            writePhotoSet(dir.path(), QStringLiteral("p"), set.count, set.width, set.height, set.noise);
        bareFullDecode(paths); // warm the page cache the same way for both
        auto start = std::chrono::steady_clock::now();
        const bool decodedAll = bareFullDecode(paths);
        const double bare = secondsSince(start);
        const RunFigures run = runThroughWindow(app, *window, *dialogs, dir.path());
        const double ratio = run.seconds / bare;
        const bool within = ratio <= set.goal && run.largestGapMs <= 50 && run.done == set.count && decodedAll;
        ok = ok && within;
        std::printf("  %-24s %5d files: run %.2f s, bare decode %.2f s, ratio %.2f (goal <= %.1f); "
                    "largest GUI gap %.1f ms (goal <= 50)%s\n",
                    set.label, set.count, run.seconds, bare, ratio, set.goal, run.largestGapMs,
                    within ? "" : "  OUTSIDE");
    }
    const double peakMb = statusKb("VmHWM") / 1024.0;
    std::printf("  peak memory %.0f MB with 10 threads: %.2f of the 1 GB goal\n", peakMb, peakMb / 1024.0);
    window.reset();
    releaseGlobals();
    std::printf("  %s\n", ok && peakMb < 1024 ? "within the goals" : "OUTSIDE the goals");
    return 0;
}
