#pragma once
// Counts the pool's threads that exist, from just before their creation to their very
// last step, so that a new cycle and the pool's end can wait until stragglers are gone.
#include <condition_variable>
#include <mutex>

class ThreadTally {
public:
    ThreadTally() = default;
    ThreadTally(const ThreadTally&) = delete;
    ThreadTally& operator=(const ThreadTally&) = delete;

    void add();
    // The last thing a pool thread does with its pool.
    void remove();
    int count();
    // timeoutMs below 0 waits without a limit; true when no thread is left.
    bool waitForNone(int timeoutMs);

private:
    std::mutex mutex_;
    std::condition_variable gone_;
    int live_ = 0;
};
