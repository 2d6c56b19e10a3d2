/*
 * Gives the program byte-exact file access on a POSIX system through QString names. nameFromBytes
 * and nameToBytes convert both ways, carrying bytes that are not valid UTF-8 as U+DC80..U+DCFF, so
 * every name converts back to its own bytes. Most operations convert the name and then ask the
 * faults deny list, which makes a listed path fail as if refused. ReadFile opens a regular file,
 * or failing that a member of a .zip archive through the shared archive index, and reads it by
 * offset or as a QIODevice. SaveFile writes into a temporary file beside the target and renames it
 * over the target on commit.
 */
#include "files/files.h"
#include "files/leftover_temporaries.h"

#include <QSet>
#include <QStringList>

#include "files/archive_index.h"
#include "files/text_bytes.h"
#include "files/zip_member_reader.h"

#include <atomic>
#include <cstdlib>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

// ---- names -------------------------------------------------------------------------------

namespace {

// Length of the valid UTF-8 sequence at `p` (1..4), 0 when the bytes there are no valid
// sequence (overlong forms, surrogates and values above U+10FFFF included).
int validSequence(const unsigned char* p, qsizetype left, char32_t& code)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        code = c;
        return 1;
    }
    // The lead byte fixes the length and the bits it contributes: C2..DF starts two bytes, E0..EF
    // three and F0..F4 four. C0, C1, F5..FF and bare continuation bytes 80..BF return 0.
    int len;
    char32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        code = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        code = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        code = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, so its lead byte is escaped alone and
    // decoding resumes at the next byte.
    if (left < len)
        return 0;
    for (int i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (p[i] & 0x3F);
    }
    // For example, E4 B8 AD builds 4, then 0x138, then 0x4E2D, which is at least 0x800, so 3 is
    // returned. E0 80 80 decodes to 0, below the minimum 0x800, so it is an overlong form and is
    // rejected.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return len;
}

} // namespace

QString nameFromBytes(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        char32_t code = 0;
        const int len = validSequence(p + i, n - i, code);
        // Only bytes 0x80..0xFF can fail here, since any byte below 0x80 is a one-byte sequence,
        // so escapes always land in U+DC80..U+DCFF.
        if (len == 0) {
            // A byte that is no part of valid UTF-8 travels as an escape: U+DC00 + byte.
            name.append(QChar(char16_t(0xDC00 + p[i])));
            ++i;
            continue;
        }
        // Code points above U+FFFF need a UTF-16 surrogate pair.
        if (code >= 0x10000) {
            name.append(QChar(QChar::highSurrogate(code)));
            name.append(QChar(QChar::lowSurrogate(code)));
        } else {
            name.append(QChar(char16_t(code)));
        }
        i += len;
    }
    return name;
}

