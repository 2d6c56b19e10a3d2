// The pool's settings: how start resolves its arguments, the setters, a second start, and
// what start does when threads cannot be created.
#include "base/waits.h"
#include "pool_test_support.h"

#include <gtest/gtest.h>
#include <pthread.h>

using namespace poolTest;
using std::nullopt;
using std::optional;

// The fixture builds pool with pumpEvents and never starts it.
TEST_F(PoolTest, ANewPoolIsStoppedWithEveryFieldZero)
{
    EXPECT_EQ(pool.getState(), WorkerPool::Stopped);
    EXPECT_EQ(pool.getThreadCount(), 0);
    EXPECT_EQ(pool.getBusyThreadCount(), 0);
    EXPECT_EQ(pool.getQueuedTaskCount(), 0);
    EXPECT_EQ(pool.getIdleThreadCount(), 0);
    EXPECT_EQ(pool.getMaxThreadCount(), 0);
    EXPECT_EQ(pool.getIdleTimeout(), 0);
    EXPECT_EQ(pool.getStackSize(), 0);
    EXPECT_TRUE(pool.isIdle());
}

// The optional fields are start's arguments, nullopt meaning omitted. threads, max, idle and stack
// are the values the pool must report once running.
struct StartCase {
    const char* name;
    optional<int> initialThreads, maxThreads, idleTimeoutMs, stackSize;
    int threads, max, idle, stack;
};

// Lets gtest print a case by its name.
void PrintTo(const StartCase& c, std::ostream* out)
{
    *out << c.name;
}


class StartResolution : public PoolTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartResolution, ResolvesEachArgument)
{
    const StartCase& c = GetParam();
    ASSERT_TRUE(pool.start(c.initialThreads, c.maxThreads, c.idleTimeoutMs, nullopt, c.stackSize));
    EXPECT_EQ(pool.getState(), WorkerPool::Running);
    // Workers come up after start returns, so the count is polled instead of read once.
    EXPECT_TRUE(pollUntil([this, &c] { return pool.getThreadCount() == c.threads; }))
        << "threads " << pool.getThreadCount();
    EXPECT_EQ(pool.getMaxThreadCount(), c.max);
    EXPECT_EQ(pool.getIdleTimeout(), c.idle);
    EXPECT_EQ(pool.getStackSize(), c.stack);
    ASSERT_TRUE(pool.stop());
    EXPECT_EQ(pool.getThreadCount(), 0);
    // stop clears the thread count but must keep the resolved ceiling.
    EXPECT_EQ(pool.getMaxThreadCount(), c.max) << "the ceiling outlives the cycle";
}

