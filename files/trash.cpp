#include "files/trash.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"

namespace {
bool makeFolder(const QByteArray& path)
{
    struct stat st;
    if (::stat(path.constData(), &st) == 0)
        return S_ISDIR(st.st_mode);
    return ::mkdir(path.constData(), 0700) == 0;
}

// Bytes of a path as the trash's info file writes them: percent-encoded except the
// characters a URL keeps, so names that are not UTF-8 are restored under their own bytes.
QByteArray percentEncoded(const QByteArray& bytes)
{
    return bytes.toPercentEncoding("/");
}

// Copies a file across file systems, then removes the original; false leaves the original.
bool copyThenRemove(const QByteArray& from, const QByteArray& to)
{
    const int in = ::open(from.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0)
        return false;
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return false;
    }
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 07777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in, chunk, sizeof chunk);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, chunk + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            done += w;
        }
        if (!ok)
            break;
    }
    ::close(in);
    ok = ::close(out) == 0 && ok;
    if (!ok || ::unlink(from.constData()) != 0) {
        ::unlink(to.constData());
        return false;
    }
    return true;
}
} // namespace

QString trashFolder()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !data.startsWith(QLatin1Char('/'))) {
        const QString home = QDir::homePath();
        if (home.isEmpty() || home == QLatin1String("/"))
            return {};
        data = home + QStringLiteral("/.local/share");
    }
    return data + QStringLiteral("/Trash");
}

TrashOutcome moveToTrash(const QString& path)
{
    const QByteArray source = files::nameToBytes(path);
    struct stat st;
    // A member of an archive is never taken out of it, whatever a caller made of its path.
    if (source.isEmpty() || files::faults::blocked(path) || files::isArchiveMember(path) || ::lstat(source.constData(), &st) != 0)
        return TrashOutcome::Failed;

    const QString trash = trashFolder();
    const QByteArray trashBytes = files::nameToBytes(trash);
    const QByteArray filesDir = trashBytes + "/files";
    const QByteArray infoDir = trashBytes + "/info";
    const bool haveTrash = !trash.isEmpty() && QDir().mkpath(trash.left(trash.lastIndexOf(QLatin1Char('/'))))
        && makeFolder(trashBytes) && makeFolder(filesDir) && makeFolder(infoDir);
    if (!haveTrash)
        return files::removeFile(path) ? TrashOutcome::Deleted : TrashOutcome::Failed;

    // The absolute path the info file records.
    QByteArray absolute = source;
    if (!absolute.startsWith('/'))
        absolute = files::nameToBytes(QDir::currentPath()) + '/' + absolute;
    const QByteArray base = absolute.mid(absolute.lastIndexOf('/') + 1);
    const QByteArray info = "[Trash Info]\nPath=" + percentEncoded(absolute) + "\nDeletionDate="
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")).toLatin1() + "\n";

    // Claim a free name by creating its info file first, as other trash users do.
    for (int n = 1; n < 10000; ++n) {
        const QByteArray name = n == 1 ? base : base + ' ' + QByteArray::number(n);
        const QByteArray infoPath = infoDir + '/' + name + ".trashinfo";
        const int fd = ::open(infoPath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return TrashOutcome::Failed;
        }
        const bool written = ::write(fd, info.constData(), size_t(info.size())) == info.size();
        ::close(fd);
        const QByteArray target = filesDir + '/' + name;
        bool moved = false;
        if (written) {
            moved = ::rename(source.constData(), target.constData()) == 0;
            if (!moved && errno == EXDEV)
                moved = copyThenRemove(source, target); // another file system: copy it over
        }
        if (!moved)
            ::unlink(infoPath.constData());
        return moved ? TrashOutcome::Trashed : TrashOutcome::Failed;
    }
    return TrashOutcome::Failed;
}
