#include "base/folder_model.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileIconProvider>
#include <QLocale>

#include <algorithm>
#include <numeric>

#include "files/files.h"

FolderModel::FolderModel(QObject* parent) : QAbstractTableModel(parent)
{
    const QFileIconProvider icons;
    folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    fileIcon = icons.icon(QAbstractFileIconProvider::File);
    connect(&lister, &FolderLister::entriesRead, this, [this](FolderBatch& batch) {
        arrived.insert(arrived.end(), std::make_move_iterator(batch.begin()), std::make_move_iterator(batch.end()));
        placing.start();
    });
    connect(&lister, &FolderLister::finished, this, [this] {
        if (arrived.empty()) {
            addedHere.clear();
            emit listed();
        }
    });
    placing.setInterval(0);
    connect(&placing, &QTimer::timeout, this, &FolderModel::placeArrived);
}

void FolderModel::setFoldersOnly(bool only)
{
    filter.foldersOnly = only;
}

void FolderModel::setShowHidden(bool show)
{
    filter.showHidden = show;
}

void FolderModel::setNamePatterns(const QStringList& wildcards)
{
    filter.patterns.clear();
    for (const QString& wildcard : wildcards)
        filter.patterns << QRegularExpression::fromWildcard(wildcard, Qt::CaseInsensitive);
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
    // What the last listing has yet to send belongs to the list emptied here: it is dropped.
    lister.cancel();
    beginResetModel();
    store.clear();
    rows.clear();
    nameRanks.clear();
    arrived.clear();
    placing.stop();
    addedHere.clear();
    endResetModel();
    lister.list(folder_, filter);
}

QString FolderModel::joined(const QString& name) const
{
    return pathInFolder(folder_, name);
}

int FolderModel::byColumn(const FolderEntry& x, const FolderEntry& y) const
{
    // Folders come before files, whatever the column, as in the toolkit's dialogs.
    if (x.isFolder != y.isFolder)
        return x.isFolder ? -1 : 1;
    switch (Column(sortColumn)) {
    case SizeColumn:
        if (x.size != y.size)
            return x.size < y.size ? -1 : 1;
        break;
    case TypeColumn:
        if (const int c = x.typeKey.compare(y.typeKey); c != 0)
            return c;
        break;
    case ModifiedColumn:
        if (x.modifiedMs != y.modifiedMs)
            return x.modifiedMs < y.modifiedMs ? -1 : 1;
        break;
    case NameColumn:
    case ColumnCount:
        break;
    }
    return 0;
}

bool FolderModel::above(const FolderEntry& a, const FolderEntry& b) const
{
    // The other way round, everything is reversed, as in the toolkit's dialogs.
    const FolderEntry& x = sortOrder == Qt::AscendingOrder ? a : b;
    const FolderEntry& y = sortOrder == Qt::AscendingOrder ? b : a;
    if (const int c = byColumn(x, y); c != 0)
        return c < 0;
    if (const int c = x.shownKey.compare(y.shownKey); c != 0)
        return c < 0;
    // Names that collate alike ("a.jpg", "A.JPG") still have one order.
    return x.name < y.name;
}

void FolderModel::placeArrived()
{
    // Each pass places so many entries that it ends within a frame even among tens of
    // thousands listed; the rest wait for the next pass, after the window has been served.
    constexpr size_t placedPerPass = 500;
    FolderBatch batch;
    const size_t count = std::min(arrived.size(), placedPerPass);
    batch.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        batch.push_back(std::move(arrived.front()));
        arrived.pop_front();
    }
    place(batch);
    if (!arrived.empty())
        return;
    placing.stop();
    if (!lister.busy()) {
        addedHere.clear();
        emit listed();
    }
}

void FolderModel::place(FolderBatch& batch)
{
    if (!addedHere.isEmpty())
        std::erase_if(batch, [this](const FolderEntry& e) { return addedHere.contains(e.name); });
    if (batch.empty())
        return;
    std::sort(batch.begin(), batch.end(), [this](const FolderEntry& a, const FolderEntry& b) { return above(a, b); });
    // The row each new entry goes before, found by halving: a few comparisons per new entry,
    // not one per entry listed. The batch is in order, so each search starts at the last.
    std::vector<int> before(batch.size());
    auto from = rows.begin();
    for (size_t k = 0; k < batch.size(); ++k) {
        from = std::upper_bound(from, rows.end(), batch[k],
                                [this](const FolderEntry& e, int r) { return above(e, store[size_t(r)]); });
        before[k] = int(from - rows.begin());
    }
    // In at the end first, then moved into place: rows may only come in by insertion, and
    // one rearrangement costs the views one layout where an insertion per gap could cost
    // one per entry.
    nameRanks.clear();
    const int had = int(rows.size());
    beginInsertRows({}, had, had + int(batch.size()) - 1);
    for (FolderEntry& entry : batch) {
        rows.push_back(int(store.size()));
        store.push_back(std::move(entry));
    }
    endInsertRows();
    if (before.front() == had)
        return; // the whole batch goes after everything listed
    std::vector<int> oldRows;
    oldRows.reserve(rows.size());
    size_t k = 0;
    for (int row = 0; row <= had; ++row) {
        while (k < before.size() && before[k] == row)
            oldRows.push_back(had + int(k++));
        if (row < had)
            oldRows.push_back(row);
    }
    reorder(oldRows);
}

