#include "base/job_driver.h"

#include <chrono>

#include "base/gui_call.h"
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
