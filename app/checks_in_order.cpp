#include "app/checks_in_order.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "verify/check/read_buffer.h"

namespace {
// Entries in flight: enough that one slow picture at the head does not leave the workers
// idle, few enough that their paths cost nothing next to the decoders.
size_t windowFor(int threads)
{
    return std::max<size_t>(1024, size_t(threads) * 64);
}

struct Slot {
    CheckedEntry entry;
    bool done = false;
};
} // namespace

void checkInOrder(const EntrySource& source, const EntryJudge& judge, int threads, const EntrySink& sink,
                  const WaitHook& beforeWaiting)
{
    std::vector<Slot> ring(windowFor(threads));
    const size_t size = ring.size();
    std::mutex lock;
    std::condition_variable forWorkers;
    std::condition_variable forHead;
    // Entry numbers: added by this thread, taken by the workers, handed out by this thread.
    size_t added = 0;
    size_t taken = 0;
    size_t handedOut = 0;
    bool ended = false;
    bool stopped = false;

    auto work = [&] {
        ReadBuffer buffer;
        std::unique_lock guard(lock);
        for (;;) {
            forWorkers.wait(guard, [&] { return taken < added || ended; });
            if (taken == added)
                return;
            Slot& slot = ring[taken++ % size];
            if (slot.done)
                continue; // judged by its source
            const QString path = slot.entry.path;
            const bool skip = stopped;
            guard.unlock();
            RowOutcome outcome = skip ? RowOutcome{} : judge(path, buffer);
            guard.lock();
            slot.entry.outcome = std::move(outcome);
            slot.done = true;
            if (&slot == &ring[handedOut % size])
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
            if (!goOn) {
                stopped = true;
                ended = true;
                forWorkers.notify_all();
            }
        }
    };

    bool more = true;
    CheckedEntry next;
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
            continue;
        }
        if (stopped)
            more = false;
        if (handedOut < added && !ring[handedOut % size].done) {
            guard.unlock();
            beforeWaiting();
            guard.lock();
            forHead.wait(guard, [&] { return ring[handedOut % size].done; });
        }
        handOutReady(guard);
    }
    ended = true;
    forWorkers.notify_all();
    guard.unlock();
    for (std::thread& t : workers)
        t.join();
}
