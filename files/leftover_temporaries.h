#pragma once
// The program's own temporary files (a SaveFile writes beside its target and renames on
// commit): their names, which carry the writer's process id, and the removal of those whose
// writer is gone. A writer killed, or a folder moved away while it wrote, leaves a file as
// large as its output that nothing else would ever remove.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <mutex>
#include <optional>
#include <sys/types.h>

#include "files/files.h"

namespace files {

// ".batchpic-<process id>-<serial>-<random hex>.tmp": hidden, and recognisably ours.
QByteArray temporaryFileName(pid_t writer, unsigned serial, unsigned random);

// The writer's process id when `name` is such a name, exactly; none for any other name.
std::optional<pid_t> temporaryFileWriter(const QByteArray& name);

// True when the process that wrote under that id can no longer be writing: it is not alive,
// or the id now belongs to another program. A live copy of this program (this process
// included) is never gone.
bool temporaryWriterGone(pid_t writer);

// Removes the temporary files in `folder` whose writer is gone (regular files only), in one
// listing of the folder; the number removed.
int removeLeftoverTemporaries(const QString& folder);

// One run's sweeps: each folder is swept the first time the run writes into it, however
// its path is written. Thread-safe.
class LeftoverSweep {
public:
    void sweep(const QString& folder);

private:
    std::mutex lock_;
    QSet<FileId> swept_;
};

} // namespace files
