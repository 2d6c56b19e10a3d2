#pragma once
// The index of an opened .zip archive, parsed once per archive and shared: a run over a
// thousand members reads the central directory once, not a thousand times. An archive whose
// central directory cannot be used (cut short, damaged) is read from its start instead, and
// its index holds the members reached, marked broken with the reason.
#include <QString>
#include <memory>

#include "files/zip_index.h"

// The index of the archive open on `fd`; null when it is no archive at all, with `error`
// saying why. Kept for a few archives, known by device, inode, size and modification time,
// so a changed archive is read again.
std::shared_ptr<const ZipIndex> archiveIndex(int fd, QString& error);
