#include "app/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace {
std::atomic<bool> closing{false};

// Shared between the waiting task and the queued call. A task that gives up (the window
// is closing) marks the call abandoned, unless the GUI thread has already begun it: then
// the task waits for its end, because the callable may write into the task's own locals.
struct Call {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool finished = false;
    bool abandoned = false;
};
} // namespace

void setWindowClosing(bool value)
{
    closing.store(value);
}

bool windowClosing()
{
    return closing.load();
}

bool runOnGui(const std::function<void()>& fn)
{
    if (closing.load())
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (QThread::currentThread() == app->thread()) {
        fn();
        return true;
    }

    auto call = std::make_shared<Call>();
    const std::function<void()>* target = &fn; // valid while this task waits below
    QMetaObject::invokeMethod(
        app,
        [call, target] {
            {
                std::lock_guard lock(call->mutex);
                if (call->abandoned)
                    return;
                call->started = true;
            }
            (*target)();
            std::lock_guard lock(call->mutex);
            call->finished = true;
            call->done.notify_all();
        },
        Qt::QueuedConnection);

    std::unique_lock lock(call->mutex);
    while (!call->finished) {
        if (!call->started && closing.load()) {
            call->abandoned = true;
            return false;
        }
        call->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}
