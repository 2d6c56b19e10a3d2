#pragma once
// Removing a file the way a desktop does: into the user's trash, where it can be restored
// (the freedesktop.org trash: files/ and info/ under the data folder's Trash). The name
// keeps its own bytes. Only where there is no trash to move it to is the file deleted.
#include <QString>

enum class TrashOutcome {
    Trashed,  // in the trash, restorable
    Deleted,  // there was no trash: deleted
    Failed,   // still where it was
};

TrashOutcome moveToTrash(const QString& path);

// The trash folder in use: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash; empty when there
// is no home to hold one.
QString trashFolder();
