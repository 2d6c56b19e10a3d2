#pragma once
// The program's worker pool: tasks of two 32-bit arguments run on worker threads fed from
// one completion queue; a manager thread adds workers under load up to a ceiling, added
// workers retire when idle, a run gate pauses them, and four stop modes end a cycle.
#include "pool/completion_queue.h"
#include "pool/counter_ms.h"
#include "pool/pool_event.h"
#include "pool/pool_thread.h"
#include "pool/thread_tally.h"

#include <atomic>
#include <cstdint>
#include <optional>

using TaskRoutine = void (*)(std::int32_t arg1, std::int32_t arg2);
// Lets the owner's window messages through once; whoever runs the message loop hands it
// to the pool, which calls it while it waits with message processing asked for.
using MessagePass = void (*)();
// Told each time a worker has finished a task and is free again, so that whoever feeds the
// pool can hand it the next one without waiting for its next look. Runs on the worker.
using TaskEndNotice = void (*)();

class WorkerPool {
public:
    enum State { Stopped = 0, Running = 1, Starting = 2, Stopping = 3 };
    enum StopMode { DiscardWait = 0, FinishWait = 1, DiscardNoWait = 2, FinishNoWait = 3 };

    explicit WorkerPool(MessagePass messagePass = nullptr, TaskEndNotice taskEndNotice = nullptr);
    // Stops without waiting (DiscardNoWait), then waits until the last pool thread has
    // left, so that no task outlives the pool or the objects destroyed after it.
    virtual ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

protected:
    // Thread bodies: threadParam is 0 for the manager and the permanent workers, 1 for the
    // workers the manager adds (only those retire when idle).
    virtual void workerLoop(std::int32_t threadParam);
    virtual void managerLoop(std::int32_t threadParam);

public:
    virtual bool start(std::optional<int> initialThreads = {}, std::optional<int> maxThreads = {},
                       std::optional<int> idleTimeoutMs = {}, std::optional<int> pumpMessages = {},
                       std::optional<int> stackSize = {});
    virtual bool stop(std::optional<int> mode = {}, std::optional<int> timeoutMs = {},
                      std::optional<int> pumpMessages = {});
    virtual bool pause();
    virtual bool resume();
    virtual bool waitUntilRunning(std::optional<int> timeoutMs = {});
    virtual bool post(TaskRoutine routine, std::optional<std::int32_t> arg1 = {},
                      std::optional<std::int32_t> arg2 = {});
    virtual bool postPointer(std::uintptr_t routineAddress, std::optional<std::int32_t> arg1 = {},
                             std::optional<std::int32_t> arg2 = {});
    virtual bool waitForProgress(std::optional<int> timeoutMs = {}, std::optional<int> pumpMessages = {});
    virtual bool signalProgress();
    virtual int getIdleThreadCount() const;
    virtual int getBusyThreadCount() const;
    virtual int getQueuedTaskCount() const;
    virtual int getThreadCount() const;
    virtual int getMaxThreadCount() const;
    virtual bool isIdle() const;
    virtual int getState() const;
    virtual void setMaxThreadCount(int count);
    virtual void setIdleTimeout(int milliseconds);
    virtual void setStackSize(int bytes);

    // The two settings without a getter of their own, for tests and diagnostics.
    int getIdleTimeout() const { return idleTimeoutMs_.load(std::memory_order_relaxed); }
    int getStackSize() const { return stackSize_.load(std::memory_order_relaxed); }

private:
    bool growthDue() const;
    bool queueTask(std::uintptr_t routineAddress, std::int32_t arg1, std::int32_t arg2);
    bool launchWorker(std::int32_t threadParam, int stackBytes);
    void closeCycle();
    void waitForManager(bool pump, int slices);
    void passMessages() const;

    const MessagePass messagePass_;
    const TaskEndNotice taskEndNotice_;

    std::atomic<int> state_{Stopped};
    CompletionQueue port_;
    std::atomic<int> runTasks_{0};
    PoolEvent wakeEvent_{false};
    PoolEvent threadEvent_{false};
    PoolEvent progressEvent_{false};
    PoolEvent runGate_{true};
    // The counters change on every task from several threads: each on a cache line of its
    // own, so that one counter's traffic does not slow the others.
    alignas(64) std::atomic<int> threadCount_{0};
    alignas(64) std::atomic<int> busyCount_{0};
    alignas(64) std::atomic<int> queuedCount_{0};
    alignas(64) PoolThread managerThread_;
    PoolEvent managerDone_{true};
    std::atomic<int> maxThreads_{0};
    std::atomic<int> idleTimeoutMs_{0};
    std::atomic<int> stackSize_{0};
    // Counts every announcement, so that the manager waits for the one of the worker it
    // has just added and not for a signal left over from another.
    std::atomic<int> announcements_{0};
    // Every pool thread from just before its creation to its end, stragglers included.
    ThreadTally tally_;
};
