// "修改分辨率" at the largest size a batch accepts, 16384 × 16384 (256 megapixels), through the
// real window: the process's peak memory during the run against the decode budget that every
// decode shares, measured in the same run. Each output alone is a 768 MB BMP; before the
// batch counted against the budget, 2 items took 5 GB and 6 items 8 GB.
// With "--stage-png", a 15000 × 15000 PNG is on the crop stage while a batch of 6000 × 6000
// PNGs (144 MB each decoded) is resized to 1600 × 1200: the picture the stage keeps counts
// against the same budget as the workers' decodes, so the whole process stays near it (goal:
// a peak of at most 1.3 GB; 1.81 GB when the stage's picture was outside the budget).
// Usage: bench_batch_budget [count] [--stage-png]
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "picture/decode_budget.h"
#include "photo_set.h"
#include "plain_png.h"
#include "window_run.h"

namespace {

constexpr int stageSide = 15000;

const char* holdingText(StageHolding held)
{
    switch (held) {
    case StageHolding::Whole:
        return "whole";
    case StageHolding::Reduced:
        return "shrunk";
    case StageHolding::TooLarge:
        return "too large to show";
    case StageHolding::Unreadable:
        return "unreadable";
    case StageHolding::Nothing:
        return "nothing";
    }
    return "";
}

// Puts the picture on the stage as a dropped file and lets messages through until it is whole.
bool showOnStage(Stage& stage, const QString& path)
{
    stage.showFile(path);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!stage.pictureWhole() && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return stage.pictureWhole();
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    int count = 0;
    bool stagePng = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--stage-png") == 0)
            stagePng = true;
        else
            count = std::max(1, std::atoi(argv[i]));
    }
    if (count == 0)
        count = stagePng ? 8 : 4;
    // The batch's source and target: with the stage's picture, large PNGs decoded whole and
    // shrunk, so that the workers' decodes take the budget.
    const int sourceSide = stagePng ? 6000 : 0;
    const QSize target = stagePng ? QSize(1600, 1200) : QSize(16384, 16384);
    constexpr double goal = 1.15; // near the budget: the budget plus what a process holds anyway
    constexpr double stageGoalBytes = 1.3e9;

    QTemporaryDir photos;
    QTemporaryDir out;
    QTemporaryDir large;
    if (stagePng) {
        for (int i = 0; i < count; ++i) {
            const QString name = photos.path() + QStringLiteral("/p%1.png").arg(i);
            if (!files::writeWhole(name, plainPng(sourceSide, sourceSide, qRgb(40 + 20 * i, 200 - 10 * i, 90)))) {
                std::printf("could not write %s\n", qPrintable(name));
                return 1;
            }
        }
    } else {
        writePhotoSet(photos.path(), QStringLiteral("p"), count, 1600, 1200, 6);
    }
    const QString largePath = large.path() + QStringLiteral("/large.png");
    if (stagePng && !files::writeWhole(largePath, plainPng(stageSide, stageSide, qRgb(90, 90, 90)))) {
        std::printf("could not write the %d x %d PNG\n", stageSide, stageSide);
        return 1;
    }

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
        window->control<QLineEdit>(QStringLiteral("编辑框3"))->setText(QString::number(target.width()));
        window->control<QLineEdit>(QStringLiteral("编辑框4"))->setText(QString::number(target.height()));
        QApplication::processEvents();
        if (stagePng) {
            Stage& stage = *window->control<Stage>(QStringLiteral("动画框1"));
            if (!showOnStage(stage, largePath)) {
                std::printf("the %d x %d PNG never arrived on the stage\n", stageSide, stageSide);
                return 1;
            }
            std::printf("a %d x %d PNG on the stage: %s, from %d x %d pixels, %.0f MB kept under the budget\n",
                        stageSide, stageSide, holdingText(stage.holding()), stage.pictureSourceSize().width(),
                        stage.pictureSourceSize().height(), double(decodeBudget::kept()) / 1e6);
        }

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
        if (stagePng)
            std::printf("batch resize of %d PNGs of %dx%d to %dx%d through the window, %.1f s\n", count, sourceSide,
                        sourceSide, target.width(), target.height(), seconds);
        else
            std::printf("batch resize of %d photos of 1600x1200 to %dx%d through the window, %.1f s\n", count,
                        target.width(), target.height(), seconds);
        std::printf("  peak memory: %.0f MB before the run, %.0f MB during it; growth %.0f MB against the decode "
                    "budget of %.0f MB: ratio %.2f (goal <= %.2f); %d/%d written\n",
                    before / 1e6, peak / 1e6, (peak - before) / 1e6, budget / 1e6, ratio, goal, done, count);
        if (stagePng) {
            std::printf("  with the picture on the stage: peak %.0f MB against the decode budget of %.0f MB: ratio %.2f; "
                        "goal: peak <= %.0f MB\n",
                        peak / 1e6, budget / 1e6, peak / budget, stageGoalBytes / 1e6);
            std::printf("  %s\n", peak <= stageGoalBytes && done == count ? "within the goals" : "OUTSIDE the goals");
        } else {
            std::printf("  %s\n", ratio <= goal && done == count ? "within the goals" : "OUTSIDE the goals");
        }
        window.reset();
    }
    releaseGlobals();
    return 0;
}
