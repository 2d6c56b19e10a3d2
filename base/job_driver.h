#pragma once
// What both job drivers (the verification run and the batch resize) do with the pool on the
// GUI thread: feed it while anything is pending, then let it run dry and stop it; and wind a
// run down when the window goes. The pages say what a pass hands over and what the end shows.
#include <QObject>
#include <cstdint>
#include <functional>

#include "base/run_guard.h"

class QWidget;
class WorkerPool;

enum class RunEnd {
    Finished,        // everything handed over, done, and the pool stopped
    StoppedElsewhere, // the pool stopped by itself before it ran dry: nothing more to do
    WindowClosed,    // the window went: the run was wound down
};

// Hands work over until none is pending: a message pass, then `feed` (which hands a piece to
// every idle worker and returns what is still pending), and until the next pass, 1 ms on,
// `feed` again whenever a worker comes free. `pending` is the count before the first pass.
// WindowClosed or Finished (everything handed over).
RunEnd feedPool(WorkerPool& pool, int pending, const std::function<int()>& feed);

// Waits, letting messages through, until the pool has run dry, then stops it.
RunEnd drainPool(WorkerPool& pool);

// Drops what is queued and lets the running tasks end (they write nothing once the window
// is closing) while messages still pass; releases the dropped tasks' parcels.
void windDown(WorkerPool& pool);

// What a page's run does at each step; the run itself (the guard, the pool, the progress in
// the title, feeding, draining and winding down) is JobRun's.
struct JobSteps {
    std::function<int()> countPending;         // pieces not yet handed over
    // Hands the next piece to the pool, given the count still pending; false when the pool
    // refused it (the piece stays pending and the pass ends).
    std::function<bool(int pending)> handOverNext;
    std::function<void()> started;             // once the progress shows, before the first piece
    std::function<void()> handedOver;          // every piece handed over
    std::function<void()> finished;            // the pool ran dry and stopped
};

// One run of a job driver on the GUI thread, of either page. It holds the one-job guard for
// its life (so the pages disable their run buttons), makes `page` the run's page under a new
// generation, and runs the pool through the page's steps. The tasks' results come back to
// the GUI thread and find the run's page through page() (which outlives the run, so a
// result that comes in as the run winds down still lands on its own page).
class JobRun {
public:
    JobRun(QObject& page, WorkerPool& pool);
    JobRun(const JobRun&) = delete;
    JobRun& operator=(const JobRun&) = delete;

    // True while a run is under way: a second driver would stop the pool under the tasks of
    // the first, which wait for the GUI thread.
    static bool underWay();

    // Restarts the pool with `threads` workers; false when it would not start.
    bool startPool(int threads);
    // Shows "done/total" in `window`'s title and hands over every pending piece, a message
    // pass at a time, then lets the pool run dry; returns early (without the later steps)
    // when the window goes or the pool stops by itself.
    void run(QWidget& window, const JobSteps& steps);

    // GUI thread. The page of the latest run, while it exists; of the run `generation` only.
    template <class Page> static Page* page() { return qobject_cast<Page*>(latestPage()); }
    template <class Page> static Page* page(std::uint64_t generation)
    {
        return generation == latestGeneration() ? page<Page>() : nullptr;
    }
    static std::uint64_t latestGeneration();
    // One piece done: the title follows.
    static void advance();

private:
    static QObject* latestPage();
    int feedIdleWorkers(const JobSteps& steps);

    RunGuard guard;
    WorkerPool& pool;
};
