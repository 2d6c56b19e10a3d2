#pragma once
// The command line's run: entries judged on several threads and handed out in the order they
// came, as they go. Only a bounded window of entries is in flight, so memory stays flat
// however many entries a folder tree or a list holds, and the first line is out as soon as
// its own entry is judged.
#include <QString>
#include <functional>

#include "verify/row_judgement.h"

class ReadBuffer;

struct CheckedEntry {
    QString path;
    RowOutcome outcome;
    bool judged = false; // true when the source gave the outcome itself (a folder it cannot read)
};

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
