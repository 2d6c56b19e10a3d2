// Tasks on the pool: posting, growth under load one worker at a time, retirement of added
// workers, the run gate and the waits on it and on progress.
#include "base/waits.h"
#include "pool_test_support.h"

#include <gtest/gtest.h>
#include <mutex>
#include <sys/resource.h>

using namespace poolTest;
using std::nullopt;

TEST_F(PoolTest, PostedRoutinesRunWithTheirArgumentsInOrder)
{
    ASSERT_TRUE(pool.start(1, 1));
    // Missing arguments are expected to arrive as zero, and the expected pairs follow the order of
    // posting, which one worker keeps.
    ASSERT_TRUE(pool.post(noteTask, 7, -9));
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.post(noteTask, 5));
    // The same routine given as a raw address must behave like a direct post.
    ASSERT_TRUE(pool.postPointer(reinterpret_cast<std::uintptr_t>(&noteTask), 1, 2));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{{7, -9}, {0, 0}, {5, 0}, {1, 2}};
    EXPECT_EQ(record().arguments, expected);
}

TEST_F(PoolTest, PostIsRefusedInEveryStateButRunningAndWithoutARoutine)
{
    EXPECT_FALSE(pool.post(noteTask)) << "Stopped";

    // Starts at -1 so a hook that never ran is told apart from a refused post, which stores 0.
    std::atomic<int> postedWhileStarting{-1};
    {
        WorkerPool* inner = &pool;
        // Posts from inside worker creation, while the pool is still starting up.
        CreationFaults faults([inner, &postedWhileStarting](ThreadRole role, int attempt) {
            if (role == ThreadRole::Worker && attempt == 1)
                postedWhileStarting = inner->post(noteTask);
            // The start below is still asserted to succeed, so returning false lets each creation
            // go ahead.
            return false;
        });
        ASSERT_TRUE(pool.start(1, 1));
    }
    EXPECT_EQ(postedWhileStarting.load(), 0) << "Starting";

    EXPECT_FALSE(pool.post(nullptr, 1, 2));
    EXPECT_FALSE(pool.postPointer(0, 1, 2));
    // Neither refused post left anything in the queue.
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);

    ASSERT_TRUE(occupyWorkers(1));
    // One worker is held at the gate, so a stop that does not wait returns with the pool still
    // Stopping.
    ASSERT_TRUE(pool.stop(WorkerPool::DiscardNoWait));
    ASSERT_EQ(pool.getState(), WorkerPool::Stopping);
    EXPECT_FALSE(pool.post(noteTask)) << "Stopping";
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);
    record().gate.open();
    ASSERT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
    // Nothing was recorded: the post refused while Stopping never ran.
    EXPECT_TRUE(record().arguments.empty());
}

TEST_F(PoolTest, APostedTaskKeepsThePoolBusyUntilItsRoutineReturns)
{
    ASSERT_TRUE(pool.start(1, 1));
    record().gate.close();
    ASSERT_TRUE(pool.post(gatedTask));
    // The pool counts as not idle as soon as a task is queued, before any worker has taken it.
    EXPECT_FALSE(pool.isIdle());
    ASSERT_TRUE(pollUntil([this] { return pool.getBusyThreadCount() == 1; }));
    EXPECT_FALSE(pool.isIdle());
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);
    record().gate.open();
    EXPECT_TRUE(pollUntil([this] { return pool.isIdle(); }));
    EXPECT_EQ(record().finished.load(), 1);
}

namespace {
std::atomic<int> taskEnds{0};
std::atomic<int> busyAtTaskEnd{-1};
WorkerPool* noticedPool = nullptr;
// Runs as the pool's end-of-task notice and records the busy count as seen from inside that
// notice.
void noteTaskEnd()
{
    busyAtTaskEnd = noticedPool->getBusyThreadCount();
    ++taskEnds;
}
} // namespace

