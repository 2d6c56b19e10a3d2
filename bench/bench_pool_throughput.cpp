// Throughput of the worker pool against Qt's QThreadPool, the same work on the same number
// of threads, measured side by side in one run. Prints ours / Qt's (above 1: ours is faster).
#include "pool/worker_pool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {
std::atomic<int> completed{0};
std::atomic<int> allDone{0};
int taskTarget = 0;
std::uint64_t spinRounds = 0;
std::atomic<std::uint64_t> sink{0};

void countCompletion()
{
    // fetch_add returns the count before this task, so adding one gives this task's place; only
    // the task that reaches taskTarget sets allDone and wakes the waiter, e.g. the 10000th of
    // 10000.
    if (completed.fetch_add(1, std::memory_order_acq_rel) + 1 == taskTarget) {
        allDone.store(1);
        allDone.notify_all();
    }
}

void emptyTask(std::int32_t, std::int32_t)
{
    countCompletion();
}

std::uint64_t spin(std::uint64_t rounds)
{
    // A fixed nonzero seed for the xorshift steps; a zero state would stay zero and the loop would
    // do trivial work.
    std::uint64_t x = 88172645463325252ull;
    for (std::uint64_t i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

void workTask(std::int32_t, std::int32_t)
{
    // Adding the result into the shared sink keeps the spin's result used, so the loop cannot be
    // dropped as dead code.
    sink.fetch_add(spin(spinRounds), std::memory_order_relaxed);
    countCompletion();
}

// Rounds of the spin that take about `micros` on this machine.
std::uint64_t calibrate(double micros)
{
    const std::uint64_t probe = 2000000;
    const auto begin = std::chrono::steady_clock::now();
    sink += spin(probe);
    const double elapsed = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
    // Scales linearly from the probe: 2,000,000 rounds in 4000 us is 500 rounds per us, so 10 us
    // gives 5000 rounds.
    return static_cast<std::uint64_t>(probe * micros / elapsed);
}

void resetCompletion(int tasks)
{
    // Must run before any task is posted, or a completion could land before the reset and the
    // waiter would never wake.
    completed = 0;
    allDone = 0;
    taskTarget = tasks;
}

void waitForCompletion()
{
    // The loop re-checks after each wake, since wait(0) only blocks while the value is still 0 and
    // may return without a change.
    while (allDone.load() == 0)
        allDone.wait(0);
}

// Tasks per second through the worker pool's post.
double runPool(WorkerPool& pool, TaskRoutine routine, int tasks)
{
    resetCompletion(tasks);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < tasks; ++i)
        pool.post(routine, i);
    waitForCompletion();
    // The rate covers posting and waiting alike, from the first post to the last completion.
    return tasks / std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double runQt(QThreadPool& pool, TaskRoutine routine, int tasks)
{
    resetCompletion(tasks);
    const auto begin = std::chrono::steady_clock::now();
    for (int i = 0; i < tasks; ++i)
        pool.start([routine, i] { routine(i, 0); });
    waitForCompletion();
    return tasks / std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper middle for an even count; with the five rounds used here it is index 2.
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int threads = std::max(2, QThread::idealThreadCount());
    spinRounds = calibrate(10.0);

    WorkerPool ours;
    ours.start(threads, threads, 60000);
    QThreadPool theirs;
    theirs.setMaxThreadCount(threads);
    // A timeout of -1 keeps Qt's idle threads alive between rounds, so neither pool pays to start
    // threads during a measured run.
    theirs.setExpiryTimeout(-1);

    struct Load {
        const char* name;
        TaskRoutine routine;
        int tasks;
    };
    const Load loads[] = {{"1,000,000 empty tasks", emptyTask, 1000000},
                          {"100,000 tasks of about 10 us", workTask, 100000}};

    // Warm both: Qt starts its threads on demand, ours at start.
    runPool(ours, emptyTask, 10000);
    runQt(theirs, emptyTask, 10000);

    std::printf("worker pool against QThreadPool, %d threads each, median of 5 alternating rounds\n", threads);
    for (const Load& load : loads) {
        std::vector<double> poolRates, qtRates;
        // Rounds alternate between the pools so that drift in the machine's load falls on both
        // sides alike.
        for (int round = 0; round < 5; ++round) {
            poolRates.push_back(runPool(ours, load.routine, load.tasks));
            qtRates.push_back(runQt(theirs, load.routine, load.tasks));
        }
        const double poolRate = median(poolRates), qtRate = median(qtRates);
        std::printf("%-30s ours/QThreadPool = %.2f  (ours %.0f tasks/s, QThreadPool %.0f tasks/s)\n", load.name,
                    poolRate / qtRate, poolRate, qtRate);
    }
    ours.stop();
    return 0;
}
