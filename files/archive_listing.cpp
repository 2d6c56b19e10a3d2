// Archives named by path: which prefix of a path is an archive, and an archive's members in
// its own order (files.h).
#include "files/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/archive_index.h"

namespace files {

bool isArchiveName(const QString& path)
{
    return path.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
}

std::optional<MemberPath> splitMemberPath(const QString& path)
{
    // Left to right: the first archive on the way is the one the path goes into. The kernel
    // refuses any path through a regular file, so what follows can only be a member.
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0; slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString prefix = path.left(slash);
        if (!isArchiveName(prefix))
            continue;
        struct stat st;
        const QByteArray bytes = nameToBytes(prefix);
        if (::stat(bytes.constData(), &st) != 0)
            return std::nullopt; // nothing further along can exist either
        if (!S_ISREG(st.st_mode))
            continue; // a folder whose name ends in ".zip"
        if (slash + 1 >= path.size())
            return std::nullopt;
        return MemberPath{prefix, path.mid(slash + 1)};
    }
    return std::nullopt;
}

bool isArchiveMember(const QString& path)
{
    return splitMemberPath(path).has_value();
}

ArchiveListing::ArchiveListing() = default;
ArchiveListing::~ArchiveListing() = default;

bool ArchiveListing::open(const QString& archive)
{
    archive_ = archive;
    index_.reset();
    at_ = 0;
    broken_ = false;
    error_.clear();
    if (faults::blocked(archive)) {
        error_ = QString::fromLocal8Bit(std::strerror(EACCES));
        return false;
    }
    int fd;
    do {
        fd = ::open(nameToBytes(archive).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    index_ = archiveIndex(fd, error_);
    ::close(fd);
    return index_ != nullptr;
}

bool ArchiveListing::next(QString& memberPath, bool* encrypted)
{
    if (!index_)
        return false;
    while (at_ < index_->members.size()) {
        const ZipMember& member = index_->members[at_++];
        if (member.directory)
            continue;
        memberPath = archive_ + QLatin1Char('/') + member.path;
        if (encrypted)
            *encrypted = member.encrypted();
        return true;
    }
    if (index_->broken) {
        broken_ = true;
        error_ = index_->error;
    }
    return false;
}

} // namespace files
