// "修改分辨率" at the largest size a batch accepts, 16384 × 16384 (256 megapixels), through the
// real window: the process's peak memory during the run against the decode budget that every
// decode shares, measured in the same run. Each output alone is a 768 MB BMP; before the
// batch counted against the budget, 2 items took 5 GB and 6 items 8 GB.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

#include "base/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "picture/decode_budget.h"
#include "photo_set.h"
#include "window_run.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4;
    constexpr int side = 16384;
    constexpr double goal = 1.15; // near the budget: the budget plus what a process holds anyway

    QTemporaryDir photos;
    QTemporaryDir out;
    writePhotoSet(photos.path(), QStringLiteral("p"), count, 1600, 1200, 6);

    configureProcess();
    constructGlobals();
    {
        auto dialogs = std::make_unique<BenchDialogs>();
        dialogs->folders.push_back(photos.path());
        std::unique_ptr<MainWindow> window = createMainWindow(std::move(dialogs));
        window->show();
        QApplication::processEvents();
        window->control<QPushButton>(QStringLiteral("按钮_选择图片路径"))->click();
        window->control<QLineEdit>(QStringLiteral("编辑框_修改存储路径"))->setText(out.path());
        window->control<QLineEdit>(QStringLiteral("编辑框3"))->setText(QString::number(side));
        window->control<QLineEdit>(QStringLiteral("编辑框4"))->setText(QString::number(side));
        QApplication::processEvents();

        const double before = double(statusKb("VmHWM")) * 1024;
        const auto start = std::chrono::steady_clock::now();
        window->control<QPushButton>(QStringLiteral("按钮_批量修改分辨率"))->click();
        const double seconds = secondsSince(start);
        const double peak = double(statusKb("VmHWM")) * 1024;

        const CropList list = window->cropPage()->list();
        int done = 0;
        for (int p = 0; p < list.count(); ++p)
            done += list.text(p, cropcol::Mark) == QStringLiteral("修改成功");
        const double budget = double(decodeBudget::total());
        const double ratio = (peak - before) / budget;
        std::printf("batch resize of %d photos of 1600x1200 to %dx%d through the window, %.1f s\n", count, side, side,
                    seconds);
        std::printf("  peak memory: %.0f MB before the run, %.0f MB during it; growth %.0f MB against the decode "
                    "budget of %.0f MB: ratio %.2f (goal <= %.2f); %d/%d written\n",
                    before / 1e6, peak / 1e6, (peak - before) / 1e6, budget / 1e6, ratio, goal, done, count);
        std::printf("  %s\n", ratio <= goal && done == count ? "within the goals" : "OUTSIDE the goals");
        window.reset();
    }
    releaseGlobals();
    return 0;
}
