#pragma once
// The steps every task of a job shares around its own work. The driver hands a task its texts
// in a parcel; the task reads them before anything else, waits until the pool runs, does its
// work outside the lock and shows what came of it in one trip to the GUI thread, under the
// shared lock.
#include <QStringList>
#include <cstdint>
#include <functional>

#include "pool/worker_pool.h"

class SectionLock;

// What a task's driver handed it: the texts of its parcel in their order, and the generation
// of what they belong to (a late outcome for a list that was rebuilt is dropped).
struct TaskInput {
    QStringList texts;
    std::uint64_t generation = 0;
};

// Posts `routine` for `argument` with a parcel holding `texts`; false when the pool refused it,
// and the parcel, which no task will read, is released then.
bool postTask(WorkerPool& pool, TaskRoutine routine, std::int32_t argument, const QStringList& texts,
              std::uint64_t generation);

// What a task's work hands back: the call that shows its outcome on the GUI thread, or an
// empty call when there is nothing to show.
using TaskWork = std::function<std::function<void()>(const TaskInput& input)>;

// A task's run on its worker: its parcel is read and closed first; the task ends without a
// word when the pool is being stopped; otherwise it tells the pool it is under way, runs
// `work` outside the lock and shows the outcome under `lock`.
void runTask(WorkerPool& pool, SectionLock& lock, std::int32_t parcelNumber, const TaskWork& work);
