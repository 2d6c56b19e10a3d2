// A job's task as the runs use it: the texts its driver posts reach its work whole and in order,
// and its outcome is shown on the GUI thread while the task holds the shared lock.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

#include "base/gui_call.h"
#include "base/job_task.h"
#include "base/task_parcel.h"
#include "pool/section_lock.h"
#include "pool/worker_pool.h"
#include "event_wait.h"

namespace {
WorkerPool* taskPool = nullptr;
SectionLock* taskLock = nullptr;

// What the task received, and how its outcome was shown.
std::mutex seenMutex;
TaskInput seenInput;
std::int32_t seenArgument = 0;
std::atomic<bool> shown{false};
std::atomic<bool> shownOnGui{false};
std::atomic<bool> lockHeldWhileShown{false};

void recordingTask(std::int32_t argument, std::int32_t parcelNumber)
{
    runTask(*taskPool, *taskLock, parcelNumber, [argument](const TaskInput& input) -> std::function<void()> {
        {
            std::lock_guard guard(seenMutex);
            seenInput = input;
            seenArgument = argument;
        }
        return [] {
            shownOnGui = QThread::currentThread() == QCoreApplication::instance()->thread();
            // The task's thread holds the lock: the GUI thread cannot take it now.
            lockHeldWhileShown = !taskLock->tryEnter();
            if (!lockHeldWhileShown)
                taskLock->leave();
            shown = true;
        };
    });
}

} // namespace

TEST(JobTask, ThePostedTextsReachTheWorkAndItsOutcomeIsShownUnderTheLock)
{
    setWindowClosing(false);
    const struct {
        const char* what;
        QStringList texts;
    } rows[] = {
        {"plain texts", {QStringLiteral("/a/b.jpg"), QStringLiteral("b.jpg")}},
        {"empty texts among them and at the end", {QString(), QStringLiteral("名字.png"), QString(), QStringLiteral("304"), QString()}},
        {"no texts", {}},
    };
    WorkerPool pool;
    SectionLock lock;
    taskPool = &pool;
    taskLock = &lock;
    ASSERT_TRUE(pool.start(1, 1));
    std::uint64_t generation = 40;
    for (const auto& r : rows) {
        shown = false;
        const int openBefore = parcel::openCount();
        ASSERT_TRUE(postTask(pool, recordingTask, 17, r.texts, ++generation)) << r.what;
        ASSERT_TRUE(processEventsUntil([] { return shown.load(); })) << r.what;
        std::lock_guard guard(seenMutex);
        EXPECT_EQ(seenInput.texts, r.texts) << r.what;
        EXPECT_EQ(seenInput.generation, generation) << r.what;
        EXPECT_EQ(seenArgument, 17) << r.what;
        EXPECT_TRUE(shownOnGui.load()) << r.what;
        EXPECT_TRUE(lockHeldWhileShown.load()) << r.what;
        EXPECT_EQ(parcel::openCount(), openBefore) << r.what << ": the task released its parcel";
    }
    pool.stop();
}

TEST(JobTask, AParcelThePoolRefusedIsReleased)
{
    WorkerPool pool; // never started: it refuses every task
    const int openBefore = parcel::openCount();
    EXPECT_FALSE(postTask(pool, recordingTask, 1, {QStringLiteral("/a/b.jpg")}, 1));
    EXPECT_EQ(parcel::openCount(), openBefore);
}
