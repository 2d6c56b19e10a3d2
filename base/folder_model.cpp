#include "base/folder_model.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QHash>
#include <QLocale>
#include <QMimeDatabase>

#include <algorithm>

#include "files/files.h"
#include "files/text_bytes.h"

QString pathInFolder(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

FolderModel::FolderModel(QObject* parent) : QAbstractTableModel(parent)
{
    const QFileIconProvider icons;
    folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    fileIcon = icons.icon(QAbstractFileIconProvider::File);
}

void FolderModel::setFoldersOnly(bool only)
{
    foldersOnly = only;
}

void FolderModel::setShowHidden(bool show)
{
    showHidden = show;
}

void FolderModel::setNamePatterns(const QStringList& wildcards)
{
    patterns.clear();
    for (const QString& wildcard : wildcards)
        patterns << QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive);
}

bool FolderModel::setFolder(const QString& folder)
{
    files::EntryFacts facts;
    if (!files::entryFacts(folder, facts) || !facts.isFolder)
        return false;
    folder_ = folder;
    refresh();
    return true;
}

void FolderModel::refresh()
{
    beginResetModel();
    list();
    sortEntries();
    endResetModel();
}

QString FolderModel::joined(const QString& name) const
{
    return pathInFolder(folder_, name);
}

bool FolderModel::listed(const Entry& entry) const
{
    if (entry.isFolder)
        return true;
    if (foldersOnly)
        return false;
    if (patterns.isEmpty())
        return true;
    return std::any_of(patterns.cbegin(), patterns.cend(),
                       [&entry](const QRegularExpression& p) { return p.match(entry.shown).hasMatch(); });
}

void FolderModel::list()
{
    entries.clear();
    files::listFolder(folder_, [this](const QString& name) {
        // Hidden entries stay out unless asked for, as in the toolkit's dialogs; "." and ".."
        // always do.
        if (name == QLatin1String(".") || name == QLatin1String("..") || (!showHidden && name.startsWith(QLatin1Char('.'))))
            return;
        files::EntryFacts facts;
        if (!files::entryFacts(joined(name), facts))
            return;
        Entry entry{name, displayName(name), facts.isFolder, facts.size, facts.modifiedMs};
        if (listed(entry))
            entries << entry;
    });
}

QString FolderModel::typeText(const Entry& entry) const
{
    // The toolkit's Chinese has no word of its own for a folder.
    if (entry.isFolder)
        return QStringLiteral("文件夹");
    // By the name alone: a dialog listing a folder reads no file's content. The type's
    // comment comes in the default locale's language.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(entry.shown, QMimeDatabase::MatchExtension);
    return type.comment().isEmpty() ? type.name() : type.comment();
}

void FolderModel::sortEntries()
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QHash<QString, QString> types; // by suffix: the type database is slow to ask per entry
    auto type = [&](const Entry& e) {
        const QString key = e.isFolder ? QString() : e.shown.section(QLatin1Char('.'), -1).toLower();
        auto it = types.find(key);
        if (it == types.end())
            it = types.insert(key, typeText(e));
        return *it;
    };
    auto byColumn = [&](const Entry& a, const Entry& b) {
        // Folders come before files, whatever the column, as in the toolkit's dialogs.
        if (a.isFolder != b.isFolder)
            return a.isFolder;
        switch (Column(sortColumn)) {
        case SizeColumn:
            if (a.size != b.size)
                return a.size < b.size;
            break;
        case TypeColumn: {
            const int c = collator.compare(type(a), type(b));
            if (c != 0)
                return c < 0;
            break;
        }
        case ModifiedColumn:
            if (a.modifiedMs != b.modifiedMs)
                return a.modifiedMs < b.modifiedMs;
            break;
        case NameColumn:
        case ColumnCount:
            break;
        }
        return collator.compare(a.shown, b.shown) < 0;
    };
    std::stable_sort(entries.begin(), entries.end(), byColumn);
    if (sortOrder == Qt::DescendingOrder)
        std::reverse(entries.begin(), entries.end());
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
    sortColumn = column;
    sortOrder = order;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QStringList names;
    for (const QModelIndex& index : before)
        names << entries.at(index.row()).name;
    sortEntries();
    QHash<QString, int> rows;
    for (int row = 0; row < entries.size(); ++row)
        rows.insert(entries.at(row).name, row);
    QModelIndexList after;
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rows.value(names.at(i)), before.at(i).column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

QString FolderModel::path(const QModelIndex& index) const
{
    return index.isValid() ? joined(entries.at(index.row()).name) : QString();
}

QString FolderModel::name(const QModelIndex& index) const
{
    return index.isValid() ? entries.at(index.row()).name : QString();
}

bool FolderModel::isFolder(const QModelIndex& index) const
{
    return index.isValid() && entries.at(index.row()).isFolder;
}

QModelIndex FolderModel::find(const QString& name) const
{
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).name == name)
            return index(row, NameColumn);
    for (int row = 0; row < entries.size(); ++row)
        if (entries.at(row).shown == name)
            return index(row, NameColumn);
    return {};
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(entries.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Entry& entry = entries.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        switch (Column(index.column())) {
        case NameColumn:
            return entry.shown;
        case SizeColumn:
            // In the program's language (the default locale), in units of 1024 with the
            // symbols the program's users know ("2.00 kB", "123 字节"), not "KiB".
            return entry.isFolder ? QString()
                                  : QLocale().formattedDataSize(entry.size, 2, QLocale::DataSizeTraditionalFormat);
        case TypeColumn:
            return typeText(entry);
        case ModifiedColumn:
            return QLocale().toString(QDateTime::fromMSecsSinceEpoch(entry.modifiedMs), QLocale::ShortFormat);
        case ColumnCount:
            break;
        }
        return {};
    case Qt::EditRole:
        return index.column() == NameColumn ? entry.shown : QVariant();
    case Qt::DecorationRole:
        return index.column() == NameColumn ? (entry.isFolder ? folderIcon : fileIcon) : QVariant();
    case Qt::TextAlignmentRole:
        return index.column() == SizeColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    case PathRole:
        return joined(entry.name);
    default:
        return {};
    }
}

QVariant FolderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (Column(section)) {
    case NameColumn:
        return QCoreApplication::translate("QFileSystemModel", "Name");
    case SizeColumn:
        return QCoreApplication::translate("QFileSystemModel", "Size");
    case TypeColumn:
        return QCoreApplication::translate("QFileSystemModel", "Type", "All other platforms");
    case ModifiedColumn:
        return QCoreApplication::translate("QFileSystemModel", "Date Modified");
    case ColumnCount:
        break;
    }
    return {};
}

Qt::ItemFlags FolderModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == NameColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool FolderModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.column() != NameColumn || role != Qt::EditRole)
        return false;
    Entry& entry = entries[index.row()];
    const QString typed = value.toString();
    if (typed == entry.shown)
        return true;
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String("..")
        || typed.contains(QLatin1Char('/')) || !files::renameEntry(joined(entry.name), joined(typed)))
        return false;
    entry.name = typed;
    entry.shown = typed;
    emit dataChanged(index, index.siblingAtColumn(ColumnCount - 1));
    sort(sortColumn, sortOrder);
    return true;
}
