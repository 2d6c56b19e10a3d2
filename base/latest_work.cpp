/*
 * Runs only the newest work on a thread pool. A newer start or a cancel stops the old work's token
 * and deletes its guard, and that drops its queued results.
 */
#include "base/latest_work.h"

#include <QThreadPool>

#include <memory>

#include "base/gui_call.h"

namespace {

// Stops the work's own source when the window closes.
struct StopWork {
    std::stop_source work;
    void operator()() noexcept { work.request_stop(); }
};

} // namespace

void LatestWork::cancel()
{
    under.request_stop();
    // Deleting at once cuts the guard's connection, so queued calls not yet delivered never run.
    delete guard;
    guard = nullptr;
}

void LatestWork::finish()
{
    // deleteLater lets a call that is running on this guard finish first.
    guard->deleteLater();
    guard = nullptr;
}

void LatestWork::start(QThreadPool& pool, std::function<void(WorkMessenger& messenger, std::stop_token superseded)> work)
{
    cancel();
    under = std::stop_source();
    guard = new QObject(&owner);
    auto messenger = std::make_shared<WorkMessenger>();
    QObject::connect(messenger.get(), &WorkMessenger::sent, guard, [](const std::function<void()>& call) { call(); },
                     Qt::QueuedConnection);
    pool.start([work = std::move(work), under = under, messenger] {
        // Links window closing to this work's own source for as long as the work runs.
        const std::stop_callback closing(windowClosingToken(), StopWork{under});
        work(*messenger, under.get_token());
    });
}
