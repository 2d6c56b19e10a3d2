#pragma once
// Lists one folder's entries (not its sub-folders' contents) for both pages.
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace files {
class FolderReader;
}

// Receives the folder (ending in "/") and one entry name.
using FolderVisitor = std::function<void(const QString& folder, const QString& name)>;

// Appends "/" to `folder` itself when it lacks one, then visits every entry that carries
// at least one of the attributes read-only, hidden, system, directory or archive, except
// "." and ".." and plain directories (directory and nothing else). FIFOs, sockets and
// devices carry none and are passed over; an entry that cannot be examined is visited.
// Entries are visited in name order (base/name_order.h), as the pages list them.
void walkFolder(QString& folder, const FolderVisitor& visitor);

// The walk's entries one at a time, for the command line over folders of millions of
// entries: nothing is held but one reader for each folder open on the way down.
class FolderStream {
public:
    FolderStream();
    ~FolderStream();
    FolderStream(const FolderStream&) = delete;
    FolderStream& operator=(const FolderStream&) = delete;

    // The entries of `folder` that walkFolder visits, but in the order the file system
    // gives them: nothing is held to sort them. With `recursive`, a sub-folder is
    // walked where it is met (depth first, each folder in its own order) instead of being
    // visited; a symbolic link to a folder is never followed, so no tree can loop. False
    // when `folder` cannot be read; error() then says why (an errno value).
    bool open(const QString& folder, bool recursive);
    int error() const { return error_; }

    // The next entry's full path, with `folderError` 0; for a sub-folder that cannot be
    // read, its path with the reason (an errno value), and the walk goes on. False at the end.
    bool next(QString& path, int& folderError);

private:
    struct Level;
    std::vector<Level> levels_;
    bool recursive_ = false;
    int error_ = 0;
};
