#include "pool/worker_pool.h"

#include <algorithm>

namespace {
// A routine value no task can have: every bit set but the lowest.
constexpr std::uintptr_t quitMarker = ~std::uintptr_t{1};
constexpr std::int32_t quitArgument = -1;
constexpr int sliceMs = 20;
constexpr int managerStack = 8192;
constexpr int failureRunLimit = 5;
} // namespace

WorkerPool::WorkerPool(MessagePass messagePass, TaskEndNotice taskEndNotice)
    : messagePass_(messagePass), taskEndNotice_(taskEndNotice)
{
}

void WorkerPool::passMessages() const
{
    if (messagePass_)
        messagePass_();
}

WorkerPool::~WorkerPool()
{
    stop(DiscardNoWait);
    // Whatever a stop left queued is dropped; then the pool waits for its threads, since
    // they run on this object. Messages keep flowing so that a task waiting for the GUI
    // thread can finish.
    runTasks_.store(0);
    while (!tally_.waitForNone(sliceMs))
        passMessages();
    managerThread_.join();
}

bool WorkerPool::start(std::optional<int> initialThreads, std::optional<int> maxThreads,
                       std::optional<int> idleTimeoutMs, std::optional<int> pumpMessages,
                       std::optional<int> stackSize)
{
    int expected = Stopped;
    if (!state_.compare_exchange_strong(expected, Starting))
        return false;

    const bool pump = pumpMessages.value_or(0) == 1;
    const int initial = initialThreads ? std::max(*initialThreads, 1) : 5;
    maxThreads_.store(std::max(maxThreads ? *maxThreads : 20, initial));
    idleTimeoutMs_.store(idleTimeoutMs ? std::max(*idleTimeoutMs, 100) : 10000);
    int stack = stackSize.value_or(0);
    if (stack != 0)
        stack = stack < 8192 ? 8192 : stack / 4096 * 4096;
    stackSize_.store(stack);

    // A worker added just as the last cycle stopped, or a manager that stop gave up
    // waiting for, may still be on its way out; it must be gone before this cycle's
    // queue and events exist, or it would take part in the new cycle.
    while (!tally_.waitForNone(sliceMs))
        if (pump)
            passMessages();
    managerThread_.join();

    port_.open();
    wakeEvent_.open(false);
    threadEvent_.open(false);
    progressEvent_.open(false);
    runGate_.open(true);
    managerDone_.open(false);
    threadCount_.store(0);
    busyCount_.store(0);
    queuedCount_.store(0);

    tally_.add();
    const bool managerStarted = managerThread_.start(ThreadRole::Manager, managerStack, [this] {
        managerLoop(0);
        managerDone_.set();
        tally_.remove();
    });
    if (!managerStarted) {
        tally_.remove();
        closeCycle();
        threadEvent_.close();
        state_.exchange(Stopped);
        return false;
    }
    runTasks_.store(1);

    int started = 0;
    int failureRun = 0;
    for (int i = 1; i <= initial; ++i) {
        if (launchWorker(0, stack)) {
            ++started;
            failureRun = 0;
        } else if (++failureRun >= failureRunLimit) {
            break;
        }
        if (pump)
            passMessages();
    }

    if (started > 0) {
        const int limit = 2 * started + 1000;
        while (threadEvent_.wait(limit) == WaitResult::Signalled && threadCount_.load() < started)
            if (pump)
                passMessages();
    }

    if (threadCount_.load() != 0) {
        state_.exchange(Running);
        return true;
    }

    // No worker announced itself: the manager must have left before the queue and the
    // events it waits on are closed, so it is joined rather than given a fixed time.
    wakeEvent_.set();
    waitForManager(pump, -1);
    runTasks_.store(0);
    closeCycle();
    threadEvent_.close();
    state_.exchange(Stopped);
    return false;
}

bool WorkerPool::launchWorker(std::int32_t threadParam, int stackBytes)
{
    tally_.add();
    const bool launched = PoolThread::launch(ThreadRole::Worker, static_cast<std::size_t>(stackBytes),
                                             [this, threadParam] {
                                                 workerLoop(threadParam);
                                                 tally_.remove();
                                             });
    if (!launched)
        tally_.remove();
    return launched;
}

