#include "base/folder_entry.h"

#include <algorithm>

#include "files/files.h"
#include "files/text_bytes.h"

QString pathInFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

namespace {
bool kept(const FolderFilter& filter, const QString& shown, bool isFolder)
{
    if (isFolder)
        return true;
    if (filter.foldersOnly)
        return false;
    if (filter.patterns.isEmpty())
        return true;
    return std::any_of(filter.patterns.cbegin(), filter.patterns.cend(),
                       [&shown](const QRegularExpression& p) { return p.match(shown).hasMatch(); });
}

// The toolkit's Chinese has no word of its own for a folder.
QString folderType()
{
    return QStringLiteral("文件夹");
}
} // namespace

FolderEntryMaker::FolderEntryMaker()
{
    // "photo 9" before "photo 10", and "a.jpg" beside "A.JPG", in the program's language.
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
}

std::optional<FolderEntry> FolderEntryMaker::make(const QString& folder, const QString& name, const FolderFilter& filter)
{
    // Hidden entries stay out unless asked for, as in the toolkit's dialogs; "." and ".."
    // always do.
    if (name == QLatin1String(".") || name == QLatin1String("..")
        || (!filter.showHidden && name.startsWith(QLatin1Char('.'))))
        return std::nullopt;
    files::EntryFacts facts;
    if (!files::entryFacts(pathInFolder(folder, name), facts))
        return std::nullopt;
    const QString shown = displayName(name);
    if (!kept(filter, shown, facts.isFolder))
        return std::nullopt;
    const QCollatorSortKey none = collator.sortKey(QString());
    FolderEntry entry{name, shown, QString(), none, none, facts.isFolder, facts.size, facts.modifiedMs};
    describe(entry);
    return entry;
}

void FolderEntryMaker::rename(FolderEntry& entry, const QString& name)
{
    entry.name = name;
    entry.shown = displayName(name);
    describe(entry);
}

void FolderEntryMaker::describe(FolderEntry& entry)
{
    entry.shownKey = collator.sortKey(entry.shown);
    // No name holds "/", so folders have that key to themselves.
    const QString suffix = entry.isFolder ? QStringLiteral("/") : entry.shown.section(QLatin1Char('.'), -1).toLower();
    auto it = typeBySuffix.find(suffix);
    if (it == typeBySuffix.end()) {
        QString type = folderType();
        if (!entry.isFolder) {
            // By the name alone: a dialog listing a folder reads no file's content. The type's
            // comment comes in the default locale's language.
            const QMimeType mime = types.mimeTypeForFile(entry.shown, QMimeDatabase::MatchExtension);
            type = mime.comment().isEmpty() ? mime.name() : mime.comment();
        }
        it = typeBySuffix.insert(suffix, {type, collator.sortKey(type)});
    }
    entry.type = it->first;
    entry.typeKey = it->second;
}
