/*
 * Runs the ordered, multi-threaded check for row outcomes by instantiating judgeInOrder with
 * RowOutcome.
 */
#include "app/checks_in_order.h"

void checkInOrder(const EntrySource& source, const EntryJudge& judge, int threads, const EntrySink& sink,
                  const WaitHook& beforeWaiting)
{
    judgeInOrder<RowOutcome>(source, judge, threads, sink, beforeWaiting);
}