TEST(PoolTaskEnd, EveryFinishedTaskIsNoticedOnceItsWorkerIsFree)
{
    record().clear();
    taskEnds = 0;
    // The second constructor argument is the end-of-task notice this test watches.
    WorkerPool noticed(nullptr, noteTaskEnd);
    noticedPool = &noticed;
    ASSERT_TRUE(noticed.start(1, 1));
    record().gate.close();
    ASSERT_TRUE(noticed.post(gatedTask));
    ASSERT_TRUE(pollUntil([&noticed] { return noticed.getBusyThreadCount() == 1; }));
    EXPECT_EQ(taskEnds.load(), 0) << "told before the task ended";
    record().gate.open();
    ASSERT_TRUE(pollUntil([] { return taskEnds.load() == 1; }));
    // 0 means the worker was already counted idle when the notice ran, not after it.
    EXPECT_EQ(busyAtTaskEnd.load(), 0) << "the worker must already count as idle";
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(noticed.post(noteTask));
    ASSERT_TRUE(noticed.stop(WorkerPool::FinishWait));
    // Four notices: the gated task and the three posted after it, since FinishWait runs everything
    // queued before it returns.
    EXPECT_EQ(taskEnds.load(), 4);
    // Cleared so the notice can never reach the local pool after it is destroyed.
    noticedPool = nullptr;
}

TEST_F(PoolTest, IdleCountIsWorkersMinusBusyWhateverIsQueued)
{
    ASSERT_TRUE(pool.start(6, 6));
    ASSERT_TRUE(pollUntil([this] { return pool.getThreadCount() == 6; }));
    ASSERT_TRUE(occupyWorkers(4));
    // Six workers with four held gives two idle.
    EXPECT_EQ(pool.getIdleThreadCount(), 2);
    ASSERT_TRUE(pool.pause());
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(pool.post(noteTask));
    // Still two after five tasks are queued behind the pause: only busy workers lower the idle
    // count, queued work does not.
    EXPECT_EQ(pool.getIdleThreadCount(), 2);
    ASSERT_TRUE(pool.resume());
}

namespace {
// Thread counts seen at each creation of an added worker.
std::mutex seenMutex;
// Filled by the creation hook below; the first five entries come from the permanent workers made
// at start.
std::vector<int> countsAtCreation;
}

struct GrowthCase {
    int extraTasks;
    int expectedThreads;
};

void PrintTo(const GrowthCase& c, std::ostream* out)
{
    *out << c.extraTasks << " extra tasks";
}


class Growth : public PoolTest, public ::testing::WithParamInterface<GrowthCase> {};

// With all five permanent workers held, each extra gated task needs a worker of its own, so the
// pool should grow to five plus the extra tasks, but no further than its ceiling of ten.
TEST_P(Growth, AddsOneAnnouncedWorkerAtATimeUpToTheWorkInHandOrTheCeiling)
{
    const GrowthCase& c = GetParam();
    {
        std::lock_guard lock(seenMutex);
        countsAtCreation.clear();
    }
    WorkerPool* inner = &pool;
    CreationFaults faults([inner](ThreadRole role, int) {
        if (role == ThreadRole::Worker) {
            std::lock_guard lock(seenMutex);
            countsAtCreation.push_back(inner->getThreadCount());
        }
        return false;
    });
    // Five permanent workers and a ceiling of ten. The third argument is 60000 here and only 100
    // in the retirement test, where the added worker leaves after going idle.
    ASSERT_TRUE(pool.start(5, 10, 60000));
    ASSERT_TRUE(pollUntil([this] { return pool.getThreadCount() == 5; }));
    ASSERT_TRUE(occupyWorkers(5));
    for (int i = 0; i < c.extraTasks; ++i)
        ASSERT_TRUE(pool.post(gatedTask));
    EXPECT_TRUE(pollUntil([this, &c] { return pool.getThreadCount() == c.expectedThreads; }));
    // Every worker, added ones included, has entered a gated task; with 7 extra tasks, 5 are taken
    // by added workers and 2 stay queued.
    EXPECT_TRUE(pollUntil([&c] { return record().entered.load() == c.expectedThreads; }));
    record().gate.open();
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    // FinishWait also runs the tasks still queued, so every posted task finishes.
    EXPECT_EQ(record().finished.load(), 5 + c.extraTasks);

    // Each worker was added only once the one before it had announced itself.
    std::vector<int> expected;
    // For the case {3, 8} this expects 5, 6 and 7: each added worker was created when the count
    // already included the one added before it.
    for (int count = 5; count < c.expectedThreads; ++count)
        expected.push_back(count);
    std::lock_guard lock(seenMutex);
    ASSERT_GE(countsAtCreation.size(), 5u);
    std::vector<int> seen(countsAtCreation.begin() + 5, countsAtCreation.end());
    EXPECT_EQ(seen, expected);
}

