#include "picture/decode_budget.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace {

struct Budget {
    std::mutex lock;
    std::condition_variable_any changed;
    qint64 total = decodeBudget::defaultTotal;
    qint64 inUse = 0;
    qint64 kept = 0; // of inUse, the kept pictures' shares
    qint64 peak = 0;
    std::deque<quint64> line; // tickets of the shares in line, oldest first
    quint64 nextTicket = 0;
    int waiting = 0;
    quint64 changes = 0; // counts changes that may let a waiting share go
};

Budget& budget()
{
    static Budget instance;
    return instance;
}

// One of the budget's figures, read under its lock.
template <class T>
T read(T Budget::*figure)
{
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    return b.*figure;
}

// Wakes the waiting shares to look again.
void announce(Budget& b)
{
    ++b.changes;
    b.changed.notify_all();
}

} // namespace

namespace decodeBudget {

void setTotal(qint64 bytes)
{
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    b.total = std::max<qint64>(bytes, 0);
    announce(b);
}

qint64 total()
{
    return read(&Budget::total);
}

qint64 inUse()
{
    return read(&Budget::inUse);
}

qint64 kept()
{
    return read(&Budget::kept);
}

qint64 peak()
{
    return read(&Budget::peak);
}

void resetPeak()
{
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    b.peak = b.inUse;
}

int waiting()
{
    return read(&Budget::waiting);
}

} // namespace decodeBudget

BudgetShare::BudgetShare(qint64 bytes, std::stop_token stop, bool ahead)
{
    if (bytes <= 0)
        return;
    Budget& b = budget();
    std::unique_lock lock(b.lock);
    const quint64 ticket = b.nextTicket++;
    if (!ahead)
        b.line.push_back(ticket);
    bool waited = false;
    for (;;) {
        if (bytes > b.total) {
            outcome_ = Outcome::TooLarge;
            break;
        }
        const bool turn = ahead || b.line.front() == ticket;
        const bool fits = b.inUse + bytes <= b.total;
        // Only kept pictures in use, and still no room: waiting would last as long as they
        // are shown.
        const bool besideKeptOnly = b.inUse == b.kept && bytes > b.total - b.kept;
        if (turn && (fits || besideKeptOnly)) {
            b.inUse += bytes;
            b.peak = std::max(b.peak, b.inUse);
            bytes_ = bytes;
            break;
        }
        if (stop.stop_requested()) {
            outcome_ = Outcome::Cancelled;
            break;
        }
        if (!waited) {
            waited = true;
            ++b.waiting;
        }
        // Any change to the budget, or the stop, ends the wait; the loop looks again.
        const quint64 seen = b.changes;
        b.changed.wait(lock, stop, [&b, seen] { return b.changes != seen; });
    }
    if (waited)
        --b.waiting;
    if (!ahead) {
        b.line.erase(std::find(b.line.begin(), b.line.end(), ticket));
        announce(b); // the next in line may fit now
    }
}

BudgetShare::~BudgetShare()
{
    if (bytes_ <= 0)
        return;
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    b.inUse -= bytes_;
    if (kept_)
        b.kept -= bytes_;
    announce(b);
}

void BudgetShare::keep(qint64 bytes)
{
    if (bytes_ <= 0)
        return;
    const qint64 lowered = std::clamp<qint64>(bytes, 0, bytes_);
    Budget& b = budget();
    std::lock_guard guard(b.lock);
    b.inUse -= bytes_ - lowered;
    if (kept_)
        b.kept -= bytes_;
    b.kept += lowered;
    kept_ = true;
    bytes_ = lowered;
    announce(b);
}
