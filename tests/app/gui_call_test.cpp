// Calls from worker threads onto the GUI thread.
#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "base/gui_call.h"

namespace {
// Polls `done` from the GUI thread, sleeping between polls without passing messages.
bool servedWhileSleeping(const std::atomic<bool>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        sleepServingGuiCalls(10);
    return done.load();
}
} // namespace

TEST(GuiCall, RunsOnTheGuiThreadWhileItSleeps)
{
    setWindowClosing(false);
    std::atomic<bool> done{false};
    std::atomic<bool> onGui{false};
    const auto gui = QCoreApplication::instance()->thread();
    std::thread worker([&done, &onGui, gui] {
        const std::optional<int> value = readOnGui([&onGui, gui] {
            onGui = QThread::currentThread() == gui;
            return 42;
        });
        done = value == 42;
    });
    EXPECT_TRUE(servedWhileSleeping(done));
    worker.join();
    EXPECT_TRUE(onGui.load());
}

TEST(GuiCall, RunsThroughTheMessageLoopToo)
{
    setWindowClosing(false);
    std::atomic<bool> done{false};
    std::thread worker([&done] { done = runOnGui([] {}); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done.load() && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    EXPECT_TRUE(done.load());
}

TEST(GuiCall, RefusedOnceTheWindowIsClosing)
{
    setWindowClosing(true);
    std::atomic<int> result{-1};
    bool ran = false;
    std::thread worker([&result, &ran] { result = runOnGui([&ran] { ran = true; }) ? 1 : 0; });
    worker.join(); // returns without the GUI thread doing anything
    EXPECT_EQ(result.load(), 0);
    QCoreApplication::processEvents();
    sleepServingGuiCalls(0);
    EXPECT_FALSE(ran);
    setWindowClosing(false);
}

TEST(GuiCall, AWakeEndsTheWaitEarlyAndCallsAreServedMeanwhile)
{
    setWindowClosing(false);
    using Clock = std::chrono::steady_clock;
    // Nothing wakes it: the wait runs to its deadline.
    while (waitServingGuiCalls(Clock::now())) {} // drops a wake left by an earlier test
    EXPECT_FALSE(waitServingGuiCalls(Clock::now() + std::chrono::milliseconds(5)));

    // A wake given before the wait is not lost.
    wakeGuiThread();
    EXPECT_TRUE(waitServingGuiCalls(Clock::now() + std::chrono::seconds(20)));

    // A worker's call is served inside the wait, and its wake ends it.
    std::atomic<bool> served{false};
    std::thread worker([&served] {
        served = runOnGui([] {});
        wakeGuiThread();
    });
    EXPECT_TRUE(waitServingGuiCalls(Clock::now() + std::chrono::seconds(20)));
    worker.join();
    EXPECT_TRUE(served.load());
}
