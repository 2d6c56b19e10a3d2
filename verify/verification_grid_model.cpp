/*
 * Holds each data row's text, text colour and alignment per cell in Row records, keeps the titles
 * and their alignment apart, and answers the table view's queries. Grid rows count titles as row 0
 * and data from 1, while model rows count from 0; rowAt bridges the two. Between beginAppend and
 * endAppend, new rows go to a pending list the view does not see; endAppend moves them in with one
 * insert notification. The model also counts data rows with an empty status cell, and bumps a
 * generation number on every clear.
 */
#include "verify/verification_grid_model.h"

#include "files/text_bytes.h"


namespace {
// A marker with the top byte set. setColour masks that byte off, so no stored colour can equal it.
constexpr std::uint32_t noColour = 0xFF000000u;

Qt::Alignment toQt(int mode)
{
    // Mode 2 centres and mode 3 right-aligns; anything else is left. Text is always vertically
    // centred.
    const Qt::Alignment horizontal = mode == 2 ? Qt::AlignHCenter : mode == 3 ? Qt::AlignRight : Qt::AlignLeft;
    return horizontal | Qt::AlignVCenter;
}
} // namespace

VerificationGridModel::VerificationGridModel(QObject* parent) : QAbstractTableModel(parent) {}

QColor VerificationGridModel::colourFromBgr(std::uint32_t bbggrr)
{
    // The low byte is red, the next green, the third blue: 0x0000FF gives pure red.
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

int VerificationGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows.size());
}

int VerificationGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

VerificationGridModel::Row VerificationGridModel::makeRow() const
{
    Row row;
    // A new row has one entry per column: empty text, no colour and alignment 1 (left).
    row.texts.resize(columns);
    row.colours.fill(noColour, columns);
    row.aligns.fill(1, columns);
    return row;
}

VerificationGridModel::Row* VerificationGridModel::rowAt(int gridRow)
{
    // Row 0 and below have no Row record; the titles are held apart.
    if (gridRow < 1)
        return nullptr;
    // With 3 rows shown and 2 pending, grid row 4 gives i = 3, which is past rows, so it maps to
    // pending[0].
    const std::size_t i = std::size_t(gridRow - 1);
    if (i < rows.size())
        return &rows[i];
    if (i - rows.size() < pending.size())
        return &pending[i - rows.size()];
    return nullptr;
}

const VerificationGridModel::Row* VerificationGridModel::rowAt(int gridRow) const
{
    // The const overload casts constness away to share the one lookup, and hands back a const
    // pointer.
    return const_cast<VerificationGridModel*>(this)->rowAt(gridRow);
}

QVariant VerificationGridModel::data(const QModelIndex& index, int role) const
{
    // The model's 0-based row becomes a grid row by adding 1.
    const Row* row = rowAt(index.row() + 1);
    if (!row || index.column() >= columns)
        return {};
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: // the whole text of a cell too narrow for it
        // Names that are not UTF-8 are shown readably; the cell keeps the file's own bytes.
        return displayName(row->texts[c]);
    case Qt::ForegroundRole:
        if (row->colours[c] != noColour)
            return colourFromBgr(row->colours[c]);
        return {};
    case Qt::TextAlignmentRole:
        return int(toQt(row->aligns[c]));
    default:
        return {};
    }
}

QVariant VerificationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The number column is shown as the rows' header, fixed at the left edge.
        const Row* row = rowAt(section + 1);
        if (!row || columns == 0)
            return {};
        if (role == Qt::DisplayRole)
            return row->texts[0];
        if (role == Qt::TextAlignmentRole)
            return int(toQt(row->aligns[0]));
        if (role == Qt::ForegroundRole && row->colours[0] != noColour)
            return colourFromBgr(row->colours[0]);
        return {};
    }
    if (section < 0 || section >= columns)
        return {};
    if (role == Qt::DisplayRole)
        return titles[section];
    if (role == Qt::TextAlignmentRole)
        return int(toQt(titleAligns[section]));
    return {};
}

Qt::ItemFlags VerificationGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable; // never editable by the user
}

void VerificationGridModel::clearRows()
{
    // Rows are removed, not the model reset, so the view keeps its column widths.
    pending.clear();
    if (!rows.empty()) {
        beginRemoveRows({}, 0, int(rows.size()) - 1);
        rows.clear();
        endRemoveRows();
    }
    // With every data row gone, no status is left to count as empty, and the generation changes on
    // each clear.
    emptyStatus = 0;
    ++rowsGeneration;
}

void VerificationGridModel::setColumns(int count)
{
    // A negative count becomes 0, and an unchanged count returns before any model reset.
    count = qMax(0, count);
    if (count == columns)
        return;
    beginResetModel();
    titles.resize(count);
    titleAligns.resize(count);
    for (int c = columns; c < count; ++c)
        titleAligns[c] = 1;
    auto resize = [count](Row& row) {
        row.texts.resize(count);
        // old is read before resizing, so only the new slots get no colour and alignment 1; the
        // texts grow with empty strings.
        const int old = row.colours.size();
        row.colours.resize(count);
        row.aligns.resize(count);
        for (int c = old; c < count; ++c) {
            row.colours[c] = noColour;
            row.aligns[c] = 1;
        }
    };
    for (Row& row : rows)
        resize(row);
    for (Row& row : pending)
        resize(row);
    // Gaining the status column counts every data row as empty; losing it sets the count to 0.
    const bool hadStatus = columns > statusColumn;
    columns = count;
    if (!hadStatus && columns > statusColumn)
        emptyStatus = gridRowCount() - 1;
    else if (columns <= statusColumn)
        emptyStatus = 0;
    endResetModel();
}

