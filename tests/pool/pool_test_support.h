#pragma once
// Shared by the pool's tests: polls with a deadline, a gate that holds tasks, a record of
// what the tasks did, and a scripted failure of thread creation.
#include "pool/pool_thread.h"
#include "base/waits.h"
#include "pool/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace poolTest {

// Generous: the suite also runs under the sanitizers on a loaded two-core machine.
constexpr int deadlineMs = 20000;

// True as soon as the condition holds; false when the deadline passes first.
inline bool pollUntil(const std::function<bool()>& condition, int timeoutMs = deadlineMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// True when the condition held at every look for the whole period: for checking that
// something does not happen, never for waiting.
inline bool holdsFor(const std::function<bool()>& condition, int periodMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMs);
    while (std::chrono::steady_clock::now() < end) {
        if (!condition())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return condition();
}

// Holds the tasks that wait on it until it is opened.
class TaskGate {
public:
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        opened_.notify_all();
    }
    void close()
    {
        std::lock_guard lock(mutex_);
        open_ = false;
    }
    void pass()
    {
        std::unique_lock lock(mutex_);
        opened_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_ = true;
};

// What the tasks of one test did; tasks are plain routines, so this lives in one place.
struct TaskRecord {
    std::atomic<int> entered{0};
    std::atomic<int> finished{0};
    std::mutex mutex;
    std::vector<std::pair<std::int32_t, std::int32_t>> arguments;
    TaskGate gate;

    void clear()
    {
        entered = 0;
        finished = 0;
        std::lock_guard lock(mutex);
        arguments.clear();
        gate.open();
    }
};

inline TaskRecord& record()
{
    static TaskRecord instance;
    return instance;
}

// Notes its arguments and returns.
inline void noteTask(std::int32_t arg1, std::int32_t arg2)
{
    {
        std::lock_guard lock(record().mutex);
        record().arguments.emplace_back(arg1, arg2);
    }
    record().finished.fetch_add(1);
}

// Waits at the gate, then returns.
inline void gatedTask(std::int32_t, std::int32_t)
{
    record().entered.fetch_add(1);
    record().gate.pass();
    record().finished.fetch_add(1);
}

// Makes thread creation fail by a rule while it lives, and counts the attempts per role.
class CreationFaults {
public:
    // attempt counts from 1 per role; return true to make that creation fail.
    using Rule = std::function<bool(ThreadRole role, int attempt)>;

    explicit CreationFaults(Rule rule)
        : rule_(std::move(rule))
    {
        current() = this;
        PoolThread::setCreateFault(&CreationFaults::hook);
    }
    ~CreationFaults()
    {
        PoolThread::setCreateFault(nullptr);
        current() = nullptr;
    }
    CreationFaults(const CreationFaults&) = delete;
    CreationFaults& operator=(const CreationFaults&) = delete;

    void setRule(Rule rule)
    {
        std::lock_guard lock(mutex_);
        rule_ = std::move(rule);
    }
    int attempts(ThreadRole role)
    {
        std::lock_guard lock(mutex_);
        return role == ThreadRole::Manager ? managerAttempts_ : workerAttempts_;
    }

private:
    static std::atomic<CreationFaults*>& current()
    {
        static std::atomic<CreationFaults*> instance{nullptr};
        return instance;
    }
    // Tests stop their pool before the faults go, so no creation outlives them.
    static bool hook(ThreadRole role)
    {
        CreationFaults* self = current().load();
        if (!self)
            return false;
        std::lock_guard lock(self->mutex_);
        const int attempt = role == ThreadRole::Manager ? ++self->managerAttempts_ : ++self->workerAttempts_;
        return self->rule_ && self->rule_(role, attempt);
    }

    std::mutex mutex_;
    Rule rule_;
    int managerAttempts_ = 0;
    int workerAttempts_ = 0;
};

// Every pool test starts from an empty record and leaves no task held at the gate.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override { record().clear(); }
    void TearDown() override { record().gate.open(); }

    // Fills every one of `workers` with a task held at the gate.
    bool occupyWorkers(int workers)
    {
        record().gate.close();
        for (int i = 0; i < workers; ++i) {
            if (!pool.post(gatedTask))
                return false;
        }
        return pollUntil([this, workers] { return pool.getBusyThreadCount() == workers; });
    }

    WorkerPool pool{pumpEvents};
};

} // namespace poolTest