void FolderModel::reorder(const std::vector<int>& oldRows)
{
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRows(oldRows.size());
    std::vector<int> ordered(oldRows.size());
    for (size_t row = 0; row < oldRows.size(); ++row) {
        newRows[size_t(oldRows[row])] = int(row);
        ordered[row] = rows[size_t(oldRows[row])];
    }
    rows = std::move(ordered);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& held : before)
        after << index(newRows[size_t(held.row())], held.column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FolderModel::sort(int column, Qt::SortOrder order)
{
    // The list stands in the order by name when that is its column: each entry's place in it
    // (folders first, ascending) is taken then, and serves until the list changes.
    if (nameRanks.empty() && sortColumn == NameColumn && rowsInOrder) {
        const int n = int(rows.size());
        nameRanks.resize(store.size());
        for (int row = 0; row < n; ++row)
            nameRanks[size_t(rows[size_t(row)])] = sortOrder == Qt::AscendingOrder ? row : n - 1 - row;
    }
    sortColumn = column;
    sortOrder = order;
    std::vector<int> oldRows(rows.size());
    std::iota(oldRows.begin(), oldRows.end(), 0);
    if (nameRanks.empty()) {
        std::sort(oldRows.begin(), oldRows.end(), [this](int a, int b) { return above(entryAt(a), entryAt(b)); });
    } else {
        // Ties of the column are broken by the names' places, integers, where the collation
        // keys cost a call each: a click on a header sorts tens of thousands within a frame.
        const bool ascending = order == Qt::AscendingOrder;
        std::sort(oldRows.begin(), oldRows.end(), [this, ascending](int a, int b) {
            const size_t x = size_t(rows[size_t(ascending ? a : b)]);
            const size_t y = size_t(rows[size_t(ascending ? b : a)]);
            if (const int c = byColumn(store[x], store[y]); c != 0)
                return c < 0;
            return nameRanks[x] < nameRanks[y];
        });
    }
    reorder(oldRows);
    rowsInOrder = true;
}

bool FolderModel::addEntry(const QString& name)
{
    std::optional<FolderEntry> made = maker.make(folder_, name, FolderFilter{false, true, {}});
    if (!made)
        return false;
    if (listing())
        addedHere.insert(name);
    const auto at = std::upper_bound(rows.begin(), rows.end(), *made,
                                     [this](const FolderEntry& e, int r) { return above(e, store[size_t(r)]); });
    const int row = int(at - rows.begin());
    nameRanks.clear();
    beginInsertRows({}, row, row);
    rows.insert(at, int(store.size()));
    store.push_back(std::move(*made));
    endInsertRows();
    return true;
}

QString FolderModel::path(const QModelIndex& index) const
{
    return index.isValid() ? joined(entryAt(index.row()).name) : QString();
}

QString FolderModel::name(const QModelIndex& index) const
{
    return index.isValid() ? entryAt(index.row()).name : QString();
}

bool FolderModel::isFolder(const QModelIndex& index) const
{
    return index.isValid() && entryAt(index.row()).isFolder;
}

QModelIndex FolderModel::find(const QString& name) const
{
    for (int row = 0; row < int(rows.size()); ++row)
        if (entryAt(row).name == name)
            return index(row, NameColumn);
    for (int row = 0; row < int(rows.size()); ++row)
        if (entryAt(row).shown == name)
            return index(row, NameColumn);
    return {};
}

int FolderModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int FolderModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FolderModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const FolderEntry& entry = entryAt(index.row());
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
            return entry.type;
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
    FolderEntry& entry = store[size_t(rows[size_t(index.row())])];
    const QString typed = value.toString();
    if (typed == entry.shown)
        return true;
    if (typed.isEmpty() || typed == QLatin1String(".") || typed == QLatin1String("..")
        || typed.contains(QLatin1Char('/')) || !files::renameEntry(joined(entry.name), joined(typed)))
        return false;
    if (listing())
        addedHere.insert(typed);
    maker.rename(entry, typed);
    nameRanks.clear();
    rowsInOrder = false; // until sorted again, just below
    emit dataChanged(index, index.siblingAtColumn(ColumnCount - 1));
    sort(sortColumn, sortOrder);
    return true;
}
