#include "base/gui_call.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {
std::atomic<bool> closing{false};

// Stopped while the window is closing; a fresh one once it opens again (tests reopen it).
std::mutex closingStopLock;
std::stop_source closingStop;

// One call from a task to the GUI thread. A task that gives up (the window is closing)
// marks the call abandoned, unless the GUI thread has already begun it: then the task waits
// for its end, because the callable may write into the task's own locals.
struct Call {
    std::mutex mutex;
    std::condition_variable done;
    const std::function<void()>* target = nullptr; // valid while the task waits
    bool started = false;
    bool finished = false;
    bool abandoned = false;
    std::atomic<bool> over{false}; // finished or abandoned, for a caller that spins
};

// Calls waiting for the GUI thread. Each is also posted as an event, so the message loop
// runs it; a GUI thread that sleeps between message passes serves them from here at once,
// so a task never waits out the sleep. Whichever path comes first runs the call.
struct Waiting {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::shared_ptr<Call>> calls;
    bool woken = false; // wakeGuiThread was called since a wait last returned on it
};

Waiting& waiting()
{
    static Waiting instance;
    return instance;
}

inline void relaxCpu()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

bool onGuiThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void runCall(const std::shared_ptr<Call>& call)
{
    {
        std::lock_guard lock(call->mutex);
        if (call->started || call->abandoned)
            return;
        if (closing.load()) {
            call->abandoned = true;
            call->over.store(true, std::memory_order_release);
            call->done.notify_all();
            return;
        }
        call->started = true;
    }
    (*call->target)();
    std::lock_guard lock(call->mutex);
    call->finished = true;
    call->over.store(true, std::memory_order_release);
    call->done.notify_all();
}

void serveWaitingCalls()
{
    Waiting& w = waiting();
    for (;;) {
        std::shared_ptr<Call> call;
        {
            std::lock_guard lock(w.mutex);
            if (w.calls.empty())
                return;
            call = std::move(w.calls.front());
            w.calls.pop_front();
        }
        runCall(call);
    }
}
} // namespace

bool isGuiThread()
{
    return onGuiThread();
}

void setWindowClosing(bool value)
{
    closing.store(value);
    std::lock_guard guard(closingStopLock);
    if (value)
        closingStop.request_stop();
    else if (closingStop.stop_requested())
        closingStop = std::stop_source();
}

std::stop_token windowClosingToken()
{
    std::lock_guard guard(closingStopLock);
    return closingStop.get_token();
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
    call->target = &fn;
    {
        Waiting& w = waiting();
        std::lock_guard lock(w.mutex);
        w.calls.push_back(call);
        w.arrived.notify_all();
    }
    QMetaObject::invokeMethod(app, [call] { runCall(call); }, Qt::QueuedConnection);

    // The GUI thread serves a call within tens of microseconds while a job runs. A task that
    // went to sleep meanwhile would then wait for a core behind the other workers, holding the
    // lock that they want next; so it keeps its core for a short while first.
    const auto spinEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
    while (!call->over.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < spinEnd)
        relaxCpu();

    std::unique_lock lock(call->mutex);
    while (!call->finished) {
        if (call->abandoned)
            return false;
        if (!call->started && closing.load()) {
            call->abandoned = true;
            return false;
        }
        call->done.wait_for(lock, std::chrono::milliseconds(20));
    }
    return true;
}

namespace {
// A job's driver sleeps 1 ms between posts, so the kernel's default timer slack (50 µs)
// would stretch every pass by a twentieth; the GUI thread asks for exact wake-ups.
void tightenTimerSlack()
{
#ifdef __linux__
    thread_local bool tightened = false;
    if (!tightened) {
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        tightened = true;
    }
#endif
}
} // namespace

void sleepServingGuiCalls(int milliseconds)
{
    if (!onGuiThread()) {
        if (milliseconds <= 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        return;
    }
    tightenTimerSlack();
    if (milliseconds <= 0)
        std::this_thread::yield();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, milliseconds));
    Waiting& w = waiting();
    for (;;) {
        serveWaitingCalls();
        std::unique_lock lock(w.mutex);
        if (!w.arrived.wait_until(lock, deadline, [&w] { return !w.calls.empty(); }))
            return;
    }
}

bool waitServingGuiCalls(std::chrono::steady_clock::time_point deadline)
{
    tightenTimerSlack();
    Waiting& w = waiting();
    for (;;) {
        serveWaitingCalls();
        std::unique_lock lock(w.mutex);
        if (!w.arrived.wait_until(lock, deadline, [&w] { return !w.calls.empty() || w.woken; }))
            return false;
        if (w.woken && w.calls.empty()) {
            w.woken = false;
            return true;
        }
    }
}

void wakeGuiThread()
{
    Waiting& w = waiting();
    std::lock_guard lock(w.mutex);
    w.woken = true;
    w.arrived.notify_all();
}
