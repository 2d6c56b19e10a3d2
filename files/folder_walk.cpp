#include "files/folder_walk.h"

#include <cstring>
#include <utility>

#include "files/files.h"
#include "files/name_order.h"

namespace {
// An entry is listed when it carries one of the attributes read-only, hidden, system,
// directory or archive, but not a plain directory. A regular file always carries archive, so
// the listing's own word saves asking the file system once per file.
bool isListed(const QString& path, files::FolderReader::Kind kind)
{
    using Kind = files::FolderReader::Kind;
    if (kind == Kind::File)
        return true;
    if (kind == Kind::Other)
        return false; // FIFOs, sockets and devices carry none
    constexpr int listed = files::ReadOnly | files::Hidden | files::System | files::Directory | files::Archive;
    int attributes = files::attributes(path);
    if (attributes != -1)
        attributes &= listed;
    return attributes != 0 && attributes != files::Directory;
}
} // namespace

namespace {

// The path without the slashes that end it.
QString withoutEndSlashes(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    return path.left(end);
}

// A regular file named as an archive: listed for its members rather than opened as a folder.
bool namesArchive(const QString& path)
{
    const QString trimmed = withoutEndSlashes(path);
    if (!files::isArchiveName(trimmed))
        return false;
    const int attributes = files::attributes(trimmed);
    return attributes != -1 && (attributes & files::Archive);
}

void walkArchive(const QString& archive, const FolderVisitor& visitor, const BrokenArchive& broken)
{
    files::ArchiveListing listing;
    if (!listing.open(archive))
        return;
    const qsizetype base = archive.size() + 1;
    QStringList members;
    for (QString path; listing.next(path);)
        members << path.mid(base);
    sortByName(members);
    for (const QString& member : std::as_const(members)) {
        const qsizetype slash = member.lastIndexOf(QLatin1Char('/'));
        visitor(archive + QLatin1Char('/') + member.left(slash + 1), member.mid(slash + 1));
    }
    if (listing.broken() && broken)
        broken(archive, listing.error());
}

} // namespace

QString walkFolder(const QString& folder, const FolderVisitor& visitor, const BrokenArchive& broken)
{
    if (namesArchive(folder)) {
        const QString archive = withoutEndSlashes(folder);
        walkArchive(archive, visitor, broken);
        return archive + QLatin1Char('/');
    }
    const QString base = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    FolderStream stream;
    if (!stream.open(base, false))
        return base;
    // Read whole before the first visit: the pages list a folder in name order, not in the
    // order the file system keeps it.
    QStringList names;
    QString path;
    for (int error = 0; stream.next(path, error);)
        names << path.mid(base.size());
    sortByName(names);
    for (const QString& name : std::as_const(names))
        visitor(base, name);
    return base;
}

struct FolderStream::Level {
    std::unique_ptr<files::FolderReader> reader;
    QString base; // ends in "/"
};

FolderStream::FolderStream() = default;
FolderStream::~FolderStream() = default;

bool FolderStream::open(const QString& folder, bool recursive)
{
    levels_.clear();
    archive_.reset();
    archiveError_.clear();
    brokenReason_.clear();
    recursive_ = recursive;
    if (namesArchive(folder)) {
        archivePath_ = withoutEndSlashes(folder);
        archive_ = std::make_unique<files::ArchiveListing>();
        if (!archive_->open(archivePath_)) {
            archiveError_ = archive_->error();
            archive_.reset();
            error_ = EINVAL;
            return false;
        }
        error_ = 0;
        return true;
    }
    auto reader = std::make_unique<files::FolderReader>();
    if (!reader->open(folder)) {
        error_ = reader->error();
        return false;
    }
    error_ = 0;
    levels_.push_back({std::move(reader), folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')});
    return true;
}

QString FolderStream::errorText() const
{
    return archiveError_.isEmpty() ? QString::fromLocal8Bit(std::strerror(error_)) : archiveError_;
}

bool FolderStream::nextMember(QString& path, int& folderError)
{
    const qsizetype base = archivePath_.size() + 1;
    while (archive_->next(path)) {
        // Without `recursive`, only the members at the archive's top, as a folder's entries.
        if (recursive_ || path.indexOf(QLatin1Char('/'), base) < 0) {
            folderError = 0;
            return true;
        }
    }
    const bool broken = archive_->broken();
    brokenReason_ = archive_->error();
    archive_.reset();
    if (!broken)
        return false;
    path = archivePath_;
    folderError = brokenArchive;
    return true;
}

bool FolderStream::next(QString& path, int& folderError)
{
    if (archive_)
        return nextMember(path, folderError);
    QString name;
    files::FolderReader::Kind kind = files::FolderReader::Unknown;
    while (!levels_.empty()) {
        if (!levels_.back().reader->next(name, &kind)) {
            levels_.pop_back();
            continue;
        }
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        path = levels_.back().base + name;
        if (recursive_ && kind == files::FolderReader::Folder) {
            auto reader = std::make_unique<files::FolderReader>();
            if (!reader->open(path)) {
                folderError = reader->error();
                return true;
            }
            levels_.push_back({std::move(reader), path + QLatin1Char('/')});
            continue;
        }
        if (!isListed(path, kind))
            continue;
        folderError = 0;
        return true;
    }
    return false;
}
