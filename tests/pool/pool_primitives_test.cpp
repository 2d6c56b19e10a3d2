// The pool's own primitives: the completion queue, the events and the clock.
#include "pool/completion_queue.h"
#include "pool/counter_ms.h"
#include "pool/pool_event.h"
#include "pool_test_support.h"

#include <gtest/gtest.h>
#include <thread>

using namespace poolTest;

// A take with a timeout of 0 returns at once. Packets must come out first in, first out, with all
// three fields intact. Once the queue is empty, a 10 ms take reports TimedOut; the later test
// shows Failed is kept for a closed queue.
TEST(CompletionQueue, HandsOutPacketsInPostingOrder)
{
    CompletionQueue queue;
    queue.open();
    for (std::int32_t i = 1; i <= 3; ++i)
        ASSERT_TRUE(queue.post(TaskPacket{i, -i, static_cast<std::uintptr_t>(100 + i)}));
    for (std::int32_t i = 1; i <= 3; ++i) {
        TaskPacket packet;
        ASSERT_EQ(queue.take(packet, 0), TakeResult::Taken);
        EXPECT_EQ(packet.arg1, i);
        EXPECT_EQ(packet.arg2, -i);
        EXPECT_EQ(packet.routine, static_cast<std::uintptr_t>(100 + i));
    }
    TaskPacket packet;
    EXPECT_EQ(queue.take(packet, 10), TakeResult::TimedOut);
}

TEST(CompletionQueue, ClosingDropsPacketsRefusesPostsAndFailsWaitingTakes)
{
    CompletionQueue queue;
    queue.open();
    ASSERT_TRUE(queue.post(TaskPacket{1, 2, 3}));
    // -1 is no TakeResult, so it shows the taker never returned a value. The taker waits with no
    // time limit (-1) on the empty second queue, so only closing that queue can end its take.
    std::atomic<int> blockedResult{-1};
    CompletionQueue second;
    second.open();
    std::thread taker([&second, &blockedResult] {
        TaskPacket packet;
        blockedResult = static_cast<int>(second.take(packet, -1));
    });
    // Closing the first queue while it holds a packet must drop the packet. Afterwards takes fail
    // even with no time limit, and posts are refused.
    queue.close();
    second.close();
    taker.join();
    EXPECT_EQ(blockedResult.load(), static_cast<int>(TakeResult::Failed));
    TaskPacket packet;
    EXPECT_EQ(queue.take(packet, -1), TakeResult::Failed);
    EXPECT_FALSE(queue.post(TaskPacket{1, 2, 3}));
    // Reopening gives an empty queue, so a take at timeout 0 times out instead of returning the
    // packet posted before the close.
    queue.open();
    EXPECT_EQ(queue.take(packet, 0), TakeResult::TimedOut) << "the dropped packet came back";
}

TEST(CompletionQueue, ABurstOfPacketsReachesEverySleepingTaker)
{
    // One wake per burst: the first taker must pass the wake on while packets remain.
    CompletionQueue queue;
    queue.open();
    std::atomic<int> taken{0};
    std::vector<std::thread> takers;
    for (int i = 0; i < 3; ++i) {
        takers.emplace_back([&queue, &taken] {
            TaskPacket packet;
            // Each take is bounded by deadlineMs, so a wake that is not passed on ends as a
            // timeout and a count below 3, not a hung test.
            if (queue.take(packet, deadlineMs) == TakeResult::Taken)
                taken.fetch_add(1);
        });
    }
    for (std::int32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(queue.post(TaskPacket{i, i, 1}));
    for (auto& taker : takers)
        taker.join();
    EXPECT_EQ(taken.load(), 3);
}

TEST(PoolEvent, AutoResetReleasesOneWaitPerSignal)
{
    PoolEvent event(false);
    event.open(false);
    EXPECT_EQ(event.wait(0), WaitResult::TimedOut);
    // Two sets before any wait leave a single signal: the first wait gets it, and the second times
    // out.
    event.set();
    event.set();
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(10), WaitResult::TimedOut);
}

TEST(PoolEvent, ManualResetStaysSignalledUntilReset)
{
    PoolEvent event(true);
    // Opened with true, the manual event starts signalled. Waits do not consume that signal; only
    // reset ends it.
    event.open(true);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_EQ(event.wait(0), WaitResult::Signalled);
    EXPECT_TRUE(event.reset());
    EXPECT_EQ(event.wait(10), WaitResult::TimedOut);
}

TEST(PoolEvent, SetWakesABlockedWaiterAndCloseFailsOne)
{
    // The loop runs twice, once ending the blocked wait by set (Signalled) and once by close
    // (Failed).
    for (const bool closeIt : {false, true}) {
        PoolEvent event(false);
        event.open(false);
        std::atomic<int> result{-1};
        std::thread waiter([&event, &result] { result = static_cast<int>(event.wait(-1)); });
        if (closeIt)
            event.close();
        else
            event.set();
        waiter.join();
        EXPECT_EQ(result.load(), static_cast<int>(closeIt ? WaitResult::Failed : WaitResult::Signalled));
    }
    // This event is never opened, so set returns false and a wait with no limit fails at once
    // instead of blocking.
    PoolEvent closed(true);
    EXPECT_FALSE(closed.set()) << "a new event is closed until a cycle opens it";
    EXPECT_EQ(closed.wait(-1), WaitResult::Failed);
}

TEST(CounterMs, NeverDecreases)
{
    std::int64_t last = counterMs();
    // Each of 100000 consecutive reads must be no smaller than the one before.
    for (int i = 0; i < 100000; ++i) {
        const std::int64_t now = counterMs();
        ASSERT_GE(now, last);
        last = now;
    }
}
