#include "files/leftover_temporaries.h"

#include <QHash>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

const QByteArray prefix = QByteArrayLiteral(".batchpic-");
const QByteArray suffix = QByteArrayLiteral(".tmp");

// Where a process's program lies; a program replaced while it runs reads "… (deleted)".
QByteArray programOf(const QByteArray& process)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(("/proc/" + process + "/exe").constData(), target, sizeof target);
    if (n <= 0)
        return {};
    QByteArray path(target, n);
    if (path.endsWith(" (deleted)"))
        path.chop(10);
    return path;
}

// The process's command name (its program's file name, cut to 15 bytes).
QByteArray commandOf(const QByteArray& process)
{
    const int fd = ::open(("/proc/" + process + "/comm").constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    char text[64];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n > 0 ? QByteArray(text, n).trimmed() : QByteArray();
}

bool allDigits(const QByteArray& text, bool hex)
{
    if (text.isEmpty())
        return false;
    for (const char c : text)
        if (!((c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f')))))
            return false;
    return true;
}

} // namespace

QByteArray temporaryFileName(pid_t writer, unsigned serial, unsigned random)
{
    return prefix + QByteArray::number(qint64(writer)) + '-' + QByteArray::number(serial) + '-'
        + QByteArray::number(random, 16) + suffix;
}

std::optional<pid_t> temporaryFileWriter(const QByteArray& name)
{
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return std::nullopt;
    const QList<QByteArray> parts = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size()).split('-');
    if (parts.size() != 3 || !allDigits(parts[0], false) || !allDigits(parts[1], false) || !allDigits(parts[2], true))
        return std::nullopt;
    bool ok = false;
    const qlonglong id = parts[0].toLongLong(&ok);
    // 0 and below would name a process group to the liveness check, never one writer.
    if (!ok || id <= 0 || id > INT_MAX)
        return std::nullopt;
    return pid_t(id);
}

bool temporaryWriterGone(pid_t writer)
{
    if (writer <= 0 || writer == ::getpid())
        return false;
    if (::kill(writer, 0) != 0 && errno == ESRCH)
        return true;
    // Alive (or not ours to signal): gone only when the id is another program's now. Either
    // the same program file or the same command name keeps the file: a copy of this program
    // installed elsewhere, or one whose program file was replaced, may still be writing.
    const QByteArray process = QByteArray::number(qint64(writer));
    const QByteArray program = programOf(process);
    if (!program.isEmpty() && program == programOf("self"))
        return false;
    const QByteArray command = commandOf(process);
    return !command.isEmpty() && command != commandOf("self");
}

int removeLeftoverTemporaries(const QString& folder)
{
    FolderReader reader;
    if (folder.isEmpty() || !reader.open(folder))
        return 0;
    const QByteArray base = nameToBytes(folder) + (folder.endsWith(QLatin1Char('/')) ? "" : "/");
    QHash<pid_t, bool> gone; // one look per writer, however many files it left
    int removed = 0;
    QString name;
    FolderReader::Kind kind = FolderReader::Unknown;
    while (reader.next(name, &kind)) {
        const QByteArray bytes = nameToBytes(name);
        const std::optional<pid_t> writer = temporaryFileWriter(bytes);
        if (!writer || (kind != FolderReader::File && kind != FolderReader::Unknown))
            continue;
        const QByteArray path = base + bytes;
        struct stat st;
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        const auto known = gone.constFind(*writer);
        const bool writerGone = known != gone.constEnd() ? *known : gone.insert(*writer, temporaryWriterGone(*writer)).value();
        if (writerGone && removeFile(nameFromBytes(path)))
            ++removed;
    }
    return removed;
}

void LeftoverSweep::sweep(const QString& folder)
{
    const std::optional<FileId> id = targetId(folder);
    if (!id)
        return;
    {
        std::lock_guard guard(lock_);
        if (swept_.contains(*id))
            return;
        swept_.insert(*id);
    }
    removeLeftoverTemporaries(folder);
}

} // namespace files
