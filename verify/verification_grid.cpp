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
    verticalHeader()->setFixedWidth(40);
    setCornerButtonEnabled(false);
    if (auto* corner = findChild<QAbstractButton*>())
        corner->installEventFilter(this);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionsClickable(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void VerificationGrid::setRowCount(int count)
{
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
    if (column == 0)
        verticalHeader()->setFixedWidth(pixels);
    else
        setColumnWidth(column, pixels);
}

int VerificationGrid::columnWidthPx(int column) const
{
    return column == 0 ? verticalHeader()->width() : columnWidth(column);
}

bool VerificationGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The corner above the number column carries that column's title, drawn as a header.
    if (event->type() == QEvent::Paint && watched == findChild<QAbstractButton*>()) {
        auto* corner = static_cast<QWidget*>(watched);
        QStylePainter painter(corner);
        QStyleOptionHeader option;
        option.initFrom(corner);
        option.state |= QStyle::State_Enabled; // the corner selects nothing, yet its title reads as normal
        option.rect = corner->rect();
        option.text = gridModel->text(0, 0);
        option.textAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        option.position = QStyleOptionHeader::OnlyOneSection;
        painter.drawControl(QStyle::CE_Header, option);
        return true;
    }
    return QTableView::eventFilter(watched, event);
}

int VerificationGrid::appendRow()
{
    return gridModel->appendRow();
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
    verticalHeader()->setMinimumSectionSize(qMin(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
    horizontalHeader()->setFixedHeight(pixels);
}

void VerificationGrid::setDefaultColumnWidth(int pixels)
{
    horizontalHeader()->setMinimumSectionSize(qMin(pixels, horizontalHeader()->minimumSectionSize()));
    horizontalHeader()->setDefaultSectionSize(pixels);
    for (int c = 0; c < columnCount(); ++c)
        setColumnWidthPx(c, pixels);
}

int VerificationGrid::currentRow() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() + 1 : -1;
}

void VerificationGrid::clearCurrentCell()
{
    selectionModel()->clear();
    selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
}

void VerificationGrid::noteUserMove(const QModelIndex& before)
{
    const QModelIndex after = currentIndex();
    if (after.isValid() && after != before)
        emit currentCellChanged();
}

void VerificationGrid::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    const QModelIndex before = currentIndex();
    QTableView::mousePressEvent(event);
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
        event->accept();
    } else {
        QTableView::keyPressEvent(event);
    }
    noteUserMove(before);
}
