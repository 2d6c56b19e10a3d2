#pragma once
// The entries of one folder as the program's file dialogs list them: name, size, type and
// date, folders first. Listed through the file layer, so names that are not UTF-8 (GBK names
// from Chinese Windows archives) are there too, shown as the grid shows them and carrying
// their real bytes. The folder is read off the GUI thread and the entries are placed in their
// sorted rows batch by batch, as the toolkit's own dialog fills in.
#include <QAbstractTableModel>
#include <QIcon>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <vector>

#include "base/folder_entry.h"
#include "base/folder_lister.h"

class FolderModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
    enum Role { PathRole = Qt::UserRole + 1 };

    explicit FolderModel(QObject* parent = nullptr);

    // Only folders are listed.
    void setFoldersOnly(bool only);
    // Names beginning with "." are listed too.
    void setShowHidden(bool show);
    bool showsHidden() const { return filter.showHidden; }
    // Files are listed when their shown name matches one of the wildcard patterns, letters
    // of either case alike ("*.jpg" lists "A.JPG"); no pattern lists every file.
    void setNamePatterns(const QStringList& patterns);

    // Starts listing `folder` afresh; false (and nothing listed) when it is no folder.
    bool setFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    // Empties the list and reads the same folder again, keeping the sort order.
    void refresh();
    // From setFolder() or refresh() until the folder's last entries are in (see listed()).
    bool listing() const { return lister.busy() || !arrived.empty(); }
    // Adds the entry `name` just made in the folder, at its place, without reading the folder
    // again; false when it is not there.
    bool addEntry(const QString& name);

    // The entry's full path in the file layer's form, U+DC80..U+DCFF escapes included.
    QString path(const QModelIndex& index) const;
    QString name(const QModelIndex& index) const;
    bool isFolder(const QModelIndex& index) const;
    // The row whose name is `name` exactly, or else the one shown as `name` (column 0).
    QModelIndex find(const QString& name) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Renames the entry (column 0) to the text typed; false when it cannot be renamed.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    void sort(int column, Qt::SortOrder order) override;

signals:
    // The folder's last entries are in the list.
    void listed();

private:
    // True when `a` is listed above `b` in the order chosen.
    bool above(const FolderEntry& a, const FolderEntry& b) const;
    // -1, 0 or 1 as `x` comes before, alike or after `y` by the chosen column alone (folders
    // first), whatever the direction.
    int byColumn(const FolderEntry& x, const FolderEntry& y) const;
    // Places what the listing has read, a share per pass of the event loop.
    void placeArrived();
    void place(FolderBatch& batch);
    // Puts the rows in the order `oldRows` gives (the old row of each new row), carrying
    // the views' selections and current entries along.
    void reorder(const std::vector<int>& oldRows);
    QString joined(const QString& name) const;

    const FolderEntry& entryAt(int row) const { return store[size_t(rows[size_t(row)])]; }

    QString folder_;
    // Every entry listed, in the order it came: an entry stays where it is put, so placing
    // a batch moves row numbers only, never the entries themselves.
    std::deque<FolderEntry> store;
    std::vector<int> rows; // the place in `store` of the entry shown in each row
    // Each entry's place (by its place in `store`) in the order by name, folders first,
    // ascending, as a sort took it; empty when not taken, or when the list has changed since.
    std::vector<int> nameRanks;
    bool rowsInOrder = true; // false while a renamed entry waits to be put in its place
    FolderFilter filter;
    FolderLister lister;
    std::deque<FolderEntry> arrived; // read, not placed yet
    QTimer placing;
    FolderEntryMaker maker; // for entries made or renamed in the dialog
    // Entries added or renamed in the dialog while the folder is being read: the listing may
    // bring them too.
    QSet<QString> addedHere;
    int sortColumn = NameColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QIcon folderIcon;
    QIcon fileIcon;
};
