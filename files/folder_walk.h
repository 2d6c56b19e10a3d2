#pragma once
// Lists one folder's entries (not its sub-folders' contents) for both pages. A .zip archive
// lists like a folder whose entries are its members (files.h names them).
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace files {
class ArchiveListing;
class FolderReader;
}

// Receives the folder (ending in "/") and one entry name.
using FolderVisitor = std::function<void(const QString& folder, const QString& name)>;

// Visits, in `folder` (with "/" appended when it lacks one), every entry that carries
// at least one of the attributes read-only, hidden, system, directory or archive, except
// "." and ".." and plain directories (directory and nothing else). FIFOs, sockets and
// devices carry none and are passed over; an entry that cannot be examined is visited.
// Entries are visited in name order (files/name_order.h), as the pages list them.
// A .zip archive (a regular file whose name ends in ".zip") is walked whole: every member,
// its sub-folders' too, as (archive + "/" + the member's folder part ending in "/", its last
// part), in name order; a member's name is never used as a path of its own. When the
// archive is broken, `broken` is called after the members that could be reached, with the
// archive's path and why the rest cannot be read. An archive that cannot be read at all
// visits nothing, as a folder that cannot be opened. Returns the folder as the visitor gets
// it, ending in "/".
using BrokenArchive = std::function<void(const QString& archive, const QString& reason)>;
QString walkFolder(const QString& folder, const FolderVisitor& visitor, const BrokenArchive& broken = {});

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
    // when `folder` cannot be read; error() then says why (an errno value, EINVAL for an
    // archive that cannot be read), errorText() in words.
    // A .zip archive streams its top-level members, or with `recursive` all of them, in the
    // archive's own order.
    bool open(const QString& folder, bool recursive);
    int error() const { return error_; }
    QString errorText() const;

    // `folderError` of the entry that stands for the rest of a broken archive.
    static constexpr int brokenArchive = -1;

    // The next entry's full path, with `folderError` 0; for a sub-folder that cannot be
    // read, its path with the reason (an errno value), and the walk goes on. For an archive
    // that is broken, after the members reached: the archive's path with brokenArchive, and
    // brokenReason() says why. False at the end.
    bool next(QString& path, int& folderError);
    QString brokenReason() const { return brokenReason_; }

private:
    bool nextMember(QString& path, int& folderError);

    struct Level;
    std::vector<Level> levels_;
    std::unique_ptr<files::ArchiveListing> archive_;
    QString archivePath_;
    QString archiveError_;
    QString brokenReason_;
    bool recursive_ = false;
    int error_ = 0;
};
