// Work for the latest request only: a superseded work learns so at its next look, and what it
// sends afterwards never reaches the GUI thread; the wanted work's calls do.
#include <QCoreApplication>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>

#include "base/gui_call.h"
#include "base/latest_work.h"
#include "base/worker_hold.h"
#include "event_wait.h"

TEST(LatestWork, ASupersededWorkStopsAndWhatItSendsGoesNowhere)
{
    setWindowClosing(false);
    QObject owner;
    QThreadPool pool;
    // Two threads let the second work run while the first is still held at pass().
    pool.setMaxThreadCount(2);
    WorkerHold hold;
    std::atomic<bool> firstSawSuperseded{false};
    std::atomic<bool> firstDone{false};
    int firstArrived = 0;
    int secondArrived = 0;
    {
        LatestWork latest(owner);
        // Holding before the first start keeps that work at pass() until release, so it looks at
        // its token only after the second start.
        hold.hold();
        latest.start(pool, [&](WorkMessenger& messenger, std::stop_token superseded) {
            hold.pass(); // until the second work has been started
            firstSawSuperseded = superseded.stop_requested();
            messenger.send([&firstArrived] { ++firstArrived; });
            firstDone = true;
        });
        ASSERT_TRUE(latest.busy());
        // Starting again supersedes the first work, and from now on its token reports a stop.
        latest.start(pool, [&](WorkMessenger& messenger, std::stop_token superseded) {
            if (!superseded.stop_requested())
                messenger.send([&secondArrived, &latest] {
                    ++secondArrived;
                    // Finishing from inside the delivered call is what clears busy, as the message
                    // below checks.
                    latest.finish();
                });
        });
        hold.release();
        // Both conditions are needed, because the second work's call arriving alone does not prove
        // the first has reached its send yet.
        ASSERT_TRUE(processEventsUntil([&] { return secondArrived == 1 && firstDone.load(); }));
        // Waiting for the pool and then processing events gives any message queued by the first
        // work its chance to arrive before firstArrived is checked.
        pool.waitForDone();
        QCoreApplication::processEvents();
        EXPECT_FALSE(latest.busy()) << "finished by its last call";
    }
    EXPECT_TRUE(firstSawSuperseded.load());
    EXPECT_EQ(firstArrived, 0);
    EXPECT_EQ(secondArrived, 1);
}

TEST(LatestWork, ACancelledWorkSendsNothing)
{
    setWindowClosing(false);
    QObject owner;
    QThreadPool pool;
    WorkerHold hold;
    std::atomic<bool> sawSuperseded{false};
    int arrived = 0;
    LatestWork latest(owner);
    hold.hold();
    latest.start(pool, [&](WorkMessenger& messenger, std::stop_token superseded) {
        hold.pass();
        sawSuperseded = superseded.stop_requested();
        messenger.send([&arrived] { ++arrived; });
    });
    // Cancelling with no successor also requests the stop and leaves nothing busy.
    latest.cancel();
    EXPECT_FALSE(latest.busy());
    hold.release();
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawSuperseded.load());
    EXPECT_EQ(arrived, 0);
}

TEST(LatestWork, AWorkStopsOnceTheWindowIsClosing)
{
    setWindowClosing(false);
    QObject owner;
    QThreadPool pool;
    WorkerHold hold;
    std::atomic<bool> sawStop{false};
    LatestWork latest(owner);
    hold.hold();
    latest.start(pool, [&](WorkMessenger&, std::stop_token superseded) {
        hold.pass();
        sawStop = superseded.stop_requested();
    });
    // Closing is set after the start but before release, so the held work sees it at its first
    // look.
    setWindowClosing(true);
    hold.release();
    pool.waitForDone();
    // Cleared again so that later tests start with the window open.
    setWindowClosing(false);
    EXPECT_TRUE(sawStop.load());
    EXPECT_TRUE(latest.busy()) << "still the wanted work: only the window stopped it";
}
