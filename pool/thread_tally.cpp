#include "pool/thread_tally.h"

#include <chrono>

void ThreadTally::add()
{
    std::lock_guard lock(mutex_);
    ++live_;
}

void ThreadTally::remove()
{
    // Notified under the lock: once a waiter sees 0, this thread no longer touches the
    // tally, and the pool that holds it may be destroyed.
    std::lock_guard lock(mutex_);
    if (--live_ == 0)
        gone_.notify_all();
}

int ThreadTally::count()
{
    std::lock_guard lock(mutex_);
    return live_;
}

bool ThreadTally::waitForNone(int timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (timeoutMs < 0) {
        gone_.wait(lock, [this] { return live_ == 0; });
        return true;
    }
    return gone_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return live_ == 0; });
}
