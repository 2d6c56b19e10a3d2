#include "base/folder_walk.h"

#include <utility>

#include "base/files.h"
#include "base/name_order.h"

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

void walkFolder(QString& folder, const FolderVisitor& visitor)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString base = folder; // the visitor gets copies; the folder text stays fixed here
    FolderStream stream;
    if (!stream.open(base, false))
        return;
    // Read whole before the first visit: the pages list a folder in name order, not in the
    // order the file system keeps it.
    QStringList names;
    QString path;
    for (int error = 0; stream.next(path, error);)
        names << path.mid(base.size());
    sortByName(names);
    for (const QString& name : std::as_const(names))
        visitor(base, name);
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
    recursive_ = recursive;
    auto reader = std::make_unique<files::FolderReader>();
    if (!reader->open(folder)) {
        error_ = reader->error();
        return false;
    }
    error_ = 0;
    levels_.push_back({std::move(reader), folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')});
    return true;
}

bool FolderStream::next(QString& path, int& folderError)
{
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
