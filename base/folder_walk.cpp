#include "base/folder_walk.h"

#include "base/files.h"

namespace {
bool isListed(const QString& name, const QString& path)
{
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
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
    files::listFolder(base, [&](const QString& name) {
        if (isListed(name, base + name))
            visitor(base, name);
    });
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
    while (!levels_.empty()) {
        bool isFolder = false;
        if (!levels_.back().reader->next(name, recursive_ ? &isFolder : nullptr)) {
            levels_.pop_back();
            continue;
        }
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        path = levels_.back().base + name;
        if (isFolder) {
            auto reader = std::make_unique<files::FolderReader>();
            if (!reader->open(path)) {
                folderError = reader->error();
                return true;
            }
            levels_.push_back({std::move(reader), path + QLatin1Char('/')});
            continue;
        }
        if (!isListed(name, path))
            continue;
        folderError = 0;
        return true;
    }
    return false;
}
