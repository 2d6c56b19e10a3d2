#include "base/latest_work.h"

#include <QThreadPool>

#include "base/gui_call.h"

namespace {
// The work a pool thread runs and the start its owner wanted when it began: a cancel hook is a
// plain function, so it finds them here.
thread_local const std::atomic<quint64>* workWanted = nullptr;
thread_local quint64 workStart = 0;
} // namespace

bool workSuperseded()
{
    return windowClosing() || (workWanted && workWanted->load(std::memory_order_relaxed) != workStart);
}

void LatestWork::cancel()
{
    ++*wanted;
    delete guard;
    guard = nullptr;
}

void LatestWork::finish()
{
    guard->deleteLater();
    guard = nullptr;
}

void LatestWork::start(QThreadPool& pool, std::function<void(WorkMessenger& messenger)> work)
{
    cancel();
    const quint64 start = wanted->load();
    guard = new QObject(&owner);
    auto messenger = std::make_shared<WorkMessenger>();
    QObject::connect(messenger.get(), &WorkMessenger::sent, guard, [](const std::function<void()>& call) { call(); },
                     Qt::QueuedConnection);
    pool.start([work = std::move(work), start, wanted = wanted, messenger] {
        workWanted = wanted.get();
        workStart = start;
        work(*messenger);
        workWanted = nullptr;
    });
}
