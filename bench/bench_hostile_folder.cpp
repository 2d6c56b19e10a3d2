// The hostile folder (see tests/support/hostile_folder.h) with 2,000 good pictures through the
// real window: the verification run at 1, 10 and 64 threads, then the crop list's load and the
// batch resize. For each, the peak memory against the 1 GB goal and the GUI thread's largest
// gap between 5 ms timer ticks against the run's own length.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "app/frame.h"
#include "base/globals.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "bench_support.h"
#include "crop/crop_page.h"
#include "hostile_folder.h"
#include "scratch_folder.h"

namespace {
// Peak memory from here on: the kernel forgets the process's high-water mark.
void resetPeak()
{
    // If the file cannot be opened nothing is reset, and the later VmHWM reading covers the
    // process's whole life so far.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// One measured run: its wall time in seconds, the longest interval between two timer ticks in
// milliseconds, and the process's peak resident memory in MB.
struct Figures {
    double seconds;
    double largestGapMs;
    double peakMb;
};

// Ticks are delivered only while the event loop turns, so the gap figure comes from the events
// that `run` itself processes; a run that never turns the loop leaves it at 0. The time after the
// last tick is not counted, because the timer stops first.
Figures measure(const std::function<void()>& run)
{
    resetPeak();
    QTimer pulse;
    pulse.setInterval(5);
    auto last = std::chrono::steady_clock::now();
    double largest = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&last, &largest] {
        const auto now = std::chrono::steady_clock::now();
        largest = std::max(largest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    });
    pulse.start();
    const auto start = std::chrono::steady_clock::now();
    // Counts the first gap from the run's start rather than from when the timer was set up.
    last = start;
    run();
    const double seconds = secondsSince(start);
    pulse.stop();
    return {seconds, largest, statusKb("VmHWM") / 1024.0};
}

void print(const char* label, const Figures& f)
{
    // The gap is also shown as a share of the run: 40 ms in a 2 s run prints 0.020. OUTSIDE is
    // added only when the peak reaches 1024 MB.
    std::printf("  %-28s %6.2f s; peak memory %5.0f MB = %.2f of the 1 GB goal; largest GUI gap %6.1f ms = %.3f of the run%s\n",
                label, f.seconds, f.peakMb, f.peakMb / 1024.0, f.largestGapMs, f.largestGapMs / (f.seconds * 1000.0),
                f.peakMb < 1024 ? "" : "  OUTSIDE");
}
} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    configureProcess();
    constructGlobals();
    {
        QTemporaryDir dir;
        QTemporaryDir out;
        HostileFolder folder;
        if (!makeHostileFolder(dir.path(), 2000, folder))
            std::printf("  (some hostile entries could not be made)\n");
        files::faults::deny(dir.path() + QStringLiteral("/unreadable.jpg"));
        auto owned = std::make_unique<BenchDialogs>();
        BenchDialogs* dialogs = owned.get();
        std::unique_ptr<MainWindow> window = createMainWindow(std::move(owned));
        window->show();
        std::printf("hostile folder, %zu entries, through the window\n", folder.entries.size());
        // Each round reloads the folder through 选择 at the new thread count; only the 验证图片 click is
        // measured, so the loading time stays out of the figures.
        for (int threads : {1, 10, 64}) {
            window->control<QLineEdit>(QStringLiteral("编辑框_线程数量"))->setText(QString::number(threads));
            dialogs->folders.push_back(dir.path());
            window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
            const QByteArray label = "verification, " + QByteArray::number(threads) + " threads";
            print(label.constData(), measure([&window] { window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click(); }));
        }
        window->tabs()->setCurrentIndex(1);
        dialogs->folders.push_back(dir.path());
        print("crop list load", measure([&window] { window->control<QPushButton>(QStringLiteral("按钮_选择图片路径"))->click(); }));
        window->control<QLineEdit>(QStringLiteral("编辑框_修改存储路径"))->setText(out.path());
        print("batch resize to 304*365", measure([&window] { window->control<QPushButton>(QStringLiteral("按钮_批量修改分辨率"))->click(); }));
        files::faults::clear();
        onMainWindowDestroying(*window);
        emptyFolder(dir.path());
        emptyFolder(out.path());
    }
    releaseGlobals();
    return 0;
}
