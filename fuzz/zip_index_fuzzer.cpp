// A .zip archive's index over arbitrary bytes, then its members read through the file layer
// as the checks read them. Beyond not crashing, hanging or allocating without bound, the index
// must be consistent with the bytes it came from, and no member read may give more than it
// asked for or than the member declares, however the archive lies.
#include "files/files.h"
#include "files/zip_index.h"
#include "fuzz_check.h"

#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace {
int inputFd = -1;
QString archivePath; // a name ending in ".zip" that leads to the in-memory input
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    inputFd = ::memfd_create("batchpic-fuzz-archive", MFD_CLOEXEC);
    fuzzRequire(inputFd >= 0, "an in-memory file for the inputs");
    char folder[] = "/tmp/batchpic-zip-fuzz-XXXXXX";
    fuzzRequire(::mkdtemp(folder) != nullptr, "a folder for the archive's name");
    archivePath = QString::fromLocal8Bit(folder) + QStringLiteral("/input.zip");
    const QByteArray target = QStringLiteral("/proc/%1/fd/%2").arg(::getpid()).arg(inputFd).toLocal8Bit();
    fuzzRequire(::symlink(target.constData(), files::nameToBytes(archivePath).constData()) == 0, "the archive's name");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ZipRead read = [&bytes](quint64 offset, char* into, qint64 count) -> qint64 {
        if (offset >= quint64(bytes.size()))
            return 0;
        const qint64 n = std::min<qint64>(count, bytes.size() - qint64(offset));
        std::memcpy(into, bytes.constData() + offset, size_t(n));
        return n;
    };
    ZipIndex index;
    QString error;
    const bool parsed = parseZipIndex(read, quint64(size), index, error);
    fuzzRequire(parsed == error.isEmpty(), "an error exactly when the directory does not parse");
    fuzzRequire(parsed || index.members.empty(), "no members from a directory that does not parse");
    for (const ZipMember& m : index.members) {
        fuzzRequire(m.localOffset < quint64(size), "every local header within the archive");
        fuzzRequire(m.directory == (m.rawName.isEmpty() || m.rawName.endsWith('/')), "folder entries by their names");
        const ZipMember* found = index.find(m.path);
        fuzzRequire(found && found->path == m.path && found <= &m, "each path finds its first member");
    }

    // The same bytes as an archive on disk, its members read as the checks read a file.
    fuzzRequire(::ftruncate(inputFd, 0) == 0 && ::pwrite(inputFd, data, size, 0) == ssize_t(size),
                "the input written to its file");
    files::ArchiveListing listing;
    if (!listing.open(archivePath))
        return 0;
    QString member;
    QByteArray out;
    char piece[4096];
    for (int n = 0; n < 4 && listing.next(member); ++n) {
        files::ReadFile file;
        if (!file.open(member))
            continue;
        fuzzRequire(file.size() >= 0, "a size for every member opened");
        const qint64 head = file.readAt(0, piece, sizeof piece);
        fuzzRequire(head <= qint64(sizeof piece) && head <= file.size(), "a read gives no more than asked or declared");
        const qint64 far = file.readAt(file.size() / 2, piece, sizeof piece);
        fuzzRequire(far <= file.size() - file.size() / 2, "a read far in stops at the declared size");
        if (file.readAll(out, qint64(1) << 20))
            fuzzRequire(out.size() <= file.size(), "a member read whole holds no more than it declares");
    }
    return 0;
}
