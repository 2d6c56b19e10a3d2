/*
 * Implements PoolEvent over one atomic value, a mutex and a condition variable. Set takes the lock
 * only to change the value and wake waiters. Reset and the auto-reset consume change the value by
 * compare-and-swap. Wait first tests without the lock, then sleeps under it. The waiters_ count
 * changes only under the lock and lets set and close skip notifying when nobody sleeps.
 */
#include "pool/pool_event.h"

#include <chrono>

PoolEvent::PoolEvent(bool manualReset)
    : manual_(manualReset)
{
}

void PoolEvent::open(bool signalled)
{
    std::lock_guard lock(mutex_);
    value_.store(signalled ? 1 : 0, std::memory_order_release);
}

void PoolEvent::close()
{
    std::lock_guard lock(mutex_);
    value_.store(closedValue, std::memory_order_release);
    if (waiters_ > 0)
        changed_.notify_all();
}

bool PoolEvent::set()
{
    // A worker sets the progress event after every task; when it is already signalled
    // there is nothing to do and no lock to take.
    const int now = value_.load(std::memory_order_acquire);
    if (now == 1)
        return true;
    if (now == closedValue)
        return false;
    std::lock_guard lock(mutex_);
    // Checked again under the lock, so that a close landing between the first load and the lock
    // still wins.
    if (value_.load(std::memory_order_relaxed) == closedValue)
        return false;
    value_.store(1, std::memory_order_release);
    if (waiters_ > 0) {
        if (manual_)
            changed_.notify_all();
        else
            changed_.notify_one();
    }
    return true;
}

bool PoolEvent::reset()
{
    int expected = 1;
    if (value_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
        return true;
    // An event already unsignalled counts as success; false only when it is closed.
    return expected == 0;
}

bool PoolEvent::consume()
{
    if (manual_)
        return value_.load(std::memory_order_acquire) == 1;
    int expected = 1;
    // Only the waiter whose swap turns 1 into 0 takes the signal, so one set wakes one consumer.
    return value_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

WaitResult PoolEvent::wait(int timeoutMs)
{
    if (consume())
        return WaitResult::Signalled;
    if (value_.load(std::memory_order_acquire) == closedValue)
        return WaitResult::Failed;
    if (timeoutMs == 0)
        return WaitResult::TimedOut;

    // The deadline is fixed once, so spurious wake-ups do not stretch the total wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(mutex_);
    ++waiters_;
    WaitResult result = WaitResult::TimedOut;
    for (;;) {
        if (consume()) {
            result = WaitResult::Signalled;
            break;
        }
        if (value_.load(std::memory_order_acquire) == closedValue) {
            result = WaitResult::Failed;
            break;
        }
        if (timeoutMs < 0) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, deadline) == std::cv_status::timeout) {
            // One last look: a set may have come with the time-out.
            result = consume() ? WaitResult::Signalled : WaitResult::TimedOut;
            break;
        }
    }
    --waiters_;
    return result;
}
