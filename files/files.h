#pragma once
// The program's one file layer over POSIX calls: every step reads, writes, deletes, tests
// and lists files through it. It carries names losslessly (bytes that are not UTF-8 travel
// as U+DC80..U+DCFF escapes in the QString), opens only regular files for reading, never
// blocks on a FIFO, and reads no more of a file than its caller asks for.
#include <QByteArray>
#include <QIODevice>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ZipMemberReader;
struct ZipIndex;

namespace files {

// File name bytes <-> QString. Valid UTF-8 decodes as usual; every byte of an invalid
// sequence becomes U+DC00 + byte, and encoding turns such escapes back into the raw byte.
QString nameFromBytes(const QByteArray& bytes);
QByteArray nameToBytes(const QString& name);

// Windows-style attributes: read-only 1, hidden 2, directory 16, archive 32.
enum Attribute { ReadOnly = 1, Hidden = 2, System = 4, Directory = 16, Archive = 32 };

// Regular file: Archive; directory: Directory; name beginning with ".": Hidden; owner's
// write bit clear: ReadOnly. FIFOs, sockets and devices carry none (0). -1 when the entry
// cannot be examined (missing, no access, a dangling link).
int attributes(const QString& path);

// Calls `visit` with every entry name of `folder` in the order the file system gives them
// ("." and ".." included when the system reports them). False when the folder cannot be
// opened; then `visit` is never called.
bool listFolder(const QString& folder, const std::function<void(const QString& name)>& visit);

// One folder's entries, handed out one at a time while the system reads them in blocks, so
// a folder of millions of entries is never held whole. Closes itself.
class FolderReader {
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // False when the folder cannot be opened; error() then says why (an errno value).
    bool open(const QString& folder);
    int error() const { return error_; }
    // What an entry is by itself, a symbolic link not followed; Unknown when it cannot be told.
    enum Kind { Unknown, File, Folder, Link, Other };
    // The next entry's name ("." and ".." included when the system reports them), in the
    // order the file system gives them; false at the end. `kind`, when given, says what the
    // entry is, from the listing itself where the file system tells it.
    bool next(QString& name, Kind* kind = nullptr);

private:
    void* dir_ = nullptr;
    int error_ = 0;
};

// A path typed by hand as a person reads it (a path a dialog hands back carries its real
// bytes and needs none of this). The toolkit reads every name as UTF-8 and replaces what is
// not, and the program shows such names as GB18030, so a GBK folder typed as shown names
// nothing. Each part that names nothing is matched against its folder's entries as the
// toolkit would show them (or as the program shows them, see displayName), and the one entry
// that matches gives its real bytes back. The path unchanged when it exists or no part can
// be matched unambiguously.
QString recoverChosenPath(const QString& shown);

// True when both names lead to the same existing file (the same inode on the same device).
bool sameFile(const QString& a, const QString& b);

// What a path is, whatever way it is written: the device and inode of the entry itself and,
// for a symbolic link, of what it leads to. "/a/b/", "/a/./b" and a link to "/a/b" are one.
struct FileId {
    quint64 device = 0;
    quint64 inode = 0;
    friend bool operator==(const FileId&, const FileId&) = default;
};
inline size_t qHash(const FileId& id, size_t seed = 0) noexcept
{
    return ::qHash(id.inode, seed) ^ ::qHash(id.device, seed + 1);
}
// The entry's own id (a final symbolic link is not followed), and the id of what the path
// leads to (links followed); none when there is nothing there.
std::optional<FileId> entryId(const QString& path);
std::optional<FileId> targetId(const QString& path);

// The ids of a set of files (a list's pictures): the output guard asks whether a path is, or
// leads to, any of them.
class FileIdSet {
public:
    void add(const QString& path);
    // True when `path` itself, or what it leads to, is one of the files added.
    bool holds(const QString& path) const;
    bool isEmpty() const { return ids_.isEmpty(); }

private:
    QSet<FileId> ids_;
};

// True when a file or folder of that name exists.
bool pathExists(const QString& path);

// True when the user running the program may write into the file or folder (a denied path
// of the test seam never).
bool writableByUser(const QString& path);

// What a folder listing shows of one entry, links followed.
struct EntryFacts {
    bool isFolder = false;
    qint64 size = 0;
    qint64 modifiedMs = 0; // last change, milliseconds since the epoch
};

// False when the entry cannot be examined (missing, a dangling link, denied).
bool entryFacts(const QString& path, EntryFacts& facts);

// Creates one folder (mode 0777 less the umask); false when it exists or cannot be made.
bool makeFolder(const QString& path);

// Renames a file or folder within its file system; false when `to` exists already or the
// rename fails.
bool renameEntry(const QString& from, const QString& to);

// Reads a regular file whole into `out` (replacing its contents) when it holds at most
// `cap` bytes. False for anything else: missing, unreadable, not a regular file (a FIFO is
// refused without blocking), or larger than `cap` (then `out` holds nothing).
bool readWhole(const QString& path, QByteArray& out, qint64 cap);

// Puts `bytes` in place under `path` whole, through a SaveFile: false on any failure, and
// then whatever was at `path` is untouched and nothing is left behind.
bool writeWhole(const QString& path, const QByteArray& bytes);

// A file written beside its final name and renamed over it only when complete. Writing a
// file in place truncates it first, so a full disk or a failing device used to leave a cut
// file under the old name. A symbolic link at the name is replaced, never written through;
// a folder or any other kind of entry at the name is left alone and the save fails.
// Without commit() (or when it fails) the temporary file is removed.
class SaveFile {
public:
    explicit SaveFile(const QString& path);
    ~SaveFile();
    SaveFile(const SaveFile&) = delete;
    SaveFile& operator=(const SaveFile&) = delete;

