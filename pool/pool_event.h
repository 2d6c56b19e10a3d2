#pragma once
// The pool's event: a flag that threads wait on, auto-reset (one waiter consumes each
// signal) or manual-reset (stays signalled until reset). A closed event refuses sets and
// fails every wait, so that nobody sleeps on an event of a cycle that has ended.
#include <atomic>
#include <condition_variable>
#include <mutex>

enum class WaitResult { Signalled, TimedOut, Failed };

class PoolEvent {
public:
    explicit PoolEvent(bool manualReset);
    PoolEvent(const PoolEvent&) = delete;
    PoolEvent& operator=(const PoolEvent&) = delete;

    // Makes the event usable again for a new cycle, signalled or not.
    void open(bool signalled);
    // Wakes every waiter with a failure; later sets fail and waits fail at once.
    void close();

    bool set();
    bool reset();
    // timeoutMs below 0 waits without a limit; 0 only tests.
    WaitResult wait(int timeoutMs);

private:
    static constexpr int closedValue = -1;
    bool consume();

    const bool manual_;
    // 1 signalled, 0 not, -1 closed: read without the lock on the task path.
    std::atomic<int> value_{closedValue};
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiters_ = 0;
};
