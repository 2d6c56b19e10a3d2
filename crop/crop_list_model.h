#pragma once
// The rows of the crop list: five texts per item (number, path, name, resolution, mark).
// Names that are not UTF-8 are kept as they are and shown readably. GUI thread only.
#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <vector>

namespace cropcol {
enum CropColumn { Number = 0, Path = 1, Name = 2, Resolution = 3, Mark = 4, Count = 5 };
}

class CropListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit CropListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The list operations: positions are 0-based; deleting moves later items up.
    int appendItem();
    void setText(int position, int column, const QString& text);
    QString text(int position, int column) const;
    int count() const { return int(items.size()); }
    void removeItem(int position);
    void removeAll();
    // First position, from 0, whose cell in `column` equals `text` exactly; -1 when none.
    int find(const QString& text, int column) const;
    // Items whose mark is empty, kept as cells change, and the first of them (what
    // find(QString(), Mark) answers) without scanning the items already handed over.
    int emptyMarkCount() const { return emptyMarks; }
    int firstEmptyMark() const;

    // An item's own number for its life in the list (never reused), so that an outcome
    // finds its item after deletions above it; 0 for no item.
    quint64 serialAt(int position) const;
    // Where that item is now, looked for from `hint` upwards (deletions only move items up);
    // -1 once it is gone.
    int positionOf(quint64 serial, int hint) const;

private:
    std::vector<std::array<QString, cropcol::Count>> items;
    std::vector<quint64> serials; // beside items, one each
    quint64 nextSerial = 1;
    int emptyMarks = 0;
    mutable size_t scanFrom = 0; // no item above this one has an empty mark
};