void WorkerPool::workerLoop(std::int32_t threadParam)
{
    threadCount_.fetch_add(1);
    if (state_.load() != Stopping) {
        announcements_.fetch_add(1);
        threadEvent_.set();
    }
    for (;;) {
        const int limit = threadParam == 1 ? idleTimeoutMs_.load(std::memory_order_relaxed) : -1;
        TaskPacket packet;
        const TakeResult taken = port_.take(packet, limit);
        // A paused pool holds the worker here with whatever packet it took.
        runGate_.wait(-1);
        if (runTasks_.load() != 1 || taken != TakeResult::Taken || packet.routine == quitMarker)
            break;
        // Busy before no longer queued: an observer never sees both at 0 in between.
        busyCount_.fetch_add(1);
        queuedCount_.fetch_sub(1);
        reinterpret_cast<TaskRoutine>(packet.routine)(packet.arg1, packet.arg2);
        busyCount_.fetch_sub(1);
        progressEvent_.set();
        if (taskEndNotice_)
            taskEndNotice_();
    }
    if (threadCount_.fetch_sub(1) != 1)
        return;

    // The last worker ends the cycle. Counters are cleared before the state reads Stopped,
    // so that a stop returning on Stopped sees them at 0; the state is set before the
    // final signal, so that a waiting stop wakes to Stopped and never waits on the closed
    // event. A compare-and-swap, not an exchange: a straggler of an ended cycle must not
    // overwrite a new cycle's Starting.
    runTasks_.store(0);
    closeCycle();
    int expected = Stopping;
    if (!state_.compare_exchange_strong(expected, Stopped)) {
        expected = Running;
        state_.compare_exchange_strong(expected, Stopped);
    }
    threadEvent_.set();
    threadEvent_.close();
}

void WorkerPool::closeCycle()
{
    port_.close();
    progressEvent_.close();
    runGate_.close();
    wakeEvent_.close();
    threadCount_.store(0);
    busyCount_.store(0);
    queuedCount_.store(0);
}

bool WorkerPool::growthDue() const
{
    const int threads = threadCount_.load();
    return threads < maxThreads_.load(std::memory_order_relaxed) && busyCount_.load() + queuedCount_.load() > threads;
}

void WorkerPool::managerLoop(std::int32_t)
{
    // A failed wait means the cycle's events are closed: the cycle is over.
    if (wakeEvent_.wait(-1) == WaitResult::Failed)
        return;
    int failureRun = 0;
    for (;;) {
        if (state_.load() != Running)
            return;
        if (growthDue()) {
            const int announcedBefore = announcements_.load();
            if (launchWorker(1, stackSize_.load(std::memory_order_relaxed))) {
                failureRun = 0;
                // One announced worker at a time: wait for this worker's own announcement.
                const std::int64_t deadline = counterMs() + 2 * threadCount_.load() + 1000;
                while (announcements_.load() == announcedBefore && state_.load() == Running) {
                    const std::int64_t remaining = deadline - counterMs();
                    if (remaining <= 0 || threadEvent_.wait(static_cast<int>(remaining)) == WaitResult::Failed)
                        break;
                }
            } else if (++failureRun >= failureRunLimit) {
                maxThreads_.store(threadCount_.load());
                failureRun = 0;
            }
        } else if (wakeEvent_.wait(-1) == WaitResult::Failed) {
            return;
        }
        if (runGate_.wait(-1) == WaitResult::Failed)
            return;
    }
}

void WorkerPool::waitForManager(bool pump, int slices)
{
    for (int i = 1; managerDone_.wait(sliceMs) == WaitResult::TimedOut; ++i) {
        if (slices >= 0 && i >= slices)
            break;
        if (pump)
            passMessages();
    }
    // A manager not done yet is left to end by itself; the thread tally still counts it,
    // so the next start and the destructor wait for it.
    if (managerDone_.wait(0) == WaitResult::Signalled)
        managerThread_.join();
    else
        managerThread_.detach();
}

bool WorkerPool::stop(std::optional<int> mode, std::optional<int> timeoutMs, std::optional<int> pumpMessages)
{
    int expected = Running;
    if (!state_.compare_exchange_strong(expected, Stopping))
        return expected == Stopped;

    int stopMode = mode.value_or(DiscardWait);
    if (stopMode < DiscardWait || stopMode > FinishNoWait)
        stopMode = DiscardWait;
    const bool pump = pumpMessages.value_or(0) == 1;
    const int limit = timeoutMs.value_or(0);
    if (stopMode == DiscardWait || stopMode == DiscardNoWait)
        runTasks_.store(0);

    progressEvent_.set();
    threadEvent_.set();
    wakeEvent_.set();
    runGate_.set();

    waitForManager(pump, 21);

    while (threadEvent_.wait(0) == WaitResult::Signalled) {
    }

    // One more quit packet than workers counted now: a worker the manager added just
    // before the stop may not be counted yet.
    const TaskPacket quit{quitArgument, quitArgument, quitMarker};
    port_.post(quit);
    const int workers = threadCount_.load();
    for (int i = 1; i <= workers; ++i) {
        port_.post(quit);
        if (pump && i % 100 == 0)
            passMessages();
    }

    if (stopMode == DiscardNoWait || stopMode == FinishNoWait)
        return true;

    const std::int64_t begin = counterMs();
    while (state_.load() == Stopping) {
        if (pump) {
            if (limit > 0 && counterMs() - begin > limit)
                return false;
            threadEvent_.wait(sliceMs);
            passMessages();
        } else if (limit > 0) {
            if (threadEvent_.wait(limit) == WaitResult::TimedOut && state_.load() == Stopping)
                return false;
        } else {
            threadEvent_.wait(-1);
        }
    }
    return true;
}

