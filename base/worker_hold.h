#pragma once
// A test seam for work handed to another thread: while the hold is on, work that passes it
// waits there until it is released, so that a test can act while the work is known to be
// under way and not yet done.
#include <condition_variable>
#include <mutex>

class WorkerHold {
public:
    void hold();
    void release();
    // On the worker: returns at once unless held, else when released.
    void pass();

private:
    std::mutex mutex;
    std::condition_variable released;
    bool held = false;
};
