#pragma once
// The verification grid: one row per listed file, row 0 holding the column titles. The
// operations count that header row as row 0, as every pass over the grid expects. Column 0
// (the number) is fixed: it is drawn as the rows' header and stays put when the grid
// scrolls sideways, with its title in the corner.
#include <QTableView>
#include <cstdint>

#include "verify/verification_grid_model.h"

class VerificationGrid : public QTableView {
    Q_OBJECT
public:
    explicit VerificationGrid(QWidget* parent = nullptr);

    int rowCount() const { return gridModel->gridRowCount(); }
    // Only 1 is used: every data row goes, row 0 stays.
    void setRowCount(int count);
    void setColumnCount(int count);
    int columnCount() const { return gridModel->columnCount(); }
    // Appends an empty row; returns its index, the row count before the insertion.
    int appendRow();
    QString cellText(int row, int column) const { return gridModel->text(row, column); }
    void setCellText(int row, int column, const QString& text) { gridModel->setText(row, column, text); }
    // Text colour (0x00BBGGRR) of the block; it stays with the cells until their row goes.
    void setCellColour(int firstRow, int firstColumn, int lastRow, int lastColumn, std::uint32_t bbggrr);
    QColor cellColour(int row, int column) const { return gridModel->colour(row, column); }
    // 1 left, 2 centre, 3 right; text is vertically centred on one line.
    void setCellAlignment(int firstRow, int firstColumn, int lastRow, int lastColumn, int mode);
    int cellAlignment(int row, int column) const { return gridModel->alignment(row, column); }
    void setColumnWidthPx(int column, int pixels);
    int columnWidthPx(int column) const;
    void setDefaultRowHeight(int pixels);
    void setDefaultColumnWidth(int pixels);
    // Row of the current cell: -1 when there is none.
    int currentRow() const;
    void clearCurrentCell();

    // Data rows whose status cell is empty.
    int pendingRowCount() const { return gridModel->emptyStatusCount(); }
    std::uint64_t generation() const { return gridModel->generation(); }
    void beginAppend() { gridModel->beginAppend(); }
    void endAppend();
    VerificationGridModel* model() const { return gridModel; }

signals:
    // The user moved the current cell to another cell, by mouse or by keyboard.
    void currentCellChanged();
    // The right mouse button went down over the grid.
    void rightButtonPressed(const QPoint& screenPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void noteUserMove(const QModelIndex& before);
    void fitNumberColumn();

    VerificationGridModel* gridModel;
    int numberColumnWidth = 40;
};
