// "修改分辨率" through the real window ("选择图片路径" on a folder, then the run) against a bare
// loop on every core that does the same work per photo: decode and stretch with the same
// quality, the same 24-bit BMP bytes, the same write. 1,000 photos of
// 1600 × 1200 to 304 × 365, side by side in one run, best of two rounds each after one
// untimed round of both; also the GUI thread's largest gap between timer ticks during the run.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "files/files.h"
#include "crop/bmp_bytes.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "picture/display_decode.h"
#include "photo_set.h"
#include "window_run.h"

namespace {
const QSize target(304, 365);

QString outputOf(const QString& folder, const QString& path)
{
    return folder + path.mid(path.lastIndexOf(QLatin1Char('/'))) + QStringLiteral(".jpg");
}

// Decoded within the budget, shrunk by the decoder where it can, then stretched smoothly.
QImage decodeStretched(const QString& path, QSize size)
{
    DisplayRequest request;
    request.box = size;
    request.ahead = false;
    QImage picture = decodeFileForDisplay(path, request, {}).image;
    if (!picture.isNull() && picture.size() != size)
        picture = picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}

// The reference: every photo decoded, stretched, turned into BMP bytes and written.
int bareResize(const std::vector<QString>& paths, const QString& folder)
{
    std::atomic<int> written{0};
    onThreads(int(paths.size()), coreCount(), [&](int i) {
        const QByteArray bytes = bmp24Bytes(decodeStretched(paths[i], target));
        if (!bytes.isEmpty() && files::writeWhole(outputOf(folder, paths[i]), bytes))
            written.fetch_add(1);
    });
    return written.load();
}

// The longest the GUI thread goes without serving a 5 ms timer while it is alive.
class GuiPulse {
public:
    GuiPulse()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            largestMs = std::max(largestMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        last = std::chrono::steady_clock::now();
        timer.start();
    }
    double largestGapMs() const { return largestMs; }

private:
    QTimer timer;
    std::chrono::steady_clock::time_point last;
    double largestMs = 0;
};

class ResizeWindow {
public:
    struct Figures {
        double seconds;
        double largestGapMs;
        double cpuShare; // process CPU time over wall time times the cores
        int done;        // items marked "修改成功"
    };

    ResizeWindow(const QString& photos, const QString& out)
    {
        configureProcess();
        constructGlobals();
        auto owned = std::make_unique<BenchDialogs>();
        owned->folders.push_back(photos);
        window = createMainWindow(std::move(owned));
        window->show();
        QApplication::processEvents();
        window->control<QPushButton>(QStringLiteral("按钮_选择图片路径"))->click();
        window->control<QLineEdit>(QStringLiteral("编辑框_修改存储路径"))->setText(out);
    }
    ~ResizeWindow()
    {
        window.reset();
        releaseGlobals();
    }

    Figures run()
    {
        window->control<QPushButton>(QStringLiteral("按钮_清除标识"))->click();
        QApplication::processEvents();
        GuiPulse pulse;
        const double cpuBefore = processCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        window->control<QPushButton>(QStringLiteral("按钮_批量修改分辨率"))->click();
        const double seconds = secondsSince(start);
        const double cpu = processCpuSeconds() - cpuBefore;
        const CropList list = window->cropPage()->list();
        int done = 0;
        for (int p = 0; p < list.count(); ++p)
            done += list.text(p, cropcol::Mark) == QStringLiteral("修改成功");
        return {seconds, pulse.largestGapMs(), cpu / (seconds * coreCount()), done};
    }

private:
    std::unique_ptr<MainWindow> window;
};
} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);

    // A smaller set may be named on the command line, for profiling.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    constexpr double goal = 1.0;
    constexpr double gapGoalMs = 30;
    constexpr double busyGoal = 0.9; // the cores' share kept busy by the window's run
    QTemporaryDir photos;
    QTemporaryDir bareOut;
    QTemporaryDir windowOut;
    const std::vector<QString> paths = writePhotoSet(photos.path(), QStringLiteral("p"), count, 1600, 1200, 6);
    ResizeWindow window(photos.path(), windowOut.path());

    std::printf("batch resize of %d photos of 1600x1200 to 304x365 through the window vs a bare loop, %d cores\n",
                count, coreCount());
    // Warms the page cache and leaves both outputs in place, so that both rounds overwrite.
    bareResize(paths, bareOut.path());
    window.run();
    double bare = 1e9;
    ResizeWindow::Figures best{1e9, 0, 0, 0};
    int bareWritten = 0;
    for (int round = 0; round < 2; ++round) {
        const auto start = std::chrono::steady_clock::now();
        bareWritten = bareResize(paths, bareOut.path());
        const double b = secondsSince(start);
        bare = std::min(bare, b);
        const ResizeWindow::Figures f = window.run();
        std::printf("  round %d: window %.2f s (CPU %.0f %%, largest GUI gap %.1f ms), bare %.2f s\n", round + 1,
                    f.seconds, f.cpuShare * 100, f.largestGapMs, b);
        // Other work on the machine stretches a round now and then: each figure is the best
        // of the rounds, the bare loop's too.
        if (round == 0 || f.seconds < best.seconds)
            best.seconds = f.seconds, best.cpuShare = f.cpuShare;
        best.largestGapMs = round == 0 ? f.largestGapMs : std::min(best.largestGapMs, f.largestGapMs);
        best.done = f.done;
    }

    // The window writes what the bare loop writes.
    int same = 0;
    for (const QString& path : paths) {
        QByteArray a;
        QByteArray b;
        same += files::readWhole(outputOf(bareOut.path(), path), a, 1 << 20)
            && files::readWhole(outputOf(windowOut.path(), path), b, 1 << 20) && a == b;
    }
    const double ratio = best.seconds / bare;
    const bool within = ratio <= goal && best.largestGapMs <= gapGoalMs && best.cpuShare >= busyGoal
        && best.done == count && bareWritten == count && same == count;
    std::printf("  best: window %.2f s, bare %.2f s, ratio %.2f (goal <= %.1f); cores %.0f %% busy (goal >= %.0f %%); "
                "largest GUI gap %.1f ms (goal <= %.0f); %d/%d marked, %d/%d outputs byte-identical\n",
                best.seconds, bare, ratio, goal, best.cpuShare * 100, busyGoal * 100, best.largestGapMs, gapGoalMs,
                best.done, count, same, count);
    std::printf("  %s\n", within ? "within the goals" : "OUTSIDE the goals");
    return 0;
}