// With every argument omitted, the pool expects 5 threads, a ceiling of 20, an idle timeout of
// 10000 and stack 0. A ceiling below the initial count is raised to it: 1 becomes 5, and 2 with
// initial 3 becomes 3. An initial count of 0 or below gives 1 thread, and an idle timeout under
// 100 becomes 100. For stack, 0 stays 0; -1, 5000 and 10000 give 8192; 20000 gives 16384; 12288 is
// kept.
INSTANTIATE_TEST_SUITE_P(
    Pool, StartResolution,
    ::testing::Values(StartCase{"allOmitted", nullopt, nullopt, nullopt, nullopt, 5, 20, 10000, 0},
                      StartCase{"ceilingRaisedToOmittedInitial", nullopt, 1, nullopt, nullopt, 5, 5, 10000, 0},
                      StartCase{"ceilingRaisedToGivenInitial", 3, 2, nullopt, nullopt, 3, 3, 10000, 0},
                      StartCase{"initialZero", 0, nullopt, nullopt, nullopt, 1, 20, 10000, 0},
                      StartCase{"initialNegative", -3, nullopt, nullopt, nullopt, 1, 20, 10000, 0},
                      StartCase{"idleBelowFloor", 1, nullopt, 50, nullopt, 1, 20, 100, 0},
                      StartCase{"idleGivenZero", 1, nullopt, 0, nullopt, 1, 20, 100, 0},
                      StartCase{"idleKept", 1, nullopt, 250, nullopt, 1, 20, 250, 0},
                      StartCase{"stackZeroIsDefault", 1, nullopt, nullopt, 0, 1, 20, 10000, 0},
                      StartCase{"stackNegative", 1, nullopt, nullopt, -1, 1, 20, 10000, 8192},
                      StartCase{"stack5000", 1, nullopt, nullopt, 5000, 1, 20, 10000, 8192},
                      StartCase{"stack10000", 1, nullopt, nullopt, 10000, 1, 20, 10000, 8192},
                      StartCase{"stack20000", 1, nullopt, nullopt, 20000, 1, 20, 10000, 16384},
                      StartCase{"stack12288Kept", 1, nullopt, nullopt, 12288, 1, 20, 10000, 12288}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolTest, SettersResolveWhileRunningAndChangeNothingWhenStopped)
{
    // Each case pairs a setter with its getter as member pointers, plus the value given and the
    // value that must be stored.
    struct SetterCase {
        void (WorkerPool::*setter)(int);
        int (WorkerPool::*getter)() const;
        int given, stored;
    };
    // The cases run in order on the one running pool, so each setter acts on the values left by
    // the cases before it.
    const SetterCase cases[] = {
        {&WorkerPool::setMaxThreadCount, &WorkerPool::getMaxThreadCount, 0, 1},
        {&WorkerPool::setMaxThreadCount, &WorkerPool::getMaxThreadCount, -5, 1},
        {&WorkerPool::setMaxThreadCount, &WorkerPool::getMaxThreadCount, 1, 1}, // not raised to the initial 2
        {&WorkerPool::setMaxThreadCount, &WorkerPool::getMaxThreadCount, 7, 7},
        {&WorkerPool::setIdleTimeout, &WorkerPool::getIdleTimeout, 99, 100},
        {&WorkerPool::setIdleTimeout, &WorkerPool::getIdleTimeout, -1, 100},
        {&WorkerPool::setIdleTimeout, &WorkerPool::getIdleTimeout, 250, 250},
        {&WorkerPool::setStackSize, &WorkerPool::getStackSize, 20000, 16384},
        {&WorkerPool::setStackSize, &WorkerPool::getStackSize, 12288, 8192},
        {&WorkerPool::setStackSize, &WorkerPool::getStackSize, 100, 8192},
        {&WorkerPool::setStackSize, &WorkerPool::getStackSize, -1, 8192},
        {&WorkerPool::setStackSize, &WorkerPool::getStackSize, 0, 0},
    };
    // The pool starts with 2 initial threads, a ceiling of 4, an idle timeout of 5000 and a stack
    // of 65536.
    ASSERT_TRUE(pool.start(2, 4, 5000, nullopt, 65536));
    for (const SetterCase& c : cases) {
        (pool.*c.setter)(c.given);
        EXPECT_EQ((pool.*c.getter)(), c.stored) << "given " << c.given;
    }
    ASSERT_TRUE(pool.stop());
    // The values left after stop are the baseline the stopped setters must not move.
    const int max = pool.getMaxThreadCount(), idle = pool.getIdleTimeout(), stack = pool.getStackSize();
    for (const SetterCase& c : cases)
        (pool.*c.setter)(c.given == 0 ? 123456 : c.given * 3);
    EXPECT_EQ(pool.getMaxThreadCount(), max);
    EXPECT_EQ(pool.getIdleTimeout(), idle);
    EXPECT_EQ(pool.getStackSize(), stack);
}

namespace {
// The worker writes seenStack and the test reads it after a FinishWait stop. The atomic makes that
// hand-off well defined.
std::atomic<std::size_t> seenStack{0};

void noteStackSize(std::int32_t, std::int32_t)
{
    pthread_attr_t attributes;
    std::size_t size = 0;
    // If the thread's attributes cannot be read, size stays 0 and the test's lower bound fails.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &size);
        pthread_attr_destroy(&attributes);
    }
    seenStack = size;
}
} // namespace

