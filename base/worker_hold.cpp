/*
 * One mutex-guarded flag and condition variable: pass blocks while the flag is set, and release
 * clears it and wakes every waiter.
 */
#include "base/worker_hold.h"

void WorkerHold::hold()
{
    std::lock_guard lock(mutex);
    held = true;
}

void WorkerHold::release()
{
    {
        std::lock_guard lock(mutex);
        held = false;
    }
    released.notify_all();
}

void WorkerHold::pass()
{
    std::unique_lock lock(mutex);
    released.wait(lock, [this] { return !held; });
}