bool WorkerPool::pause()
{
    return state_.load() == Running && runGate_.reset();
}

bool WorkerPool::resume()
{
    return state_.load() == Running && runGate_.set();
}

bool WorkerPool::waitUntilRunning(std::optional<int> timeoutMs)
{
    if (state_.load() != Running)
        return false;
    const int limit = timeoutMs && *timeoutMs >= 0 ? *timeoutMs : -1;
    return runGate_.wait(limit) == WaitResult::Signalled;
}

bool WorkerPool::queueTask(std::uintptr_t routineAddress, std::int32_t arg1, std::int32_t arg2)
{
    if (state_.load() != Running || routineAddress == 0)
        return false;
    // Counted before the packet exists, so that isIdle never reports an empty pool while a
    // task is on its way in.
    queuedCount_.fetch_add(1);
    const bool posted = port_.post(TaskPacket{arg1, arg2, routineAddress});
    if (!posted) {
        // A stop racing this post may have cleared the count meanwhile: take back only what
        // is still there, so that a stopped pool never reports a negative queue.
        int queued = queuedCount_.load();
        while (queued > 0 && !queuedCount_.compare_exchange_weak(queued, queued - 1)) {}
    }
    if (growthDue())
        wakeEvent_.set();
    return posted;
}

bool WorkerPool::post(TaskRoutine routine, std::optional<std::int32_t> arg1, std::optional<std::int32_t> arg2)
{
    return queueTask(reinterpret_cast<std::uintptr_t>(routine), arg1.value_or(0), arg2.value_or(0));
}

bool WorkerPool::postPointer(std::uintptr_t routineAddress, std::optional<std::int32_t> arg1,
                             std::optional<std::int32_t> arg2)
{
    return queueTask(routineAddress, arg1.value_or(0), arg2.value_or(0));
}

bool WorkerPool::waitForProgress(std::optional<int> timeoutMs, std::optional<int> pumpMessages)
{
    if (state_.load() != Running)
        return false;
    if (pumpMessages.value_or(0) != 1) {
        const int limit = timeoutMs && *timeoutMs >= 0 ? *timeoutMs : -1;
        return progressEvent_.wait(limit) == WaitResult::Signalled;
    }
    const bool limited = timeoutMs && *timeoutMs != -1;
    const std::int64_t begin = counterMs();
    for (;;) {
        passMessages();
        const WaitResult result = progressEvent_.wait(sliceMs);
        if (limited && counterMs() - begin > *timeoutMs)
            return false;
        if (result != WaitResult::TimedOut)
            return result == WaitResult::Signalled;
    }
}

bool WorkerPool::signalProgress()
{
    return state_.load() == Running && progressEvent_.set();
}

int WorkerPool::getIdleThreadCount() const
{
    return threadCount_.load() - busyCount_.load();
}

int WorkerPool::getBusyThreadCount() const
{
    return busyCount_.load();
}

int WorkerPool::getQueuedTaskCount() const
{
    return queuedCount_.load();
}

int WorkerPool::getThreadCount() const
{
    return threadCount_.load();
}

int WorkerPool::getMaxThreadCount() const
{
    return maxThreads_.load(std::memory_order_relaxed);
}

bool WorkerPool::isIdle() const
{
    return queuedCount_.load() == 0 && busyCount_.load() == 0;
}

int WorkerPool::getState() const
{
    return state_.load();
}

void WorkerPool::setMaxThreadCount(int count)
{
    if (state_.load() != Running)
        return;
    maxThreads_.store(std::max(count, 1));
    if (growthDue())
        wakeEvent_.set();
}

void WorkerPool::setIdleTimeout(int milliseconds)
{
    if (state_.load() != Running)
        return;
    idleTimeoutMs_.store(std::max(milliseconds, 100));
}

void WorkerPool::setStackSize(int bytes)
{
    if (state_.load() != Running)
        return;
    stackSize_.store(bytes != 0 && bytes < 8192 ? 8192 : bytes / 8192 * 8192);
}