QByteArray nameToBytes(const QString& name)
{
    QByteArray out;
    // Three bytes per UTF-16 unit is enough: a single unit needs at most three, and a pair's four
    // bytes are spread over two units.
    out.reserve(name.size() * 3);
    const qsizetype n = name.size();
    auto put = [&out](char32_t c) {
        if (c < 0x80) {
            out.append(char(c));
        } else if (c < 0x800) {
            out.append(char(0xC0 | (c >> 6)));
            out.append(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.append(char(0xE0 | (c >> 12)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xF0 | (c >> 18)));
            out.append(char(0x80 | ((c >> 12) & 0x3F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name.at(i).unicode();
        // This is checked before the surrogate cases, because U+DC80..U+DCFF are low surrogates
        // themselves. It is exactly the range nameFromBytes uses for escapes, so a name from there
        // returns its original bytes.
        if (u >= 0xDC80 && u <= 0xDCFF) {
            out.append(char(u - 0xDC00)); // an escaped raw byte goes out as itself
        } else if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(name.at(i + 1).unicode())) {
            put(QChar::surrogateToUcs4(u, name.at(i + 1).unicode()));
            ++i;
        } else if (QChar::isSurrogate(u)) {
            put(0xFFFD); // a lone surrogate that no name bytes can have produced
        } else {
            put(u);
        }
    }
    return out;
}

// ---- fault seam ------------------------------------------------------------------------

namespace {

struct Denied {
    std::mutex lock;
    QSet<QByteArray> paths;
    std::atomic<bool> any{false}; // keeps the common case free of the lock
};

Denied& denied()
{
    static Denied d;
    return d;
}

bool isDenied(const QByteArray& path)
{
    Denied& d = denied();
    // With no path denied, either never or since clear(), the check returns here without taking
    // the lock.
    if (!d.any.load(std::memory_order_acquire))
        return false;
    std::lock_guard guard(d.lock);
    return d.paths.contains(path);
}

} // namespace

namespace faults {

void deny(const QString& path)
{
    Denied& d = denied();
    std::lock_guard guard(d.lock);
    // Paths match by their exact bytes with no normalising, so "a//b" and "a/b" are separate
    // entries.
    d.paths.insert(nameToBytes(path));
    d.any.store(true, std::memory_order_release);
}

bool blocked(const QString& path)
{
    return isDenied(nameToBytes(path));
}

void clear()
{
    Denied& d = denied();
    std::lock_guard guard(d.lock);
    d.paths.clear();
    d.any.store(false, std::memory_order_release);
}

} // namespace faults

// ---- attributes and listing ----------------------------------------------------------------

namespace {

bool nameIsHidden(const QByteArray& path)
{
    // Trailing slashes are skipped, but not the root's own. So "/home/.cache/" looks at ".cache"
    // and is hidden, while "/" has an empty last name and is not.
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == '/')
        --end;
    const qsizetype slash = path.lastIndexOf('/', end - 1);
    const qsizetype start = slash < 0 ? 0 : slash + 1;
    return start < end && path.at(start) == '.';
}

} // namespace

int attributes(const QString& path)
{
    // Returns -1 when the path is empty, denied or cannot be stat'ed. stat follows links, so a
    // link reports the attributes of what it points to.
    const QByteArray bytes = nameToBytes(path);
    struct stat st;
    if (bytes.isEmpty() || isDenied(bytes) || ::stat(bytes.constData(), &st) != 0)
        return -1;
    int attrs = 0;
    if (S_ISREG(st.st_mode))
        attrs = Archive;
    else if (S_ISDIR(st.st_mode))
        attrs = Directory;
    else
        return 0; // FIFOs, sockets and devices carry none, so the walk passes them over
    if (nameIsHidden(bytes))
        attrs |= Hidden;
    // ReadOnly reflects only the owner's write bit, whoever the caller is.
    if (!(st.st_mode & S_IWUSR))
        attrs |= ReadOnly;
    return attrs;
}

FolderReader::~FolderReader()
{
    if (dir_)
        ::closedir(static_cast<DIR*>(dir_));
}

bool FolderReader::open(const QString& folder)
{
    if (dir_) {
        ::closedir(static_cast<DIR*>(dir_));
        dir_ = nullptr;
    }
    const QByteArray bytes = nameToBytes(folder);
    // error_ holds an errno value: ENOENT for an empty name, EACCES for a denied one, whatever
    // opendir set on its failure, and 0 after success.
    error_ = bytes.isEmpty() ? ENOENT : isDenied(bytes) ? EACCES : 0;
    if (error_)
        return false;
    dir_ = ::opendir(bytes.constData());
    if (!dir_)
        error_ = errno;
    return dir_ != nullptr;
}

bool FolderReader::next(QString& name, Kind* kind)
{
    if (!dir_)
        return false;
    DIR* dir = static_cast<DIR*>(dir_);
    const dirent* entry = ::readdir(dir);
    if (!entry)
        return false;
    name = nameFromBytes(QByteArray(entry->d_name));
    if (kind) {
        // Most file systems say what an entry is in the listing itself; the others are asked.
        unsigned char type = entry->d_type;
        // fstatat with AT_SYMLINK_NOFOLLOW describes the entry itself, so a link is reported as
        // Link rather than as its target. When fstatat fails as well, the kind stays Unknown.
        if (type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                type = IFTODT(st.st_mode);
        }
        *kind = type == DT_REG ? File : type == DT_DIR ? Folder : type == DT_LNK ? Link : type == DT_UNKNOWN ? Unknown : Other;
    }
    return true;
}

bool listFolder(const QString& folder, const std::function<void(const QString& name)>& visit)
{
    // visit sees every entry readdir returns, "." and ".." included, in readdir's order. The
    // function returns false only when the folder cannot be opened.
    FolderReader reader;
    if (!reader.open(folder))
        return false;
    for (QString name; reader.next(name);)
        visit(name);
    return true;
}

bool pathExists(const QString& path)
{
    const QByteArray bytes = nameToBytes(path);
    struct stat st;
    // stat follows links, so a link whose target is gone does not exist here.
    return !bytes.isEmpty() && ::stat(bytes.constData(), &st) == 0;
}

bool writableByUser(const QString& path)
{
    const QByteArray bytes = nameToBytes(path);
    return !bytes.isEmpty() && !isDenied(bytes) && ::access(bytes.constData(), W_OK) == 0;
}

bool entryFacts(const QString& path, EntryFacts& facts)
{
    const QByteArray bytes = nameToBytes(path);
    struct stat st;
    if (bytes.isEmpty() || isDenied(bytes) || ::stat(bytes.constData(), &st) != 0)
        return false;
    facts.isFolder = S_ISDIR(st.st_mode);
    facts.size = st.st_size;
    // Nanoseconds are truncated to whole milliseconds: 5 s and 999999999 ns give 5999.
    facts.modifiedMs = qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000;
    return true;
}

// ---- reading -------------------------------------------------------------------------------

namespace {

// O_NONBLOCK keeps open() from waiting for a FIFO's writer; fstat then refuses everything
// that is not a regular file before a single byte is read.
int openRegular(const QByteArray& path, qint64& size)
{
    if (path.isEmpty() || isDenied(path))
        return -1;
    int fd;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    // size is fstat's figure at opening; readAllFrom treats it only as a hint.
    size = st.st_size;
    return fd;
}

qint64 preadFully(int fd, qint64 offset, char* data, qint64 count)
{
    // pread leaves the descriptor's offset alone, so descriptors made by dup do not disturb each
    // other. Interrupted calls are retried. A short count means the end of the file, and an error
    // returns -1 even after some bytes arrived.
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, data + done, size_t(count - done), off_t(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

// The whole file into `out` when it holds at most `cap` bytes; reads until the end of the
// file rather than trusting the size fstat gave, in case the file grows meanwhile.
bool readAllFrom(int fd, qint64 sizeHint, QByteArray& out, qint64 cap)
{
    out.resize(0);
    if (sizeHint > cap)
        return false;
    qint64 have = 0;
    // Reading one byte past the expected size shows that the end was reached, and room never
    // exceeds cap + 1. With cap 20000 and a hint of 10000, room starts at 10001. A 10000-byte file
    // gives have 10000 < room and ends. A file grown to 25000 fills 10001, then 20001, which is
    // over the cap, so the read fails.
    qint64 room = std::max<qint64>(sizeHint + 1, 4096);
    for (;;) {
        room = std::min(room, cap + 1);
        out.resize(room);
        const qint64 got = preadFully(fd, have, out.data() + have, room - have);
        if (got < 0) {
            out.resize(0);
            return false;
        }
        have += got;
        if (have < room)
            break; // end of file
        if (have > cap) {
            out.resize(0);
            return false;
        }
        room *= 2;
    }
    out.resize(have);
    return true;
}

// A read-only random-access view of an opened regular file, for QImageReader.
class FileDevice final : public QIODevice {
public:
    // The device opens itself read-only at once, so a reader can use it straight away. It owns fd_
    // and closes it on destruction.
    FileDevice(int fd, qint64 size) : fd_(fd), size_(size) { open(QIODevice::ReadOnly); }
    ~FileDevice() override
    {
        close();
        ::close(fd_);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return size_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // pos() is kept by QIODevice, so each device reads from its own position even on a
        // duplicated descriptor.
        return preadFully(fd_, pos(), data, maxSize);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    int fd_;
    qint64 size_;
};

// The same view of an archive's member, over a reader of its own.
class MemberDevice final : public QIODevice {
public:
    explicit MemberDevice(std::unique_ptr<ZipMemberReader> member) : member_(std::move(member))
    {
        open(QIODevice::ReadOnly);
    }
    ~MemberDevice() override { close(); }
    bool isSequential() const override { return false; }
    qint64 size() const override { return member_->size(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return member_->readAt(pos(), data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<ZipMemberReader> member_;
};

} // namespace

ReadFile::ReadFile() = default;

ReadFile::~ReadFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// Any earlier descriptor, member reader and encrypted flag are dropped first, so a ReadFile can be
// reused. A plain regular file is tried before the path is read as an archive member.
bool ReadFile::open(const QString& path)
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    member_.reset();
    encrypted_ = false;
    size_ = 0;
    fd_ = openRegular(nameToBytes(path), size_);
    return fd_ >= 0 || openMember(path);
}

// A path that names nothing the system can open may name a member of an archive.
bool ReadFile::openMember(const QString& path)
{
    const auto split = splitMemberPath(path);
    if (!split)
        return false;
    qint64 archiveSize = 0;
    const int fd = openRegular(nameToBytes(split->archive), archiveSize);
    if (fd < 0)
        return false;
    QString error;
    const auto index = archiveIndex(fd, error);
    const ZipMember* member = index ? index->find(split->member) : nullptr;
    // Directories are members of the index too, but cannot be read as files.
    if (!member || member->directory) {
        ::close(fd);
        return false;
    }
    // encrypted_ lets a caller tell an encrypted member from a missing one, since both make open()
    // return false.
    if (member->encrypted()) {
        encrypted_ = true;
        ::close(fd);
        return false;
    }
    // On every failure path above, the archive's descriptor is closed here. On success it goes to
    // ZipMemberReader and fd_ stays -1, so readAt, readAll and device() all take the member
    // branch.
    member_ = std::make_unique<ZipMemberReader>(fd, *member);
    size_ = member_->size();
    return true;
}

qint64 ReadFile::readAt(qint64 offset, char* data, qint64 count) const
{
    if (member_)
        return member_->readAt(offset, data, count);
    // The range checks here cover the plain file only; the member branch above hands them to the
    // reader unchecked.
    if (fd_ < 0 || offset < 0 || count < 0)
        return -1;
    return preadFully(fd_, offset, data, count);
}

bool ReadFile::readAll(QByteArray& out, qint64 cap) const
{
    if (member_)
        return member_->readAll(out, cap);
    if (fd_ < 0) {
        out.resize(0);
        return false;
    }
    return readAllFrom(fd_, size_, out, cap);
}

std::unique_ptr<QIODevice> ReadFile::device() const
{
    if (member_) {
        // A member device reads through a reader of its own from another(), and is null when none
        // can be made.
        auto own = member_->another();
        return own ? std::make_unique<MemberDevice>(std::move(own)) : nullptr;
    }
    if (fd_ < 0)
        return nullptr;
    // Each device gets its own descriptor, so it may outlive this ReadFile. F_DUPFD_CLOEXEC keeps
    // that descriptor out of child processes.
    const int own = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::make_unique<FileDevice>(own, size_);
}

bool readWhole(const QString& path, QByteArray& out, qint64 cap)
{
    ReadFile file;
    if (!file.open(path) || !file.readAll(out, cap)) {
        out = QByteArray(); // a refused read keeps no data, not even capacity
        return false;
    }
    return true;
}

bool readHead(const QString& path, QByteArray& out, qint64 count)
{
    out.resize(0);
    ReadFile file;
    if (!file.open(path) || count < 0)
        return false;
    // A count larger than the file reads the whole file, and got can still come out shorter if the
    // file shrank meanwhile.
    out.resize(std::min(count, file.size()));
    const qint64 got = file.readAt(0, out.data(), out.size());
    if (got < 0) {
        out.resize(0);
        return false;
    }
    out.resize(got);
    return true;
}

// ---- writing and deleting -------------------------------------------------------------------

namespace {

// A fresh name in the target's folder for the file being written. It does not grow with the
// target's name, so a name near the system's length limit still gets one.
QByteArray temporaryName(const QByteArray& target)
{
    static std::atomic<unsigned> counter{0};
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    // The process id, a shared atomic counter and 24 random bits keep names apart between threads
    // and processes. The temporary lies in the target's folder because rename() cannot move a file
    // across file systems.
    return folder
        + temporaryFileName(::getpid(), counter.fetch_add(1, std::memory_order_relaxed), unsigned(::random() & 0xFFFFFF));
}

} // namespace

SaveFile::SaveFile(const QString& path)
    : target_(nameToBytes(path))
{
    // An empty name, a name ending in a slash or a denied one returns before any temporary file is
    // made.
    if (target_.isEmpty() || target_.endsWith('/') || isDenied(target_))
        return;
    // Only a regular file, a symbolic link (replaced itself) or nothing may be at the name.
    struct stat st;
    mode_t keepMode = 0;
    if (::lstat(target_.constData(), &st) == 0) {
        if (S_ISREG(st.st_mode))
            keepMode = st.st_mode & 07777;
        else if (!S_ISLNK(st.st_mode))
            return;
    } else if (errno != ENOENT) {
        // Any lstat error other than ENOENT, such as no search permission on the folder, also
        // stops here.
        return;
    }
    // Up to 16 names are tried. O_EXCL with O_NOFOLLOW only ever creates a new file, never opening
    // one already there or following a link under the name. Only a name clash (EEXIST) is worth
    // another try.
    for (int attempt = 0; attempt < 16 && fd_ < 0; ++attempt) {
        temp_ = temporaryName(target_);
        fd_ = ::open(temp_.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ < 0 && errno != EEXIST)
            break;
    }
    if (fd_ < 0) {
        temp_.clear();
        return;
    }
    // A replaced file keeps its permissions; a new one gets the usual ones (umask applied).
    if (keepMode != 0)
        ::fchmod(fd_, keepMode);
}

SaveFile::~SaveFile()
{
    discard();
}

void SaveFile::discard()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temp_.isEmpty())
        ::unlink(temp_.constData());
    temp_.clear();
}

bool SaveFile::write(const char* data, qint64 count)
{
    qint64 done = 0;
    while (ok() && done < count) {
        const ssize_t put = ::write(fd_, data + done, size_t(count - done));
        if (put < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, like an error, so the loop cannot spin without
        // progress.
        if (put <= 0)
            failed_ = true;
        else
            done += put;
    }
    return ok();
}

bool SaveFile::commit()
{
    // The data reaches the disk before the name moves, so a crash leaves the old file or the
    // new one, never an empty one.
    bool done = ok() && ::fdatasync(fd_) == 0;
    // close() can report a delayed write error, so its result counts toward success as well.
    if (fd_ >= 0 && ::close(fd_) != 0)
        done = false;
    fd_ = -1;
    done = done && !isDenied(target_) && ::rename(temp_.constData(), target_.constData()) == 0;
    // Only a failed commit leaves temp_ set, so the discard() below removes the temporary in that
    // case and leaves the target untouched.
    if (done)
        temp_.clear();
    failed_ = !done;
    discard();
    return done;
}

bool writeWhole(const QString& path, const QByteArray& bytes)
{
    SaveFile file(path);
    // When write fails, commit is not called, and the destructor's discard() removes the
    // temporary.
    return file.write(bytes) && file.commit();
}

bool removeFile(const QString& path)
{
    const QByteArray name = nameToBytes(path);
    // A path that splitMemberPath resolves into an archive is refused before unlink is tried.
    return !name.isEmpty() && !isDenied(name) && !isArchiveMember(path) && ::unlink(name.constData()) == 0;
}

bool makeFolder(const QString& path)
{
    const QByteArray name = nameToBytes(path);
    // The new folder gets 0777 less the process umask.
    return !name.isEmpty() && !isDenied(name) && ::mkdir(name.constData(), 0777) == 0;
}

bool renameEntry(const QString& from, const QString& to)
{
    const QByteArray a = nameToBytes(from);
    const QByteArray b = nameToBytes(to);
    struct stat st;
    // rename() would replace an existing file silently; a name the user typed must not.
    return !a.isEmpty() && !b.isEmpty() && !isDenied(a) && !isDenied(b) && ::lstat(b.constData(), &st) != 0
        && errno == ENOENT && ::rename(a.constData(), b.constData()) == 0;
}

} // namespace files

namespace files {

namespace {

std::optional<FileId> idOf(const QString& path, bool followLinks)
{
    const QByteArray name = nameToBytes(path);
    struct stat st;
    // A FileId is the device and inode pair. followLinks picks stat, for what a link points to, or
    // lstat, for the link itself.
    if (name.isEmpty() || (followLinks ? ::stat(name.constData(), &st) : ::lstat(name.constData(), &st)) != 0)
        return std::nullopt;
    return FileId{quint64(st.st_dev), quint64(st.st_ino)};
}

} // namespace

std::optional<FileId> entryId(const QString& path)
{
    return idOf(path, false);
}

std::optional<FileId> targetId(const QString& path)
{
    return idOf(path, true);
}

void FileIdSet::add(const QString& path)
{
    // Both identities are stored, so a path added through a link is found later by the link or by
    // its target. For example, adding link L to file F stores the ids of both L and F, and
    // holds(F) then matches F's id.
    if (const auto id = entryId(path))
        ids_.insert(*id);
    if (const auto id = targetId(path))
        ids_.insert(*id);
}

bool FileIdSet::holds(const QString& path) const
{
    if (ids_.isEmpty())
        return false;
    const auto itself = entryId(path);
    // A path that does not exist even as a link is never held.
    if (!itself)
        return false;
    if (ids_.contains(*itself))
        return true;
    const auto target = targetId(path);
    return target && ids_.contains(*target);
}

bool sameFile(const QString& a, const QString& b)
{
    struct stat sa;
    struct stat sb;
    const QByteArray na = nameToBytes(a);
    const QByteArray nb = nameToBytes(b);
    // Both paths are followed through links, and a missing one makes the answer false.
    return !na.isEmpty() && !nb.isEmpty() && ::stat(na.constData(), &sa) == 0 && ::stat(nb.constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString recoverChosenPath(const QString& shown)
{
    // An empty, existing or relative path comes back unchanged.
    if (shown.isEmpty() || pathExists(shown) || !shown.startsWith(QLatin1Char('/')))
        return shown;
    const QStringList parts = shown.split(QLatin1Char('/'));
    QString path; // rebuilt from the root, one recovered part at a time
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // Empty parts from repeated or trailing slashes are skipped, so the rebuilt path has
        // single slashes.
        if (part.isEmpty())
            continue;
        const QString folder = path.isEmpty() ? QStringLiteral("/") : path;
        QString next = path + QLatin1Char('/') + part;
        // A part that does not exist as written is compared with the folder's entries under both
        // decodings. It is replaced by the entry's own name only when exactly one entry matches;
        // otherwise the whole original text is returned.
        if (!pathExists(next)) {
            QString match;
            int matches = 0;
            listFolder(folder, [&](const QString& entry) {
                // The toolkit decodes names as UTF-8 with replacement characters; the program's
                // own boxes show them as GB18030 where they read so.
                const bool same = QString::fromUtf8(nameToBytes(entry)) == part || displayName(entry) == part;
                if (same && ++matches == 1)
                    match = entry;
            });
            if (matches != 1)
                return shown;
            next = path + QLatin1Char('/') + match;
        }
        path = next;
    }
    return path;
}

} // namespace files

// The build fails when the two caps differ.
static_assert(files::ReadFile::memberHoldCap == ZipMemberReader::holdCap, "a member holds what a worker's buffer holds");
