#include "files/archive_index.h"

#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <deque>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "files/zip_stream.h"

namespace {

struct Key {
    quint64 device;
    quint64 inode;
    qint64 size;
    qint64 modifiedNs;
    friend bool operator==(const Key&, const Key&) = default;
};

constexpr size_t kept = 8;

ZipRead preadFrom(int fd)
{
    return [fd](quint64 offset, char* data, qint64 count) -> qint64 {
        qint64 done = 0;
        while (done < count) {
            const ssize_t got = ::pread(fd, data + done, size_t(count - done), off_t(offset + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += got;
        }
        return done;
    };
}

// Where the local header libarchive has just read begins: at the position it reports, or a
// little after it, where the previous member's data descriptor was still unread.
qint64 localHeaderNear(const ZipRead& read, qint64 position)
{
    QByteArray near(64, '\0');
    const qint64 got = read(quint64(position), near.data(), near.size());
    const qsizetype at = got > 0 ? near.left(got).indexOf(QByteArrayLiteral("PK\x03\x04")) : -1;
    return at < 0 ? -1 : position + at;
}

// The members of an archive read from its start, for one whose central directory is of no
// use. Names are parsed from the local headers by the same rule as the central directory's,
// so a member is named alike whether its archive is whole or cut. Null when not even one
// member can be reached.
std::shared_ptr<ZipIndex> scanArchive(int fd, const QString& why, QString& error)
{
    const ZipRead read = preadFrom(fd);
    auto index = std::make_shared<ZipIndex>();
    ZipStream stream;
    if (!stream.open(fd, 0)) {
        error = stream.error();
        return nullptr;
    }
    QByteArray scratch(64 * 1024, '\0');
    for (;;) {
        archive_entry* entry = nullptr;
        const int r = stream.nextHeader(&entry);
        if (r == ARCHIVE_EOF)
            break;
        const qint64 at = r >= ARCHIVE_WARN ? localHeaderNear(read, stream.headerPosition()) : -1;
        ZipMember member;
        bool sizesKnown = false;
        if (at < 0 || !parseLocalHeader(read, quint64(at), member, sizesKnown)) {
            index->broken = true;
            index->error = r >= ARCHIVE_WARN ? why : stream.error();
            break;
        }
        if (!sizesKnown && !member.encrypted() && !member.directory) {
            // The size follows the data: counted by inflating it, once.
            quint64 counted = 0;
            la_ssize_t got;
            while ((got = stream.readData(scratch.data(), size_t(scratch.size()))) > 0)
                counted += quint64(got);
            member.size = counted;
            if (got < 0) {
                index->members.push_back(std::move(member));
                index->broken = true;
                index->error = stream.error();
                break;
            }
        }
        index->members.push_back(std::move(member));
    }
    if (index->members.empty()) {
        error = index->broken ? index->error : why;
        return nullptr;
    }
    index->index();
    return index;
}

std::shared_ptr<const ZipIndex> readIndex(int fd, qint64 size, QString& error)
{
    auto index = std::make_shared<ZipIndex>();
    if (parseZipIndex(preadFrom(fd), quint64(size), *index, error))
        return index;
    return scanArchive(fd, error, error);
}

struct Cache {
    std::mutex lock;
    std::deque<std::pair<Key, std::shared_ptr<const ZipIndex>>> entries; // newest last
};

Cache& cache()
{
    static Cache c;
    return c;
}

} // namespace

std::shared_ptr<const ZipIndex> archiveIndex(int fd, QString& error)
{
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = QStringLiteral("not a regular file");
        return nullptr;
    }
    const Key key{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                  qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    Cache& c = cache();
    // Held while parsing: the workers that ask for one archive at once wait for its one parse.
    std::lock_guard guard(c.lock);
    for (const auto& [k, index] : c.entries) {
        if (k == key)
            return index;
    }
    auto index = readIndex(fd, st.st_size, error);
    if (!index)
        return nullptr;
    if (c.entries.size() >= kept)
        c.entries.pop_front();
    c.entries.emplace_back(key, index);
    return index;
}
