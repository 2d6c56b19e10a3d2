#include "base/job_driver.h"

#include <QPointer>
#include <QScopeGuard>
#include <chrono>

#include "base/gui_call.h"
#include "base/run_progress.h"
#include "base/task_parcel.h"
#include "base/waits.h"
#include "pool/worker_pool.h"

RunEnd feedPool(WorkerPool& pool, int pending, const std::function<int()>& feed)
{
    while (pending > 0) {
        pumpEvents();
        if (windowClosing()) {
            windDown(pool);
            return RunEnd::WindowClosed;
        }
        // Until the next message pass a worker that comes free is fed at once, so small
        // pictures never wait out the pass.
        pending = feed();
        const auto nextPass = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while (pending > 0 && waitServingGuiCalls(nextPass))
            pending = feed();
    }
    return RunEnd::Finished;
}

RunEnd drainPool(WorkerPool& pool)
{
    while (!pool.isIdle()) {
        if (pool.getState() == WorkerPool::Stopped)
            return RunEnd::StoppedElsewhere;
        pumpSleep(10);
        if (windowClosing()) {
            windDown(pool);
            return RunEnd::WindowClosed;
        }
    }
    if (pool.getState() == WorkerPool::Running)
        pool.stop();
    while (pool.getState() != WorkerPool::Stopped)
        pumpSleep(10);
    return RunEnd::Finished;
}

void windDown(WorkerPool& pool)
{
    pool.stop(WorkerPool::DiscardWait, {}, 1);
    parcel::closeAll(); // the dropped tasks' parcels have no reader left
}

namespace {
// GUI thread only: the tasks reach them inside runOnGui. A page that is gone leaves it null.
QPointer<QObject> runPage;
std::uint64_t runGeneration = 0;
RunProgress* runProgress = nullptr; // the current run's
} // namespace

JobRun::JobRun(QObject& page, WorkerPool& pool) : pool(pool)
{
    runPage = &page;
    ++runGeneration;
}

bool JobRun::underWay()
{
    return RunGuard::active();
}

bool JobRun::startPool(int threads)
{
    pool.stop();
    return pool.start({}, threads, {}, 1, {});
}

int JobRun::feedIdleWorkers(const JobSteps& steps)
{
    // Every idle worker not yet fed gets the next piece.
    int pending = steps.countPending();
    for (int free = pool.getIdleThreadCount() - pool.getQueuedTaskCount(); free > 0 && pending > 0; --free) {
        if (!steps.handOverNext(pending))
            break;
        pending = steps.countPending();
    }
    return pending;
}

void JobRun::run(QWidget& window, const JobSteps& steps)
{
    const int pending = steps.countPending();
    RunProgress progress(window, pending);
    runProgress = &progress;
    const auto forget = qScopeGuard([] { runProgress = nullptr; });
    if (steps.started)
        steps.started();
    if (feedPool(pool, pending, [&] { return feedIdleWorkers(steps); }) == RunEnd::WindowClosed)
        return;
    if (steps.handedOver)
        steps.handedOver();
    if (drainPool(pool) != RunEnd::Finished)
        return;
    if (steps.finished)
        steps.finished();
}

std::uint64_t JobRun::latestGeneration()
{
    return runGeneration;
}

void JobRun::advance()
{
    if (runProgress)
        runProgress->advance();
}

QObject* JobRun::latestPage()
{
    return runPage.data();
}