int VerificationGridModel::appendRow()
{
    // The grid row count before the row lands is the new row's grid row.
    const int index = gridRowCount();
    if (appending) {
        // In a batch, no insert notification is sent; endAppend sends one for all the pending
        // rows.
        pending.push_back(makeRow());
    } else {
        beginInsertRows({}, int(rows.size()), int(rows.size()));
        rows.push_back(makeRow());
        endInsertRows();
    }
    // A new row's status is empty, so the count rises whenever the status column exists.
    if (columns > statusColumn)
        ++emptyStatus;
    return index;
}

void VerificationGridModel::beginAppend()
{
    appending = true;
}

void VerificationGridModel::endAppend()
{
    appending = false;
    if (pending.empty())
        return;
    // One insertion covers every pending row: 10 rows and 5 pending insert model rows 10 to 14.
    beginInsertRows({}, int(rows.size()), int(rows.size() + pending.size()) - 1);
    rows.insert(rows.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.clear();
    endInsertRows();
}

void VerificationGridModel::setStandingFailure(int gridRow, const QString& reason)
{
    // A row out of range is ignored.
    if (Row* row = rowAt(gridRow))
        row->standingFailure = reason;
}

QString VerificationGridModel::standingFailure(int gridRow) const
{
    const Row* row = rowAt(gridRow);
    return row ? row->standingFailure : QString();
}

QString VerificationGridModel::text(int gridRow, int column) const
{
    if (column < 0 || column >= columns)
        return {};
    // Row 0 reads the titles, not a Row record.
    if (gridRow == 0)
        return titles[column];
    const Row* row = rowAt(gridRow);
    return row ? row->texts[column] : QString();
}

void VerificationGridModel::setText(int gridRow, int column, const QString& text)
{
    if (column < 0 || column >= columns)
        return;
    if (gridRow == 0) {
        titles[column] = text;
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    Row* row = rowAt(gridRow);
    if (!row)
        return;
    // Only a change between empty and non-empty moves the count: "a" to "b" leaves it alone, and
    // "" to "a" lowers it by 1.
    if (column == statusColumn) {
        const bool wasEmpty = row->texts[column].isEmpty();
        if (wasEmpty != text.isEmpty())
            emptyStatus += text.isEmpty() ? 1 : -1;
    }
    row->texts[column] = text;
    // Pending rows send no signals; the view learns of them at endAppend.
    if (gridRow - 1 < int(rows.size())) {
        const QModelIndex cell = index(gridRow - 1, column);
        emit dataChanged(cell, cell, {Qt::DisplayRole});
        // Column 0 is drawn by the vertical header, so that header section is refreshed as well.
        if (column == 0)
            emit headerDataChanged(Qt::Vertical, gridRow - 1, gridRow - 1);
    }
}

void VerificationGridModel::setColour(int gridRow, int column, std::uint32_t bbggrr)
{
    Row* row = rowAt(gridRow);
    if (!row || column < 0 || column >= columns)
        return;
    // The top byte is masked off, so 0xFF0000FF is stored as 0x000000FF, red, and can never equal
    // noColour.
    row->colours[column] = bbggrr & 0x00FFFFFFu;
    if (gridRow - 1 < int(rows.size())) {
        const QModelIndex cell = index(gridRow - 1, column);
        emit dataChanged(cell, cell, {Qt::ForegroundRole});
    }
}

bool VerificationGridModel::hasColour(int gridRow, int column) const
{
    const Row* row = rowAt(gridRow);
    return row && column >= 0 && column < columns && row->colours[column] != noColour;
}

QColor VerificationGridModel::colour(int gridRow, int column) const
{
    const Row* row = rowAt(gridRow);
    if (!row || column < 0 || column >= columns || row->colours[column] == noColour)
        return {};
    return colourFromBgr(row->colours[column]);
}

void VerificationGridModel::setAlignment(int gridRow, int column, int mode)
{
    // Modes outside 1 to 3 and columns out of range are ignored.
    if (column < 0 || column >= columns || mode < 1 || mode > 3)
        return;
    if (gridRow == 0) {
        titleAligns[column] = std::uint8_t(mode);
        emit headerDataChanged(Qt::Horizontal, column, column);
        return;
    }
    if (Row* row = rowAt(gridRow))
        row->aligns[column] = std::uint8_t(mode);
}

int VerificationGridModel::alignment(int gridRow, int column) const
{
    // 0 stands for no alignment, returned for any column or row out of range.
    if (column < 0 || column >= columns)
        return 0;
    if (gridRow == 0)
        return titleAligns[column];
    const Row* row = rowAt(gridRow);
    return row ? row->aligns[column] : 0;
}