TEST_F(PoolTest, WorkersGetTheStackReservationAndAtLeastThePlatformMinimum)
{
    const struct {
        int given;
        std::size_t atLeast;
    } cases[] = {{4 * 1024 * 1024 + 4096, 4 * 1024 * 1024 + 4096}, {8192, PoolThread::minimumStackSize()}};
    for (const auto& c : cases) {
        seenStack = 0;
        ASSERT_TRUE(pool.start(1, 1, nullopt, nullopt, c.given));
        ASSERT_TRUE(pool.post(noteStackSize));
        // FinishWait makes stop return only after the posted task has run, so seenStack is set by
        // then.
        ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
        EXPECT_GE(seenStack.load(), c.atLeast) << "given " << c.given;
    }
}

TEST_F(PoolTest, StartWithMessageProcessingPassesMessagesAfterEachThread)
{
    const std::uint64_t before = pumpPassCount();
    // The fourth argument 1 asks start to pass messages. With 3 initial threads there must be at
    // least 3 passes, one after each thread.
    ASSERT_TRUE(pool.start(3, nullopt, nullopt, 1));
    EXPECT_GE(pumpPassCount() - before, 3u);
    const std::uint64_t quiet = pumpPassCount();
    ASSERT_TRUE(pool.stop());
    ASSERT_TRUE(pool.start(3, nullopt, nullopt, 2));
    // A start with 2 as the fourth argument must pass no messages at all.
    EXPECT_EQ(pumpPassCount(), quiet) << "only 1 asks for message processing";
}

namespace {
// Fields is a snapshot of the readable settings, compared whole through the defaulted ==.
struct Fields {
    int state, threads, max, idle, stack;
    bool operator==(const Fields&) const = default;
};

Fields fieldsOf(const WorkerPool& pool)
{
    return {pool.getState(), pool.getThreadCount(), pool.getMaxThreadCount(), pool.getIdleTimeout(),
            pool.getStackSize()};
}
} // namespace

TEST_F(PoolTest, ASecondStartFailsInEveryStateButStoppedAndChangesNothing)
{
    // Starting: the creation of the first worker runs inside start.
    std::atomic<int> startedWhileStarting{-1}, stoppedWhileStarting{-1}, stateSeen{-1};
    {
        WorkerPool* inner = &pool;
        // The hook runs inside start at the first worker creation, while the state reads Starting.
        // A nested start or stop from there must return false and leave the outer start to
        // succeed.
        CreationFaults faults([inner, &startedWhileStarting, &stoppedWhileStarting, &stateSeen](ThreadRole role,
                                                                                             int attempt) {
            if (role == ThreadRole::Worker && attempt == 1) {
                stateSeen = inner->getState();
                startedWhileStarting = inner->start(9, 9, 999, nullopt, 99999);
                stoppedWhileStarting = inner->stop();
            }
            return false;
        });
        ASSERT_TRUE(pool.start(2, 3, 300, nullopt, 16384));
        ASSERT_TRUE(pool.stop());
    }
    EXPECT_EQ(stateSeen.load(), WorkerPool::Starting);
    EXPECT_EQ(startedWhileStarting.load(), 0);
    EXPECT_EQ(stoppedWhileStarting.load(), 0);

    // Running.
    ASSERT_TRUE(pool.start(2, 3, 300, nullopt, 16384));
    // Waiting for both workers keeps the thread count steady, so the snapshot compares equal.
    ASSERT_TRUE(pollUntil([this] { return pool.getThreadCount() == 2; }));
    Fields before = fieldsOf(pool);
    EXPECT_FALSE(pool.start(9, 9, 999, nullopt, 99999));
    EXPECT_EQ(fieldsOf(pool), before);

    // Stopping: a held task keeps the last worker from leaving.
    ASSERT_TRUE(occupyWorkers(1));
    ASSERT_TRUE(pool.stop(WorkerPool::DiscardNoWait));
    before = fieldsOf(pool);
    EXPECT_EQ(before.state, WorkerPool::Stopping);
    EXPECT_FALSE(pool.start(9, 9, 999, nullopt, 99999));
    EXPECT_EQ(fieldsOf(pool), before);
    record().gate.open();
    ASSERT_TRUE(pollUntil([this] { return pool.getState() == WorkerPool::Stopped; }));
    EXPECT_TRUE(pool.start(1));
}

