// Ending a cycle: the four stop modes, the time limit, repeated cycles on one pool, and
// destroying a pool that still has work.
#include "base/waits.h"
#include "pool_test_support.h"

#include <dirent.h>
#include <gtest/gtest.h>

using namespace poolTest;
using std::nullopt;

namespace {
// Counts every entry, including "." and "..", and gives 0 if the folder cannot be opened. Called
// on /proc/self/task it counts threads, and on /proc/self/fd open descriptors.
int entriesIn(const char* folder)
{
    int count = 0;
    if (DIR* dir = opendir(folder)) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

void expectCountersZero(const WorkerPool& pool)
{
    EXPECT_EQ(pool.getThreadCount(), 0);
    EXPECT_EQ(pool.getBusyThreadCount(), 0);
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);
    EXPECT_EQ(pool.getIdleThreadCount(), 0);
    EXPECT_TRUE(pool.isIdle());
}
} // namespace

// mode is passed to stop as a raw int so that out-of-range values can be tried. tasksRun is how
// many of the 25 tasks must finish.
struct StopCase {
    const char* name;
    int mode;
    bool waits;
    int tasksRun; // of 5 running and 20 queued
};

void PrintTo(const StopCase& c, std::ostream* out)
{
    *out << c.name;
}


class StopModes : public PoolTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopModes, RunOrDropQueuedTasksAndWaitOrNot)
{
    const StopCase& c = GetParam();
    ASSERT_TRUE(pool.start(5, 5));
    // Five tasks hold all five workers at the gate. The ceiling is 5, so the next 20 posts can
    // only queue.
    ASSERT_TRUE(occupyWorkers(5));
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(pool.post(gatedTask));
    ASSERT_EQ(pool.getQueuedTaskCount(), 20);

    if (c.waits) {
        // The stop runs on a thread of its own since it waits for the held tasks; it passes
        // messages while it waits, and its first pass says it has dealt with the queue.
        std::atomic<int> result{-1};
        WorkerPool* inner = &pool;
        const std::uint64_t passes = pumpPassCount();
        const int mode = c.mode;
        // The third argument 1 makes stop pass messages while it waits. result stays -1 until stop
        // returns.
        std::thread stopper([inner, mode, &result] { result = inner->stop(mode, nullopt, 1); });
        // The first pass shows the stop has already dealt with the queue. It cannot have returned
        // yet, because the held tasks still run.
        EXPECT_TRUE(pollUntil([passes] { return pumpPassCount() > passes; }));
        EXPECT_EQ(result.load(), -1) << "returned while tasks still ran";
        EXPECT_EQ(pool.getState(), WorkerPool::Stopping);
        record().gate.open();
        stopper.join();
        EXPECT_EQ(result.load(), 1);
    } else {
        EXPECT_TRUE(pool.stop(c.mode));
        EXPECT_EQ(pool.getState(), WorkerPool::Stopping);
        record().gate.open();
        ASSERT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
    }
    EXPECT_EQ(pool.getState(), WorkerPool::Stopped);
    expectCountersZero(pool);
    EXPECT_EQ(record().finished.load(), c.tasksRun);
    // The ceiling of 5 survives the stop.
    EXPECT_EQ(pool.getMaxThreadCount(), 5);
}

// Modes 0 to 3 are discard or finish, each with or without waiting. 7 and -1 must behave as 0.
// Discard modes run only the 5 held tasks; finish modes run all 25.
INSTANTIATE_TEST_SUITE_P(Pool, StopModes,
                         ::testing::Values(StopCase{"discardWait", 0, true, 5}, StopCase{"finishWait", 1, true, 25},
                                           StopCase{"discardNoWait", 2, false, 5},
                                           StopCase{"finishNoWait", 3, false, 25},
                                           StopCase{"modeSevenIsDiscardWait", 7, true, 5},
                                           StopCase{"modeMinusOneIsDiscardWait", -1, true, 5}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolTest, FinishWaitWithoutMessagesRunsEveryQueuedTask)
{
    ASSERT_TRUE(pool.start(2, 2));
    for (int i = 0; i < 200; ++i)
        ASSERT_TRUE(pool.post(noteTask, i));
    const std::uint64_t passes = pumpPassCount();
    // stop is given no message argument, so no pass may happen even though it waits for 200 tasks
    // on 2 workers.
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    EXPECT_EQ(pumpPassCount(), passes);
    EXPECT_EQ(record().finished.load(), 200);
    expectCountersZero(pool);
}

TEST_F(PoolTest, StopOnAStoppedPoolSucceedsAndOnAStartingOrStoppingOneFails)
{
    EXPECT_TRUE(pool.stop());
    EXPECT_EQ(pool.getState(), WorkerPool::Stopped);

    std::atomic<int> stoppedWhileStarting{-1};
    {
        WorkerPool* inner = &pool;
        // A stop issued while start is still creating its first worker must fail and leave that
        // start to end Running.
        CreationFaults faults([inner, &stoppedWhileStarting](ThreadRole role, int attempt) {
            if (role == ThreadRole::Worker && attempt == 1)
                stoppedWhileStarting = inner->stop(WorkerPool::DiscardWait);
            return false;
        });
        ASSERT_TRUE(pool.start(1, 1));
    }
    EXPECT_EQ(stoppedWhileStarting.load(), 0);
    EXPECT_EQ(pool.getState(), WorkerPool::Running);

    ASSERT_TRUE(occupyWorkers(1));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishNoWait));
    // While a stop is in progress, any further stop fails, whatever its mode.
    EXPECT_FALSE(pool.stop());
    EXPECT_FALSE(pool.stop(WorkerPool::DiscardNoWait));
    record().gate.open();
    EXPECT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
}

