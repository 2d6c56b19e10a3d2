#include "verify/verification_run.h"

#include "base/globals.h"
#include "base/job_driver.h"
#include "base/job_task.h"
#include "base/resolution_text.h"
#include "base/waits.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"
#include "verify/verification_grid.h"
#include "verify/verification_page.h"
#include "verify/verification_texts.h"

namespace {
constexpr std::uint32_t red = 0x0000FF;
constexpr std::uint32_t darkGreen = 0x008000;

// The pending rows normally form the block 1..pending, so the row to hand over is the one
// numbered like the count. A row finished after "清除验证" emptied it mid-run breaks the
// block; handing over the row at the count would then post a finished row again and again
// and the run would never end, so the last row still pending goes instead.
int nextRowToHandOver(const VerificationGrid& grid, int pending)
{
    if (grid.cellText(pending, col::Status).isEmpty())
        return pending;
    for (int r = grid.rowCount() - 1; r >= 1; --r)
        if (grid.cellText(r, col::Status).isEmpty())
            return r;
    return pending;
}

// A row that fails whatever is at its path (the rest of a broken archive) is judged here,
// with nothing to read, and written as a task writes its row.
void recordStandingFailure(VerificationGrid& grid, int row, const QString& reason)
{
    grid.setCellText(row, col::Time, currentStamp());
    grid.setCellText(row, col::Status, vtext::done());
    grid.setCellText(row, col::Resolution, resolutionText(0, 0));
    grid.setCellText(row, col::Result, vtext::failure());
    grid.setCellText(row, col::Reason, vtext::brokenArchive() + reason);
    grid.setCellColour(row, col::Reason, row, col::Reason, red);
    JobRun::advance();
}

// Hands one row to the pool; false when the pool refused it (the row stays pending).
bool handOver(VerificationGrid& grid, int row)
{
    if (const QString reason = grid.model()->standingFailure(row); !reason.isEmpty()) {
        recordStandingFailure(grid, row, reason);
        return true;
    }
    if (!postTask(*gPool, verifyRow, row, {grid.cellText(row, col::Path), grid.cellText(row, col::Name)},
                  grid.generation()))
        return false;
    grid.setCellText(row, col::Status, vtext::inProgress());
    grid.setCellText(row, col::Time, currentStamp());
    return true;
}

// Judges the row with the limit in force now and writes its cells, in the row's order.
// GUI thread, under gLock.
void recordOutcome(VerificationPage& page, int row, std::uint64_t generation, const PictureFacts& facts)
{
    VerificationGrid* grid = page.grid;
    // The folder was chosen anew since this row was handed over: the row is not ours.
    if (grid->generation() != generation || row < 1 || row >= grid->rowCount())
        return;
    const VerificationPage::Limit limit = page.limit();
    const RowOutcome outcome = judgeRow(facts, limit.on, limit.width, limit.height);
    grid->setCellText(row, col::Status, vtext::done());
    grid->setCellText(row, col::Resolution, outcome.resolution);
    grid->setCellText(row, col::Result, outcome.result);
    grid->setCellText(row, col::Reason, outcome.reason);
    if (outcome.failed)
        grid->setCellColour(row, col::Reason, row, col::Reason, red);
    JobRun::advance();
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
    const QString success = vtext::success();
    for (int r = 1; r < grid.rowCount(); ++r) {
        if (grid.cellText(r, col::Result) == success)
            ++succeeded;
        else
            ++failed;
    }
    return QStringLiteral("成功：") + QString::number(succeeded) + QStringLiteral(" 失败：") + QString::number(failed);
}

void verifyRow(std::int32_t row, std::int32_t parcelNumber)
{
    runTask(*gPool, *gLock, parcelNumber, [row](const TaskInput& input) -> std::function<void()> {
        // The name travels along; the check needs the path only. The check is reentrant:
        // workers decode in parallel, outside the lock.
        thread_local ReadBuffer buffer;
        const PictureFacts facts = examinePictureFile(input.texts.value(0), buffer);
        // The limit is read when the outcome is shown, so a change during a run applies to
        // later rows, and the row is judged and written in the same call.
        return [row, generation = input.generation, facts] {
            if (VerificationPage* page = JobRun::page<VerificationPage>())
                recordOutcome(*page, row, generation, facts);
        };
    });
}

void runVerification(VerificationPage& page)
{
    // The click is refused until the run under way has ended.
    if (JobRun::underWay())
        return;
    JobRun run(page, *gPool);
    if (!run.startPool(page.threadCount()))
        return;

    VerificationGrid* grid = page.grid;
    JobSteps steps;
    steps.countPending = [grid] { return countPendingRows(*grid); };
    steps.handOverNext = [grid](int pending) { return handOver(*grid, nextRowToHandOver(*grid, pending)); };
    steps.started = [&page] { page.showRunState(vtext::checking(), red); };
    steps.handedOver = [&page] { page.showRunState(vtext::finished(), darkGreen); };
    steps.finished = [&page, grid] {
        page.showSummary(vtext::summaryPrefix() + summariseResults(*grid));
        gTools->trimWorkingSet();
    };
    run.run(page.window, steps);
}

void clearVerification(VerificationPage& page)
{
    VerificationGrid* grid = page.grid;
    for (int r = 1; r < grid->rowCount(); ++r)
        for (int c = col::Status; c <= col::Reason; ++c)
            grid->setCellText(r, c, QString());
}
