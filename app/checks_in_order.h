#pragma once
// The command line's run: entries judged on several threads and handed out in the order they
// came, as they go. Only a bounded window of entries is in flight, so memory stays flat
// however many entries a folder tree or a list holds, and the first line is out as soon as
// its own entry is judged.
#include <QString>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "picture/read_buffer.h"
#include "verify/row_judgement.h"

template <class Outcome> struct InOrderEntry {
    QString path;
    Outcome outcome;
    bool judged = false; // true when the source gave the outcome itself (a folder it cannot read)
};
using CheckedEntry = InOrderEntry<RowOutcome>;

// Fills the next entry (its path; its outcome too when it sets `judged`); false at the end.
using EntrySource = std::function<bool(CheckedEntry& entry)>;
// Judges one path on a worker thread with that worker's buffer.
using EntryJudge = std::function<RowOutcome(const QString& path, ReadBuffer& buffer)>;
// Takes each entry in the source's order on the calling thread; false stops the run (the
// report cannot be written), and the entries still in flight are dropped.
using EntrySink = std::function<bool(const CheckedEntry& entry)>;
// Called on the calling thread before it waits for entries to be judged, and every few
// milliseconds while it hands them out: the moment to let out what the sink has buffered.
using WaitHook = std::function<void()>;

void checkInOrder(const EntrySource& source, const EntryJudge& judge, int threads, const EntrySink& sink,
                  const WaitHook& beforeWaiting);

// The same run for any kind of outcome (the crop's, for one).
namespace in_order {
// Entries in flight: enough that one slow picture at the head does not leave the workers
// idle, few enough that their paths cost nothing next to the decoders.
inline size_t windowFor(int threads)
{
    return std::max<size_t>(1024, size_t(threads) * 64);
}

template <class Outcome> struct Slot {
    InOrderEntry<Outcome> entry;
    bool done = false;
};
} // namespace in_order

template <class Outcome>
void judgeInOrder(const std::function<bool(InOrderEntry<Outcome>&)>& source,
                  const std::function<Outcome(const QString&, ReadBuffer&)>& judge, int threads,
                  const std::function<bool(const InOrderEntry<Outcome>&)>& sink, const WaitHook& beforeWaiting)
{
    using Slot = in_order::Slot<Outcome>;
    std::vector<Slot> ring(in_order::windowFor(threads));
    const size_t size = ring.size();
    // Once the window is full, this thread sleeps until a batch at its head is done: waking
    // it for every entry would cost two thread switches and a write per file.
    const size_t batch = size / 8;
    std::mutex lock;
    std::condition_variable forWorkers;
    std::condition_variable forHead;
    // Entry numbers: added by this thread, taken by the workers, handed out by this thread.
    size_t added = 0;
    size_t taken = 0;
    size_t handedOut = 0;
    // While this thread waits: entries before `wanted` that are still to be done.
    size_t wanted = 0;
    size_t missing = 0;
    bool ended = false;
    bool stopped = false;

    auto work = [&] {
        ReadBuffer buffer;
        std::unique_lock guard(lock);
        for (;;) {
            forWorkers.wait(guard, [&] { return taken < added || ended; });
            if (taken == added)
                return;
            const size_t number = taken++;
            Slot& slot = ring[number % size];
            if (slot.done)
                continue; // judged by its source
            const QString path = slot.entry.path;
            const bool skip = stopped;
            guard.unlock();
            Outcome outcome = skip ? Outcome{} : judge(path, buffer);
            guard.lock();
            slot.entry.outcome = std::move(outcome);
            slot.done = true;
            if (number < wanted && --missing == 0)
                forHead.notify_one();
        }
    };
    std::vector<std::thread> workers;
    for (int t = 0; t < std::max(1, threads); ++t)
        workers.emplace_back(work);

    // Hands out every finished entry at the head; the sink runs without the lock, on a slot
    // that no worker touches any more and that is refilled only after it.
    auto handOutReady = [&](std::unique_lock<std::mutex>& guard) {
        while (handedOut < added && ring[handedOut % size].done) {
            Slot& slot = ring[handedOut % size];
            guard.unlock();
            const bool goOn = stopped || sink(slot.entry);
            guard.lock();
            slot.done = false;
            ++handedOut;
            // An entry judged by its source may be handed out before any worker came to it;
            // no worker may come to its slot after it is refilled.
            taken = std::max(taken, handedOut);
            if (!goOn) {
                stopped = true;
                ended = true;
                forWorkers.notify_all();
            }
        }
    };
    // Lines handed out while the window fills go out at least this often, even when the
    // source is slow (a file server listing a large folder).
    constexpr auto flushEvery = std::chrono::milliseconds(20);
    auto lastFlush = std::chrono::steady_clock::now();
    size_t flushedThrough = 0; // entries handed out before the last call of beforeWaiting

    bool more = true;
    InOrderEntry<Outcome> next;
    std::unique_lock guard(lock);
    while (more || handedOut < added) {
        if (more && !stopped && added - handedOut < size) {
            guard.unlock();
            next.judged = false;
            more = source(next);
            guard.lock();
            if (more) {
                Slot& slot = ring[added++ % size];
                slot.entry = std::move(next);
                slot.done = slot.entry.judged;
                forWorkers.notify_one();
            } else {
                ended = true;
                forWorkers.notify_all();
            }
            handOutReady(guard);
            // The first line goes out at once; the next ones with those that follow soon.
            if (handedOut > flushedThrough
                && (flushedThrough == 0 || std::chrono::steady_clock::now() - lastFlush >= flushEvery)) {
                flushedThrough = handedOut;
                guard.unlock();
                beforeWaiting();
                lastFlush = std::chrono::steady_clock::now();
                guard.lock();
            }
            continue;
        }
        if (stopped)
            more = false;
        if (handedOut < added && !ring[handedOut % size].done) {
            flushedThrough = handedOut;
            guard.unlock();
            beforeWaiting();
            lastFlush = std::chrono::steady_clock::now();
            guard.lock();
            // Until the first line is out, it alone is waited for.
            wanted = handedOut + std::min(handedOut == 0 ? 1 : batch, added - handedOut);
            missing = 0;
            for (size_t n = handedOut; n < wanted; ++n)
                missing += ring[n % size].done ? 0 : 1;
            forHead.wait(guard, [&] { return missing == 0; });
            wanted = 0;
        }
        handOutReady(guard);
    }
    ended = true;
    forWorkers.notify_all();
    guard.unlock();
    for (std::thread& t : workers)
        t.join();
}
