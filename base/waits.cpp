/*
 * Formats time stamps by hand and builds both waits from short sleeps that serve GUI calls, each
 * followed by a message pass that the atomic counter tallies. pumpSleep slices a fixed duration.
 * timerWait instead polls a steady-clock deadline, so time spent dispatching messages counts
 * toward the wait.
 */
#include "base/waits.h"

#include "base/gui_call.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>

namespace {
std::atomic<std::uint64_t> passes{0};

QString twoDigits(int value)
{
    QString text = QString::number(value);
    // Pads single digits, e.g. 9 becomes "09"; the year is not passed through here and gets no
    // padding.
    return text.size() < 2 ? QLatin1Char('0') + text : text;
}
} // namespace

QString formatStamp(const QDateTime& when)
{
    const QDate date = when.date();
    const QTime time = when.time();
    return QString::number(date.year()) + QLatin1Char('-') + twoDigits(date.month()) + QLatin1Char('-')
        + twoDigits(date.day()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':')
        + twoDigits(time.minute());
}

QString currentStamp()
{
    return formatStamp(QDateTime::currentDateTime());
}

void pumpEvents()
{
    // Counted even off the GUI thread, where no messages are dispatched.
    passes.fetch_add(1, std::memory_order_relaxed);
    // Only the GUI thread owns the window's messages; elsewhere there is nothing to pass.
    if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

std::uint64_t pumpPassCount()
{
    return passes.load(std::memory_order_relaxed);
}

void slicedSleep(int milliseconds, const std::function<void(int)>& sleep, const std::function<void()>& pump)
{
    if (milliseconds < 0)
        milliseconds = 0;
    if (milliseconds < 15) {
        sleep(milliseconds);
        pump();
        return;
    }
    // E.g. 40 ms gives two 15 ms slices and a 10 ms rest, three passes in all; under 15 ms there
    // is one sleep and one pass, even for 0.
    const int slices = milliseconds / 15;
    const int rest = milliseconds % 15;
    for (int i = 0; i < slices; ++i) {
        sleep(15);
        pump();
    }
    if (rest > 0) {
        sleep(rest);
        pump();
    }
}

void pumpSleep(int milliseconds)
{
    slicedSleep(
        milliseconds,
        [](int ms) { sleepServingGuiCalls(ms); },
        [] { pumpEvents(); });
}

bool timerWait(int amount, int unit)
{
    // E.g. amount 3 with unit 1 gives 3000 ms, and unit 250 means steps of 250 ms; a negative
    // product clamps to 0 on the next line.
    const std::int64_t step = unit == 0 ? 1 : unit == 1 ? 1000 : unit == 2 ? 60000 : unit == 3 ? 3600000 : unit;
    const std::int64_t total = std::max<std::int64_t>(0, std::int64_t(amount) * step);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(total);
    for (;;) {
        pumpEvents();
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return true;
        // Whole milliseconds, rounded up, so the wait never ends before its time.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        // Capping each sleep at 15 ms keeps the gap between message passes no longer than that.
        sleepServingGuiCalls(int(std::min<std::int64_t>(left, 15)));
    }
}
