#include "verify/verification_run.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "app/globals.h"
#include "base/gui_call.h"
#include "base/integer_input.h"
#include "app/main_window.h"
#include "base/run_guard.h"
#include "base/waits.h"
#include "pool/section_lock.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"
#include "base/task_parcel.h"
#include "verify/verification_grid.h"

namespace {
constexpr std::uint32_t red = 0x0000FF;
constexpr std::uint32_t darkGreen = 0x008000;

// The window whose grid the tasks of the current run write into. GUI thread only: tasks
// reach it inside runOnGui.
QPointer<MainWindow> runWindow;

void setLabel(MainWindow& window, const char* name, const QString& text, std::optional<std::uint32_t> bgr = {})
{
    auto* label = window.control<QLabel>(QString::fromUtf8(name));
    label->setText(text);
    if (bgr) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, VerificationGridModel::colourFromBgr(*bgr));
        label->setPalette(palette);
    }
}

struct Limit {
    bool on;
    int width;
    int height;
};

// The pending rows normally form the block 1..pending, so the row to hand over is the one
// numbered like the count. A row finished after "清除验证" emptied it mid-run breaks the
// block; handing over the row at the count would then post a finished row again and again
// and the run would never end, so the last row still pending goes instead.
int nextRowToHandOver(const VerificationGrid& grid, int pending)
{
    if (grid.cellText(pending, 3).isEmpty())
        return pending;
    for (int r = grid.rowCount() - 1; r >= 1; --r)
        if (grid.cellText(r, 3).isEmpty())
            return r;
    return pending;
}

// The window went while the run was under way: drop what is queued, let the running
// tasks end (they write nothing now) while messages still pass, and leave.
void windDown()
{
    gPool->stop(WorkerPool::DiscardWait, {}, 1);
}
} // namespace

int countPendingRows(const VerificationGrid& grid)
{
    return grid.pendingRowCount();
}

QString summariseResults(const VerificationGrid& grid)
{
    int succeeded = 0;
    int failed = 0;
    const QString success = QStringLiteral("成功");
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.cellText(r, 5) == success)
            ++succeeded;
        else
            ++failed;
    }
    return QStringLiteral("成功：") + QString::number(succeeded) + QStringLiteral(" 失败：") + QString::number(failed);
}

RowOutcome judgeRow(const PictureFacts& facts, bool limitOn, int limitWidth, int limitHeight)
{
    RowOutcome outcome;
    outcome.resolution = QString::number(facts.width) + QLatin1Char('*') + QString::number(facts.height);
    const QString failure = QStringLiteral("失败");
    const QString success = QStringLiteral("成功");
    if (facts.verdict == PictureVerdict::NoPicture) {
        outcome = {outcome.resolution, failure, QStringLiteral("非图片文件，或者图片不存在"), true};
    } else if (facts.verdict == PictureVerdict::Damaged) {
        outcome = {outcome.resolution, failure, QStringLiteral("图片已损坏"), true};
    } else if (limitOn && (facts.width > limitWidth || facts.height > limitHeight)) {
        outcome = {outcome.resolution, failure, QStringLiteral("分辨率过高"), true};
    } else if (limitOn) {
        outcome = {outcome.resolution, success, QStringLiteral("分辨率正常"), false};
    } else {
        outcome = {outcome.resolution, success, QStringLiteral("图片正常"), false};
    }
    return outcome;
}

void verifyRow(std::int32_t row, std::int32_t parcelNumber)
{
    parcel::rewind(parcelNumber);
    const QString path = parcel::readText(parcelNumber);
    parcel::readText(parcelNumber); // the name travels along; the check needs the path only
    const std::uint64_t generation = parcel::generation(parcelNumber);
    parcel::close(parcelNumber);

    if (!gPool->waitUntilRunning())
        return;
    gPool->signalProgress();

    // The check is reentrant: workers decode in parallel, outside the lock.
    thread_local ReadBuffer buffer;
    const PictureFacts facts = examinePictureFile(path, buffer);

    // The limit is read when the task runs, so a change during a run applies to later rows.
    gLock->enter();
    const std::optional<Limit> limit = readOnGui([] {
        MainWindow* w = runWindow.data();
        if (!w)
            return Limit{false, 0, 0};
        return Limit{w->control<QCheckBox>(QStringLiteral("选择框_现在分辨率"))->isChecked(),
                     readInteger(w->control<QLineEdit>(QStringLiteral("编辑框1"))->text()),
                     readInteger(w->control<QLineEdit>(QStringLiteral("编辑框2"))->text())};
    });
    gLock->leave();
    if (!limit)
        return;

    const RowOutcome outcome = judgeRow(facts, limit->on, limit->width, limit->height);
    gLock->enter();
    runOnGui([row, generation, outcome] {
        MainWindow* w = runWindow.data();
        if (!w)
            return;
        VerificationGrid* grid = w->grid();
        // The folder was chosen anew since this row was handed over: the row is not ours.
        if (grid->generation() != generation || row < 1 || row >= grid->rowCount())
            return;
        grid->setCellText(row, 3, QStringLiteral("已完成"));
        grid->setCellText(row, 4, outcome.resolution);
        grid->setCellText(row, 5, outcome.result);
        grid->setCellText(row, 6, outcome.reason);
        if (outcome.failed)
            grid->setCellColour(row, 6, row, 6, red);
    });
    gLock->leave();
}

void onVerifyClicked(MainWindow& window)
{
    // Tasks of a running job wait for this thread; a second driver would stop the pool
    // under them. The click is refused until the run has ended.
    if (RunGuard::active())
        return;
    RunGuard guard;
    runWindow = &window;
    VerificationGrid* grid = window.grid();

    const int threads = readInteger(window.control<QLineEdit>(QStringLiteral("编辑框_线程数量"))->text());
    gPool->stop();
    if (!gPool->start({}, threads, {}, 1, {}))
        return;

    int pending = countPendingRows(*grid);
    setLabel(window, "标签_任务状态", QStringLiteral("正在执行检测....."), red);
    while (pending > 0) {
        pumpEvents();
        if (windowClosing())
            return windDown();
        pending = countPendingRows(*grid);
        if (gPool->getIdleThreadCount() > 0 && pending > 0) {
            const int row = nextRowToHandOver(*grid, pending);
            const QString path = grid->cellText(row, 1);
            const QString name = grid->cellText(row, 2);
            const std::int32_t number = parcel::open();
            parcel::writeText(number, path);
            parcel::writeText(number, name);
            parcel::setGeneration(number, grid->generation());
            if (gPool->post(verifyRow, row, number)) {
                grid->setCellText(row, 3, QStringLiteral("正在执行"));
                grid->setCellText(row, 7, currentStamp());
            } else {
                parcel::close(number); // never handed over: nobody else will release it
            }
        }
        pumpSleep(1);
        if (windowClosing())
            return windDown();
    }
    setLabel(window, "标签_任务状态", QStringLiteral("任务完成"), darkGreen);

    while (!gPool->isIdle()) {
        if (gPool->getState() == WorkerPool::Stopped)
            return;
        pumpSleep(10);
        if (windowClosing())
            return windDown();
    }
    if (gPool->getState() == WorkerPool::Running)
        gPool->stop();
    while (gPool->getState() != WorkerPool::Stopped)
        pumpSleep(10);

    setLabel(window, "标签_验证结果", QStringLiteral("验证结果：") + summariseResults(*grid));
    gTools->trimWorkingSet();
}

void onClearVerificationClicked(MainWindow& window)
{
    VerificationGrid* grid = window.grid();
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int c = 3; c <= 6; ++c)
            grid->setCellText(r, c, QString());
}
