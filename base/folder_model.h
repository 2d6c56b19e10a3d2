#pragma once
// The entries of one folder as the program's file dialogs list them: name, size, type and
// date, folders first. Listed through the file layer, so names that are not UTF-8 (GBK names
// from Chinese Windows archives) are there too, shown as the grid shows them and carrying
// their real bytes.
#include <QAbstractTableModel>
#include <QIcon>
#include <QList>
#include <QRegularExpression>
#include <QString>

class FolderModel : public QAbstractTableModel {
public:
    enum Column { NameColumn, SizeColumn, TypeColumn, ModifiedColumn, ColumnCount };
    enum Role { PathRole = Qt::UserRole + 1 };

    explicit FolderModel(QObject* parent = nullptr);

    // Only folders are listed.
    void setFoldersOnly(bool only);
    // Names beginning with "." are listed too.
    void setShowHidden(bool show);
    bool showsHidden() const { return showHidden; }
    // Files are listed when their shown name matches one of the wildcard patterns, letters
    // of either case alike ("*.jpg" lists "A.JPG"); no pattern lists every file.
    void setNamePatterns(const QStringList& patterns);

    // Lists `folder` afresh; false (and nothing listed) when it cannot be opened.
    bool setFolder(const QString& folder);
    const QString& folder() const { return folder_; }
    // Lists the same folder again, keeping the sort order.
    void refresh();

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

private:
    struct Entry {
        QString name;  // the file layer's form
        QString shown; // as a person reads it
        bool isFolder = false;
        qint64 size = 0;
        qint64 modifiedMs = 0;
    };
    void list();
    void sortEntries();
    bool listed(const Entry& entry) const;
    QString typeText(const Entry& entry) const;
    QString joined(const QString& name) const;

    QString folder_;
    QList<Entry> entries;
    bool foldersOnly = false;
    bool showHidden = false;
    QList<QRegularExpression> patterns;
    int sortColumn = NameColumn;
    Qt::SortOrder sortOrder = Qt::AscendingOrder;
    QIcon folderIcon;
    QIcon fileIcon;
};

// `name` inside `folder` ("/" keeps its own separator).
QString pathInFolder(const QString& folder, const QString& name);
