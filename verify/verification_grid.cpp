/*
 * A table view over a VerificationGridModel whose rows are addressed with the titles at row 0, so
 * model row i is grid row i+1. Column 0 is hidden; the vertical header draws it instead, and its
 * title is painted into the corner button. Right presses on cells, headers or the corner all
 * become rightButtonPressed, and Qt's own context menu is prevented. Mouse presses, drags and key
 * presses emit currentCellChanged only when the current cell really moved. The number column is
 * refitted after each append outside a batch, and once at endAppend.
 */
#include "verify/verification_grid.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStylePainter>
#include <QKeyEvent>
#include <QMouseEvent>

VerificationGrid::VerificationGrid(QWidget* parent) : QTableView(parent), gridModel(new VerificationGridModel(this))
{
    setModel(gridModel);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionsClickable(false);
    verticalHeader()->setHighlightSections(false);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The header starts at 40 pixels, the same as numberColumnWidth's default, until
    // fitNumberColumn sets it.
    verticalHeader()->setFixedWidth(40);
    setCornerButtonEnabled(false);
    // The first button child is taken as the corner button; its filter catches right presses and
    // repaints it with column 0's title.
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    // A right click on the titles or the numbers opens the grid's menu like one on a cell.
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setWordWrap(false);
    // Long paths keep both their start and their file name in view; the tip shows it all.
    setTextElideMode(Qt::ElideMiddle);
    // With Qt's context menu prevented, right clicks reach the menu only through
    // rightButtonPressed.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void VerificationGrid::setRowCount(int count)
{
    // A count of 1 or less clears every data row. A larger count only appends and never shrinks:
    // with 5 rows, setRowCount(3) does nothing.
    if (count <= 1) {
        gridModel->clearRows();
        return;
    }
    while (rowCount() < count)
        appendRow();
}

void VerificationGrid::setColumnCount(int count)
{
    gridModel->setColumns(count);
    // Column 0 is shown by the rows' header instead.
    if (count > 0)
        setColumnHidden(0, true);
}

void VerificationGrid::setColumnWidthPx(int column, int pixels)
{
    // Column 0's width is kept as the base of the header width, which is the larger of that base
    // and what the numbers need.
    if (column == 0) {
        numberColumnWidth = pixels;
        fitNumberColumn();
    } else
        setColumnWidth(column, pixels);
}

int VerificationGrid::columnWidthPx(int column) const
{
    return column == 0 ? verticalHeader()->width() : columnWidth(column);
}

void VerificationGrid::fitNumberColumn()
{
    // The column keeps its set width unless the highest row number needs more.
    const QFontMetrics metrics(verticalHeader()->font());
    // With 1234 data rows (rowCount 1235), "1234" is measured plus 12 pixels. qMax gives "1" on an
    // empty grid.
    const int needed = metrics.horizontalAdvance(QString::number(qMax(1, rowCount() - 1))) + 12;
    verticalHeader()->setFixedWidth(qMax(numberColumnWidth, needed));
}

void VerificationGrid::endAppend()
{
    gridModel->endAppend();
    fitNumberColumn();
}

bool VerificationGrid::eventFilter(QObject* watched, QEvent* event)
{
    // A right press on a header or the corner is swallowed here, so the header never acts on it.
    if (event->type() == QEvent::MouseButtonPress && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton
        && (watched == horizontalHeader()->viewport() || watched == verticalHeader()->viewport()
            || watched == findChild<QAbstractButton*>())) {
        emit rightButtonPressed(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        return true;
    }
    // The corner above the number column carries that column's title, drawn as a header.
    if (event->type() == QEvent::Paint && watched == findChild<QAbstractButton*>()) {
        auto* corner = static_cast<QWidget*>(watched);
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.state |= QStyle::State_Enabled; // the corner selects nothing, yet its title reads as normal
        option.palette.setCurrentColorGroup(QPalette::Active);
        option.rect = corner->rect();
        // The corner's text is the model's title for column 0.
        option.text = gridModel->text(0, 0);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        painter.drawControl(QStyle::CE_Header, option);
        // Returning true stops the button's own painting from drawing over the header.
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

int VerificationGrid::appendRow()
{
    const int row = gridModel->appendRow();
    // During a batch, fitting waits for endAppend.
    if (!gridModel->isAppending())
        fitNumberColumn();
    return row;
}

void VerificationGrid::setCellColour(int firstRow, int firstColumn, int lastRow, int lastColumn, std::uint32_t bbggrr)
{
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            gridModel->setColour(r, c, bbggrr);
}

void VerificationGrid::setCellAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn, int mode)
{
    for (int r = firstRow; r <= lastRow; ++r)
        for (int c = firstColumn; c <= lastColumn; ++c)
            gridModel->setAlignment(r, c, mode);
}

void VerificationGrid::setDefaultRowHeight(int pixels)
{
    // The minimum is lowered when pixels is below it, so rows can really be that short; the title
    // row gets the same height.
    verticalHeader()->setMinimumSectionSize(qMin(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
    horizontalHeader()->setFixedHeight(pixels);
}

void VerificationGrid::setDefaultColumnWidth(int pixels)
{
    horizontalHeader()->setMinimumSectionSize(qMin(pixels, horizontalHeader()->minimumSectionSize()));
    horizontalHeader()->setDefaultSectionSize(pixels);
    // This goes through setColumnWidthPx, so column 0's base width becomes pixels too, until a
    // later call sets it again.
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidthPx(c, pixels);
}

int VerificationGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    // Adds 1 to turn the model row into a grid row.
    return current.isValid() ? current.row() + 1 : -1;
}

void VerificationGrid::clearCurrentCell()
{
    selectionModel()->clear();
    // NoUpdate moves the current index to none without selecting anything.
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void VerificationGrid::noteUserMove(const QModelIndex& before)
{
    const QModelIndex after = currentIndex();
    // Clicking the cell that is already current, or ending on no cell, emits nothing.
    if (after.isValid() && after != before)
        emit currentCellChanged();
}

void VerificationGrid::mousePressEvent(QMouseEvent* event)
{
    // A right press never moves the current cell.
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
    noteUserMove(before);
}

void VerificationGrid::mouseMoveEvent(QMouseEvent* event)
{
    // A press-and-drag moves the current cell along: that is a move by the user too.
    const QModelIndex before = currentIndex();
    QTableView::mouseMoveEvent(event);
    noteUserMove(before);
}

void VerificationGrid::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex before = currentIndex();
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter moves on like Tab: right, then to the first unfixed cell of the next row.
        QModelIndex next;
        if (before.isValid()) {
            if (before.column() + 1 < gridModel->columnCount())
                next = gridModel->index(before.row(), before.column() + 1);
            else if (before.row() + 1 < gridModel->rowCount())
                next = gridModel->index(before.row() + 1, qMin(1, gridModel->columnCount() - 1));
        }
        if (next.isValid())
            setCurrentIndex(next);
        // Enter is accepted even when it moves nowhere, so the view does not handle it again.
        event->accept();
    } else {
        QTableView::keyPressEvent(event);
    }
    // Every key goes through this check, so arrow keys that move the cell also emit.
    noteUserMove(before);
}
