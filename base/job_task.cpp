#include "base/job_task.h"

#include "base/gui_call.h"
#include "base/task_parcel.h"
#include "pool/section_lock.h"

bool postTask(WorkerPool& pool, TaskRoutine routine, std::int32_t argument, const QStringList& texts,
              std::uint64_t generation)
{
    const std::int32_t number = parcel::open();
    for (const QString& text : texts)
        parcel::writeText(number, text);
    parcel::setGeneration(number, generation);
    if (pool.post(routine, argument, number))
        return true;
    parcel::close(number); // never handed over: nobody else will release it
    return false;
}

namespace {
// The parcel's texts, every one to its end (empty ones among them).
TaskInput takeParcel(std::int32_t number)
{
    TaskInput input;
    parcel::rewind(number);
    while (!parcel::atEnd(number))
        input.texts << parcel::readText(number);
    input.generation = parcel::generation(number);
    parcel::close(number);
    return input;
}
} // namespace

void runTask(WorkerPool& pool, SectionLock& lock, std::int32_t parcelNumber, const TaskWork& work)
{
    const TaskInput input = takeParcel(parcelNumber);
    if (!pool.waitUntilRunning())
        return;
    pool.signalProgress();
    const std::function<void()> show = work(input);
    if (!show)
        return;
    // One trip to the GUI thread per task, under the lock.
    SectionHold hold(lock);
    runOnGui(show);
}