// A FaultCase gives the arguments for a start under creation faults and the results that start
// must produce.
struct FaultCase {
    const char* name;
    int initialThreads;
    bool failManager;
    int workerFailuresFirst; // the first n worker creations fail; -1: all of them
    bool started;
    int workerAttempts;
    int threads;
};

void PrintTo(const FaultCase& c, std::ostream* out)
{
    *out << c.name;
}


class StartFaults : public PoolTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(StartFaults, CountsFailuresAndRollsBackWhenNoWorkerCameUp)
{
    const FaultCase& c = GetParam();
    // The manager fails or not per case. A worker creation fails on every attempt when
    // workerFailuresFirst is -1, otherwise on attempts up to that number.
    CreationFaults faults([&c](ThreadRole role, int attempt) {
        if (role == ThreadRole::Manager)
            return c.failManager;
        return c.workerFailuresFirst < 0 || attempt <= c.workerFailuresFirst;
    });
    EXPECT_EQ(pool.start(c.initialThreads, nullopt, nullopt, 1), c.started);
    EXPECT_EQ(faults.attempts(ThreadRole::Worker), c.workerAttempts);
    EXPECT_EQ(pool.getState(), c.started ? WorkerPool::Running : WorkerPool::Stopped);
    if (c.started)
        EXPECT_TRUE(pollUntil([this, &c] { return pool.getThreadCount() == c.threads; }));
    else
        EXPECT_FALSE(pool.post(noteTask));
    // stop must succeed whether start succeeded or not.
    ASSERT_TRUE(pool.stop());
    faults.setRule(nullptr);
    // Whatever happened, the pool starts cleanly afterwards.
    ASSERT_TRUE(pool.start(1));
    ASSERT_TRUE(pool.post(noteTask));
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    EXPECT_EQ(record().finished.load(), 1);
}

// If the manager fails, no worker creation is attempted. If every worker fails, start gives up
// after five attempts when 10 are asked for, or after all 3 when 3 are asked for. With four
// failures then success and 6 asked for, 6 attempts bring up 2 workers and start succeeds. Five
// failures with 8 asked for end after 5 attempts and the start fails.
INSTANTIATE_TEST_SUITE_P(
    Pool, StartFaults,
    ::testing::Values(FaultCase{"managerFails", 5, true, 0, false, 0, 0},
                      FaultCase{"everyWorkerFailsStopsAfterFive", 10, false, -1, false, 5, 0},
                      FaultCase{"everyWorkerFailsFewerThanFive", 3, false, -1, false, 3, 0},
                      FaultCase{"fourFailuresThenSuccess", 6, false, 4, true, 6, 2},
                      FaultCase{"fiveFailuresEndTheLoop", 8, false, 5, false, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PoolTest, FiveFailedAdditionsLowerTheCeilingToTheWorkersThere)
{
    // Every worker creation after the second fails.
    CreationFaults faults([](ThreadRole role, int attempt) { return role == ThreadRole::Worker && attempt > 2; });
    ASSERT_TRUE(pool.start(2, 6, 100));
    ASSERT_TRUE(occupyWorkers(2));
    // With both workers held at the gate, this third task can only run on a new worker. Five
    // failed additions must lower the ceiling from 6 to the 2 workers already there.
    ASSERT_TRUE(pool.post(gatedTask));
    EXPECT_TRUE(pollUntil([this] { return pool.getMaxThreadCount() == 2; }));
    EXPECT_EQ(pool.getThreadCount(), 2);
    record().gate.open();
    ASSERT_TRUE(pool.stop(WorkerPool::FinishWait));
    // That makes 2 successful creations plus 5 failed ones. The third task still runs once the
    // gate opens, on one of the two workers.
    EXPECT_EQ(faults.attempts(ThreadRole::Worker), 2 + 5);
    EXPECT_EQ(record().finished.load(), 3);
}
