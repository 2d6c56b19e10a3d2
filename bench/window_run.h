#pragma once
// The real window as a user drives it, with the GUI thread's pulse measured meanwhile: the
// verification run ("选择" on a folder, then "验证图片"), and a click on a grid row until its
// picture is shown.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "app/frame.h"
#include "base/globals.h"
#include "picture/image_probe.h"
#include "app/main_window.h"
#include "bench_support.h"
#include "verify/row_picture_loader.h"
#include "verify/verification_grid.h"
#include "verify/verification_page.h"

inline double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The GUI thread's pulse: a 5 ms timer whose ticks show how long the thread was away.
class GuiPulse {
public:
    GuiPulse()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            gaps.push_back(std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        last = std::chrono::steady_clock::now();
        timer.start();
    }
    // Stops it; with `tail`, the time since the last tick counts as a gap too.
    std::vector<double> stop(bool tail = true)
    {
        timer.stop();
        if (tail)
            gaps.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - last).count());
        return gaps;
    }

private:
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    std::vector<double> gaps;
};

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

    struct RowClick {
        double largestGapMs; // the longest the GUI thread went without serving the pulse
        double shownMs;      // from the click until the picture is shown
    };

    // "选择" on `folder`: its entries become the grid's rows.
    void choose(const QString& folder)
    {
        dialogs->folders.push_back(folder);
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
        QApplication::processEvents();
    }

    // A click on the path cell of grid row `row` (from 1), as the user's mouse makes it, until
    // the row's picture is shown.
    RowClick clickRow(int row)
    {
        VerificationGrid* grid = window->grid();
        QWidget* viewport = grid->viewport();
        const QPointF at = QRectF(grid->visualRect(grid->model()->index(row - 1, 1))).center();
        const RowPictureLoader* loader = window->verificationPage()->rowPictures;
        GuiPulse pulse;
        const auto start = std::chrono::steady_clock::now();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent event(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        }
        // Blocks until something arrives (the pulse at the latest), so the wait takes no core.
        while (loader->busy())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double shown = secondsSince(start) * 1000;
        const std::vector<double> gaps = pulse.stop();
        return {*std::max_element(gaps.begin(), gaps.end()), shown};
    }

    // `work` run on the GUI thread with the same pulse: what a handler that does it holds up.
    static RowClick onGuiThread(const std::function<void()>& work)
    {
        GuiPulse pulse;
        const auto start = std::chrono::steady_clock::now();
        work();
        const double done = secondsSince(start) * 1000;
        QApplication::processEvents();
        const std::vector<double> gaps = pulse.stop();
        return {*std::max_element(gaps.begin(), gaps.end()), done};
    }

    Figures verify(const QString& folder)
    {
        choose(folder);
        GuiPulse pulse;
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click();
        const double seconds = secondsSince(start);
        const double cpu = processCpuSeconds() - cpuBefore;
        std::vector<double> gaps = pulse.stop(false);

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