TEST_F(PoolTest, ATimeLimitedStopGivesUpAndThePoolStopsLater)
{
    for (const int pump : {0, 1}) {
        record().clear();
        ASSERT_TRUE(pool.start(1, 1));
        ASSERT_TRUE(occupyWorkers(1));
        const std::uint64_t passes = pumpPassCount();
        // With a 100 ms limit and a held task, stop gives up and returns false. The pool stays
        // Stopping, and messages pass only when pump is 1.
        EXPECT_FALSE(pool.stop(WorkerPool::DiscardWait, 100, pump)) << "pump " << pump;
        EXPECT_EQ(pool.getState(), WorkerPool::Stopping);
        EXPECT_EQ(pumpPassCount() > passes, pump == 1);
        // Until the held task ends, the Stopping pool refuses both a new start and another stop.
        EXPECT_FALSE(pool.start(1, 1));
        EXPECT_FALSE(pool.stop());
        record().gate.open();
        EXPECT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
        expectCountersZero(pool);
        EXPECT_EQ(record().finished.load(), 1) << "the running task was not cut short";
    }
}

TEST_F(PoolTest, ManyCyclesOnOnePoolLeaveNoThreadsOrDescriptorsBehind)
{
    // Warm up once so that lazily created process-wide resources are in the baseline.
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.stop());
    // The poll waits until the thread folder can be read at all, so both baselines are real
    // counts.
    ASSERT_TRUE(pollUntil([] { return entriesIn("/proc/self/task") > 0; }));
    const int threadsBefore = entriesIn("/proc/self/task");
    const int descriptorsBefore = entriesIn("/proc/self/fd");

    for (int cycle = 0; cycle < 1000; ++cycle) {
        // Odd cycles stop without waiting, so the loop polls for Stopped before the next start,
        // which would otherwise fail.
        ASSERT_TRUE(pool.start(1, 2, 100)) << "cycle " << cycle;
        ASSERT_TRUE(pool.post(noteTask, cycle));
        ASSERT_TRUE(pool.stop(cycle % 2 == 0 ? WorkerPool::FinishWait : WorkerPool::FinishNoWait))
            << "cycle " << cycle;
        if (cycle % 2 == 1)
            ASSERT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
    }
    EXPECT_EQ(record().finished.load(), 1000);
    // Detached workers finish their last steps after the state reads Stopped.
    EXPECT_TRUE(pollUntil([threadsBefore] { return entriesIn("/proc/self/task") <= threadsBefore; }))
        << entriesIn("/proc/self/task") << " threads, " << threadsBefore << " before";
    // Descriptors must match the baseline exactly, unlike threads, which only need to fall back to
    // it.
    EXPECT_EQ(entriesIn("/proc/self/fd"), descriptorsBefore);
}

TEST_F(PoolTest, DestroyingAPoolDropsQueuedTasksAndOutlivesNoneOfItsWorkers)
{
    // The pool is on the heap so that another thread can delete it while its workers are held.
    auto* doomed = new WorkerPool(pumpEvents);
    ASSERT_TRUE(doomed->start(2, 2));
    record().gate.close();
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(doomed->post(gatedTask));
    // Two tasks hold the two workers; the other five wait in the queue.
    ASSERT_TRUE(pollUntil([] { return record().entered.load() == 2; }));
    std::atomic<bool> destroyed{false};
    const std::uint64_t passes = pumpPassCount();
    // delete blocks until the workers finish, so it runs on its own thread while the test opens
    // the gate.
    std::thread destroyer([doomed, &destroyed] {
        delete doomed;
        destroyed = true;
    });
    // The destructor passes messages while it waits for the workers, so a pass says that
    // its stop has dropped the queue.
    EXPECT_TRUE(pollUntil([passes] { return pumpPassCount() > passes; }));
    EXPECT_FALSE(destroyed.load());
    record().gate.open();
    destroyer.join();
    // Only the 2 held tasks finish, so the 5 queued tasks were dropped by the destructor.
    EXPECT_EQ(record().finished.load(), 2);
}

TEST_F(PoolTest, DestroyingAnIdleOrNeverStartedPoolIsQuick)
{
    { WorkerPool neverStarted; }
    {
        // The pool is destroyed as the block closes, after its one task has finished and while its
        // three workers are idle.
        WorkerPool running{pumpEvents};
        ASSERT_TRUE(running.start(3, 3));
        ASSERT_TRUE(running.post(noteTask));
        ASSERT_TRUE(pollUntil([] { return record().finished.load() == 1; }));
    }
    EXPECT_EQ(record().finished.load(), 1);
}

TEST_F(PoolTest, PostsRacingStopsNeverLeaveANegativeQueue)
{
    std::atomic<bool> posting{true};
    std::atomic<int> lowest{0};
    WorkerPool* inner = &pool;
    // The poster ignores post failures, since posts are refused while the pool is stopped. lowest
    // keeps the smallest queue count it ever reads.
    std::thread poster([inner, &posting, &lowest] {
        while (posting.load()) {
            inner->post(noteTask);
            const int queued = inner->getQueuedTaskCount();
            if (queued < lowest.load())
                lowest = queued;
        }
    });
    for (int cycle = 0; cycle < 200; ++cycle) {
        ASSERT_TRUE(pool.start(1, 1));
        // DiscardWait drops whatever the poster queued, racing with posts that keep arriving.
        ASSERT_TRUE(pool.stop(WorkerPool::DiscardWait));
        ASSERT_GE(pool.getQueuedTaskCount(), 0) << cycle;
    }
    posting = false;
    poster.join();
    EXPECT_EQ(lowest.load(), 0);
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);
}
