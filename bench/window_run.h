#pragma once
// The verification run as a user starts it: the real window, "选择" on a folder, then
// "验证图片", with the GUI thread's pulse measured while the run lasts.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "app/frame.h"
#include "app/globals.h"
#include "base/image_probe.h"
#include "app/main_window.h"
#include "bench_support.h"
#include "verify/verification_grid.h"

inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class WindowBench {
public:
    struct Figures {
        double seconds;
        double largestGapMs; // the longest the GUI thread went without serving a 5 ms timer
        double gapP99Ms;     // the 99th percentile of those gaps
        double cpuShare;     // process CPU time over wall time times the cores: 1 is every core busy
        int done;            // rows that reached "已完成"
    };

    explicit WindowBench(int threads)
    {
        configureProcess();
        constructGlobals();
        auto owned = std::make_unique<BenchDialogs>();
        dialogs = owned.get();
        window = createMainWindow(std::move(owned));
        window->control<QLineEdit>(QStringLiteral("编辑框_线程数量"))->setText(QString::number(threads));
        window->show();
        QApplication::processEvents();
    }
    ~WindowBench()
    {
        window.reset();
        releaseGlobals();
    }

    Figures verify(const QString& folder)
    {
        dialogs->folders.push_back(folder);
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
        QApplication::processEvents();

        QTimer pulse;
        pulse.setInterval(5);
        auto last = std::chrono::steady_clock::now();
        std::vector<double> gaps;
        QObject::connect(&pulse, &QTimer::timeout, [&last, &gaps] {
            const auto now = std::chrono::steady_clock::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        pulse.start();
        last = std::chrono::steady_clock::now();
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click();
        const double seconds = secondsSince(start);
        const double cpu = processCpuSeconds() - cpuBefore;
        pulse.stop();

        VerificationGrid* grid = window->grid();
        int done = 0;
        for (int r = 1; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 3) == QStringLiteral("已完成"))
                ++done;
        std::sort(gaps.begin(), gaps.end());
        const double largestGap = gaps.empty() ? 0 : gaps.back();
        const double p99 = gaps.empty() ? 0 : gaps[std::min(gaps.size() - 1, gaps.size() * 99 / 100)];
        return {seconds, largestGap, p99, cpu / (seconds * coreCount()), done};
    }

private:
    BenchDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
};
