/*
 * Keeps the crop list as rows of cropcol::Count strings, each paired with a serial from an
 * ever-increasing counter, and shows them to views as a flat table. Alongside the rows it keeps a
 * count of empty marks and a scan start for firstEmptyMark; setText, removeItem and removeAll keep
 * both in step. Serials let a caller find a row again after others have moved.
 */
#include "crop/crop_list_model.h"

#include <algorithm>

#include "files/text_bytes.h"

namespace {
const char* const titles[cropcol::Count] = {"序号", "图片路径", "名称", "分辨率", "状态"};
}

CropListModel::CropListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CropListModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : count();
}

int CropListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : cropcol::Count;
}

QVariant CropListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || index.column() >= cropcol::Count)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return displayName(items[size_t(index.row())][size_t(index.column())]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

QVariant CropListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= cropcol::Count)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(titles[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

int CropListModel::appendItem()
{
    const int position = count();
    beginInsertRows({}, position, position);
    items.emplace_back();
    // nextSerial only grows, and removeAll does not reset it, so this model never hands out the
    // same serial twice.
    serials.push_back(nextSerial++);
    // A new row's cells are all empty, its mark included.
    ++emptyMarks;
    endInsertRows();
    return position;
}

void CropListModel::setText(int position, int column, const QString& text)
{
    if (position < 0 || position >= count() || column < 0 || column >= cropcol::Count)
        return;
    QString& cell = items[size_t(position)][size_t(column)];
    if (cell == text)
        return;
    if (column == cropcol::Mark) {
        // Equal text has already returned. So a change to empty adds 1, a change from empty to
        // text subtracts 1, and text replaced by other text leaves the count as it is.
        emptyMarks += text.isEmpty() ? 1 : cell.isEmpty() ? -1 : 0;
        if (text.isEmpty())
            scanFrom = std::min(scanFrom, size_t(position));
    }
    cell = text;
    const QModelIndex at = index(position, column);
    emit dataChanged(at, at);
}

QString CropListModel::text(int position, int column) const
{
    if (position < 0 || position >= count() || column < 0 || column >= cropcol::Count)
        return {};
    return items[size_t(position)][size_t(column)];
}

void CropListModel::removeItem(int position)
{
    if (position < 0 || position >= count())
        return;
    beginRemoveRows({}, position, position);
    if (items[size_t(position)][cropcol::Mark].isEmpty())
        --emptyMarks;
    items.erase(items.begin() + position);
    serials.erase(serials.begin() + position);
    // Later rows shift down by one, so the cached scan start may now be past an empty mark; the
    // scan restarts from 0.
    scanFrom = 0;
    endRemoveRows();
}

void CropListModel::removeAll()
{
    if (items.empty())
        return;
    beginResetModel();
    items.clear();
    serials.clear();
    emptyMarks = 0;
    scanFrom = 0;
    endResetModel();
}

int CropListModel::find(const QString& text, int column) const
{
    if (column < 0 || column >= cropcol::Count)
        return -1;
    for (size_t p = 0; p < items.size(); ++p)
        if (items[p][size_t(column)] == text)
            return int(p);
    return -1;
}

int CropListModel::firstEmptyMark() const
{
    for (size_t p = scanFrom; p < items.size(); ++p)
        if (items[p][cropcol::Mark].isEmpty()) {
            // Remembers where the first empty mark was found, so the next search skips the marked
            // rows before it.
            scanFrom = p;
            return int(p);
        }
    scanFrom = items.size();
    return -1;
}

quint64 CropListModel::serialAt(int position) const
{
    return position < 0 || position >= count() ? 0 : serials[size_t(position)];
}

int CropListModel::positionOf(quint64 serial, int hint) const
{
    // Rows are only appended at the end or shifted down by removals, so a row never moves to a
    // later position. A search downward from its earlier position therefore finds it; a hint past
    // the end starts at the last row, and -1 means the row is gone.
    for (int p = std::min(hint, count() - 1); p >= 0; --p)
        if (serials[size_t(p)] == serial)
            return p;
    return -1;
}