    // False once anything has failed (the temporary could not be made, or a write failed).
    bool ok() const { return fd_ >= 0 && !failed_; }
    bool write(const char* data, qint64 count);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Flushes the data to the disk and renames it over the name; true when it is in place.
    bool commit();

private:
    void discard();

    QByteArray target_;
    QByteArray temp_;
    int fd_ = -1;
    bool failed_ = false;
};

// Deletes a file; false on failure, and always for a member of an archive: an archive is
// never changed.
bool removeFile(const QString& path);

// A regular file opened for reading: a reader looks at its size and first bytes, then reads
// it whole into a buffer it keeps, or streams it. Opening anything but a regular file (a
// FIFO, a device, a folder) fails at once without blocking. A member of a .zip archive (see
// splitMemberPath) opens as a file of its declared size whose bytes are inflated as the
// reads ask, never written anywhere. Closes itself.
class ReadFile {
public:
    // Of a member, at most this much is kept in memory; beyond it the member is streamed.
    static constexpr qint64 memberHoldCap = qint64(64) << 20;

    ReadFile();
    ~ReadFile();
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool open(const QString& path);
    bool isOpen() const { return fd_ >= 0 || member_; }
    // After a failed open: the path is an encrypted member of an archive, which is never read.
    bool encrypted() const { return encrypted_; }
    // Size when opened (a member's declared size).
    qint64 size() const { return size_; }
    // Up to `count` bytes from `offset`; the number read (short at the end), -1 on error.
    qint64 readAt(qint64 offset, char* data, qint64 count) const;
    // The whole file into `out`, reusing out's capacity, when it holds at most `cap` bytes.
    // False otherwise (then `out` is empty but keeps its capacity).
    bool readAll(QByteArray& out, qint64 cap) const;
    // A read-only, random-access device over the file with a descriptor of its own, for
    // streaming a large file into QImageReader; it may outlive this object.
    std::unique_ptr<QIODevice> device() const;

private:
    bool openMember(const QString& path);

    int fd_ = -1;
    qint64 size_ = 0;
    bool encrypted_ = false;
    std::unique_ptr<ZipMemberReader> member_;
};

// The first `count` bytes of a regular file (fewer when it is shorter); false when it
// cannot be opened as a regular file.
bool readHead(const QString& path, QByteArray& out, qint64 count);

// ---- archives ----------------------------------------------------------------------------
// A .zip archive reads like a folder whose entries are its members. A member is named by
// one path: the archive's path, "/", the member's path exactly as the archive stores it (its
// bytes as this layer names them, or the UTF-8 name of a valid Unicode Path field), so
// "/收件/照片.zip/证件照/张三.jpg". Such a path is never cleaned: "x.zip/../a.jpg" is the
// member "../a.jpg", never the file beside the archive.

// True when the name ends in ".zip", any case (the name only; nothing is looked at).
bool isArchiveName(const QString& path);

struct MemberPath {
    QString archive;
    QString member;
};

// The archive and the member a path names: the first prefix whose last part ends in ".zip"
// and that is a regular file, and the rest after its "/" (which may itself begin with "/",
// hold "..", anything). None when no such prefix exists or nothing follows it.
std::optional<MemberPath> splitMemberPath(const QString& path);
bool isArchiveMember(const QString& path);

// The members of one archive in the archive's order, folder entries left out. An archive
// that is cut or damaged gives the members that can still be reached, then says it is broken.
class ArchiveListing {
public:
    ArchiveListing();
    ~ArchiveListing();
    ArchiveListing(const ArchiveListing&) = delete;
    ArchiveListing& operator=(const ArchiveListing&) = delete;

    // False when the file is no archive that can be read at all; error() says why.
    bool open(const QString& archive);
    QString error() const { return error_; }
    // The next member's path (archive + "/" + member); false at the end, or where a broken
    // archive stops: then broken() is true and error() says why.
    bool next(QString& memberPath, bool* encrypted = nullptr);
    bool broken() const { return broken_; }

private:
    QString archive_;
    std::shared_ptr<const ZipIndex> index_;
    size_t at_ = 0;
    bool broken_ = false;
    QString error_;
};

// Test seam: while a path is denied, every attempt to open it (file or folder) fails as
// if permission were refused. Tests run as root, where file modes hide nothing.
namespace faults {
void deny(const QString& path);
void clear();
// True while `path` is denied; layers that move files themselves (the trash) ask it.
bool blocked(const QString& path);
} // namespace faults

} // namespace files