// The case {3, 8} is bounded by the work in hand (5 + 3); the case {7, 10} is bounded by the
// ceiling, since 5 + 7 would be 12.
INSTANTIATE_TEST_SUITE_P(Pool, Growth, ::testing::Values(GrowthCase{3, 8}, GrowthCase{7, 10}),
                         [](const auto& info) { return "extra" + std::to_string(info.param.extraTasks); });

TEST_F(PoolTest, SetMaxThreadCountWakesTheManagerWhenWorkIsWaiting)
{
    ASSERT_TRUE(pool.start(1, 1, 60000));
    ASSERT_TRUE(occupyWorkers(1));
    ASSERT_TRUE(pool.post(gatedTask));
    // At its ceiling of one, the pool leaves the second task queued.
    EXPECT_EQ(pool.getThreadCount(), 1);
    pool.setMaxThreadCount(2);
    // Raising the ceiling while a task waits must make the pool add a worker without any further
    // post.
    EXPECT_TRUE(pollUntil([this] { return pool.getBusyThreadCount() == 2; }));
    EXPECT_EQ(pool.getThreadCount(), 2);
}

TEST_F(PoolTest, AnAddedWorkerRetiresWhenIdleWhilePermanentOnesStay)
{
    ASSERT_TRUE(pool.start(1, 2, 100));
    ASSERT_TRUE(occupyWorkers(1));
    ASSERT_TRUE(pool.post(gatedTask));
    ASSERT_TRUE(pollUntil([this] { return pool.getBusyThreadCount() == 2; }));
    EXPECT_EQ(pool.getThreadCount(), 2);
    record().gate.open();
    EXPECT_TRUE(pollUntil([this] { return pool.getThreadCount() == 1; }));
    // Once the added worker has left, the permanent one must still be there for the whole 500 ms.
    EXPECT_TRUE(holdsFor([this] { return pool.getThreadCount() == 1; }, 500))
        << "the permanent worker left on its own";
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    // Three tasks: the one that held the first worker, the gated one, and the one posted after the
    // worker retired.
    EXPECT_EQ(record().finished.load(), 3);
}

TEST_F(PoolTest, APausedPoolQueuesTasksAndRunsThemOnResume)
{
    ASSERT_TRUE(pool.start(2, 2));
    ASSERT_TRUE(pool.pause());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(pool.post(noteTask, i));
    // A paused pool makes the wait time out and return false after 50 ms.
    EXPECT_FALSE(pool.waitUntilRunning(50));
    EXPECT_EQ(record().finished.load(), 0);
    EXPECT_EQ(pool.getQueuedTaskCount(), 3) << "held packets still count as queued";
    EXPECT_FALSE(pool.isIdle());
    ASSERT_TRUE(pool.resume());
    // With the pool running, even a zero timeout succeeds.
    EXPECT_TRUE(pool.waitUntilRunning(0));
    EXPECT_TRUE(pollUntil([] { return record().finished.load() == 3; }));
    EXPECT_TRUE(pollUntil([this] { return pool.isIdle(); }));
}

TEST_F(PoolTest, WaitUntilRunningIsReleasedByResume)
{
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.pause());
    std::atomic<int> result{-1};
    WorkerPool* inner = &pool;
    // Starts at -1 so a wait that never returned shows up as a failure. The waiter may start
    // before or after the resume, and either order must give 1.
    std::thread waiter([inner, &result] { result = inner->waitUntilRunning(); });
    ASSERT_TRUE(pool.resume());
    waiter.join();
    EXPECT_EQ(result.load(), 1);
}

