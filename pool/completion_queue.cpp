#include "pool/completion_queue.h"

#include <chrono>

void CompletionQueue::open()
{
    std::lock_guard lock(mutex_);
    packets_.clear();
    closed_ = false;
}

void CompletionQueue::close()
{
    std::deque<TaskPacket> dropped;
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
        dropped.swap(packets_);
        ready_.notify_all();
    }
}

bool CompletionQueue::post(const TaskPacket& packet)
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (closed_)
            return false;
        // Only a packet that lands in an empty queue wakes a taker; a taker that leaves
        // packets behind wakes the next one. A fast poster thus costs one wake per burst,
        // not one per packet, and no packet waits while a taker sleeps.
        wake = packets_.empty() && waiters_ > 0;
        packets_.push_back(packet);
    }
    // Waking outside the lock spares the woken taker a second sleep on the mutex.
    if (wake)
        ready_.notify_one();
    return true;
}

TakeResult CompletionQueue::take(TaskPacket& packet, int timeoutMs)
{
    std::unique_lock lock(mutex_);
    if (packets_.empty() && !closed_) {
        ++waiters_;
        if (timeoutMs < 0) {
            ready_.wait(lock, [this] { return closed_ || !packets_.empty(); });
        } else {
            ready_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                            [this] { return closed_ || !packets_.empty(); });
        }
        --waiters_;
    }
    if (closed_)
        return TakeResult::Failed;
    if (packets_.empty())
        return TakeResult::TimedOut;
    packet = packets_.front();
    packets_.pop_front();
    const bool wakeNext = !packets_.empty() && waiters_ > 0;
    lock.unlock();
    if (wakeNext)
        ready_.notify_one();
    return TakeResult::Taken;
}
