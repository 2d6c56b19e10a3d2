#pragma once
// What both job drivers (the verification run and the batch resize) do with the pool on the
// GUI thread: feed it while anything is pending, then let it run dry and stop it; and wind a
// run down when the window goes. The pages say what a pass hands over and what the end shows.
#include <functional>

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