TEST_F(PoolTest, StopOpensTheGateForGoodSoHeldTasksFinish)
{
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.pause());
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.post(noteTask));
    // Stop must release the paused gate, or the two held tasks would never run and FinishWait
    // would not return.
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    EXPECT_EQ(record().finished.load(), 2);
    EXPECT_EQ(pool.getState(), WorkerPool::Stopped);
}

TEST_F(PoolTest, GateAndProgressOperationsRefuseAPoolThatIsNotRunning)
{
    // Checked on a pool that was never started and on one that was started and stopped again.
    for (const bool everStarted : {false, true}) {
        if (everStarted) {
            ASSERT_TRUE(pool.start(1));
            ASSERT_TRUE(pool.stop());
        }
        EXPECT_FALSE(pool.pause());
        EXPECT_FALSE(pool.resume());
        EXPECT_FALSE(pool.waitUntilRunning());
        EXPECT_FALSE(pool.waitForProgress());
        EXPECT_FALSE(pool.waitForProgress(nullopt, 1));
        EXPECT_FALSE(pool.signalProgress());
    }
}

TEST_F(PoolTest, WaitForProgressWithMessagesTimesOutAndPassesMessages)
{
    ASSERT_TRUE(pool.start(1, 1));
    const std::uint64_t before = pumpPassCount();
    // With the pump flag set, the 100 ms wait that finds no progress must still pass messages at
    // least twice.
    EXPECT_FALSE(pool.waitForProgress(100, 1));
    EXPECT_GE(pumpPassCount() - before, 2u);
}

TEST_F(PoolTest, WaitForProgressReturnsWhenATaskFinishesOrProgressIsSignalled)
{
    ASSERT_TRUE(pool.start(1, 1));
    // Two tasks finishing between two waits release one wait only.
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pollUntil([] { return record().finished.load() == 2; }));
    // The finishes are not counted: the first wait takes the one pending progress and the next
    // finds none.
    EXPECT_TRUE(pool.waitForProgress());
    EXPECT_FALSE(pool.waitForProgress(0));

    for (const int pump : {0, 1}) {
        WorkerPool* inner = &pool;
        // The signal may come before the wait begins; it stays pending until the next wait, so
        // both orders return true.
        std::thread signaller([inner] { inner->signalProgress(); });
        EXPECT_TRUE(pool.waitForProgress(-1, pump)) << "pump " << pump;
        signaller.join();
    }
}

TEST_F(PoolTest, AQuitPacketEndsItsWorkerAndTheLastOneStopsThePool)
{
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.postPointer(~std::uintptr_t{1}, 123, 456));
    // Once its only worker has ended, the pool should reach Stopped on its own, with no call to
    // stop.
    EXPECT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
    EXPECT_EQ(pool.getThreadCount(), 0);
    // Stopping a pool that has already stopped reports success, and the pool can then be started
    // again.
    EXPECT_TRUE(pool.stop());
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    EXPECT_EQ(record().finished.load(), 1);
}

namespace {
std::atomic<int> taskNiceness{-100};
void noteNiceness(std::int32_t, std::int32_t)
{
    // On Linux this call returns the nice value of the calling thread, which is the worker here.
    taskNiceness = getpriority(PRIO_PROCESS, 0);
}
} // namespace

TEST_F(PoolTest, WorkersRunBelowTheThreadThatStartedThePool)
{
    const int owner = getpriority(PRIO_PROCESS, 0);
    ASSERT_TRUE(pool.start(1, 1));
    ASSERT_TRUE(pool.post(noteNiceness));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    // Workers are expected to run at a nice value five above the owner's, limited to 19, the
    // highest there is: an owner at 0 gives 5, and an owner at 17 gives 19.
    EXPECT_EQ(taskNiceness.load(), std::min(owner + 5, 19));
    EXPECT_EQ(getpriority(PRIO_PROCESS, 0), owner) << "the owner keeps its own priority";
}
