// The tasks' lock: recursive for its owner, exclusive against other threads.
#include "pool/section_lock.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

namespace {
// The probe runs on a fresh thread, which can never already own the lock. If it gets in, it leaves
// again so the lock's count is unchanged. The join comes before entered is read, so the thread's
// write is visible.
bool tryFromOtherThread(SectionLock& lock)
{
    bool entered = false;
    std::thread other([&lock, &entered] {
        entered = lock.tryEnter();
        if (entered)
            lock.leave();
    });
    other.join();
    return entered;
}
} // namespace

TEST(SectionLock, TryEnterSucceedsWhenFreeOrOwnedAndFailsWhileAnotherHolds)
{
    SectionLock lock;
    EXPECT_TRUE(tryFromOtherThread(lock));
    ASSERT_TRUE(lock.tryEnter());
    // A second tryEnter by the owner succeeds, so the owner now holds two entries and two leaves
    // are needed before another thread can get in.
    EXPECT_TRUE(lock.tryEnter()) << "the owner enters again";
    EXPECT_FALSE(tryFromOtherThread(lock));
    lock.leave();
    lock.leave();
    EXPECT_TRUE(tryFromOtherThread(lock));
}

TEST(SectionLock, AThreadThatEnteredTwiceMustLeaveTwice)
{
    SectionLock lock;
    lock.enter();
    lock.enter();
    lock.leave();
    // One of two leaves still leaves the lock held by this thread.
    EXPECT_FALSE(tryFromOtherThread(lock));
    std::atomic<bool> entered{false};
    lock.leave();
    // After the second leave the lock is free, so this blocking enter must return and the join
    // cannot hang.
    std::thread other([&lock, &entered] {
        lock.enter();
        entered = true;
        lock.leave();
    });
    other.join();
    EXPECT_TRUE(entered.load());
}

TEST(SectionLock, SerialisesThreadsThatShareState)
{
    SectionLock lock;
    // shared is a plain long. The total of 4 × 10000 = 40000 holds only if the lock keeps
    // increments from interleaving.
    long shared = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&lock, &shared] {
            for (int i = 0; i < 10000; ++i) {
                lock.enter();
                ++shared;
                lock.leave();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(shared, 40000);
}
