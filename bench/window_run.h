#pragma once
// The verification run as a user starts it: the real window, "选择" on a folder, then
// "验证图片", with the GUI thread's pulse measured while the run lasts.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

#include "app/frame.h"
#include "app/globals.h"
#include "base/image_probe.h"
#include "app/main_window.h"
#include "bench_support.h"
#include "verify/verification_grid.h"

class WindowBench {
public:
    struct Figures {
        double seconds;
        double largestGapMs; // the longest the GUI thread went without serving a 5 ms timer
        int done;            // rows that reached "已完成"
    };

    explicit WindowBench(int threads)
    {
        configureImageDecoding();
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
        double largestGap = 0;
        QObject::connect(&pulse, &QTimer::timeout, [&last, &largestGap] {
            const auto now = std::chrono::steady_clock::now();
            largestGap = std::max(largestGap, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        pulse.start();
        last = std::chrono::steady_clock::now();
        const auto start = std::chrono::steady_clock::now();
        window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click();
        const double seconds = secondsSince(start);
        pulse.stop();

        VerificationGrid* grid = window->grid();
        int done = 0;
        for (int r = 1; r < grid->rowCount(); ++r)
            if (grid->cellText(r, 3) == QStringLiteral("已完成"))
                ++done;
        return {seconds, largestGap, done};
    }

private:
    BenchDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
};
