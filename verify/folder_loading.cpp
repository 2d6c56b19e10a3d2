/*
 * Fills the verification grid from a chosen folder or archive. resetVerificationGrid brings back
 * the title row and the grid's look. chooseVerificationFolder then walks the choice: each entry
 * becomes a numbered row through addVerificationRow, and each broken archive becomes a row
 * carrying a standing failure. Rows are appended between beginAppend and endAppend, so the model
 * shows them to the view in one insertion and the number column is fitted once. The walked folder
 * is kept in the global gChosenFolder.
 */
#include "verify/folder_loading.h"

#include <QLineEdit>

#include "base/globals.h"
#include "base/dialogs.h"
#include "files/folder_walk.h"
#include "files/text_bytes.h"
#include "verify/verification_grid.h"
#include "verify/verification_page.h"
#include "verify/verification_texts.h"

namespace {
// A title and its pixel width, indexed by the col:: constants, so the table below must list
// col::Count entries in column order.
struct Column {
    const char* title;
    int width;
};
const Column columns[col::Count] = {
    {"编号", 40}, {"文件路径", 300}, {"文件名", 90}, {"状态", 60},
    {"分辨率", 80}, {"结果", 50}, {"失败原因", 120}, {"验证时间", 120},
};
} // namespace

void resetVerificationGrid(VerificationGrid& grid)
{
    grid.setColumnCount(col::Count);
    // A count of 1 drops every data row and keeps row 0, the titles.
    grid.setRowCount(1);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.clearCurrentCell();
    grid.setShowGrid(true);
    grid.setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #c0c0c0; background-color: #ffffff; color: #000000;"
        " selection-color: #000000; selection-background-color: #cce8ff; }"));
    grid.setDefaultRowHeight(20);
    grid.setDefaultColumnWidth(60);
    // Column 0's width goes through setColumnWidthPx to the rows' header, which draws that column.
    for (int c = 0; c < col::Count; ++c) {
        grid.setCellText(0, c, QString::fromUtf8(columns[c].title));
        grid.setColumnWidthPx(c, columns[c].width);
    }
    // Rows 0 to 0 only: the titles from Status through Result are centred (mode 2); the data cells
    // stay left-aligned.
    grid.setCellAlignment(0, col::Status, 0, col::Result, 2);
}

void addVerificationRow(VerificationPage& page, const QString& folder, const QString& name)
{
    VerificationGrid* grid = page.grid;
    // appendRow returns the row count before insertion, which is the new row's index and, with row
    // 0 as the titles, its 1-based number: the first file on an empty grid gets row 1 and number
    // "1".
    const int n = grid->appendRow();
    grid->setCellText(n, col::Number, QString::number(n));
    // The path is folder and name joined with no separator, so the folder passed in carries its
    // own trailing slash.
    grid->setCellText(n, col::Path, folder + name);
    grid->setCellText(n, col::Name, name);
    page.showRecordCount(n);
}

void addBrokenArchiveRow(VerificationPage& page, const QString& archive, const QString& reason)
{
    // With no slash, lastIndexOf gives -1: left(0) is empty and mid(0) the whole text. "a/b.zip"
    // gives slash 1, folder "a/", name "b.zip".
    const qsizetype slash = archive.lastIndexOf(QLatin1Char('/'));
    addVerificationRow(page, archive.left(slash + 1), archive.mid(slash + 1));
    // The row just appended is the last one; rowAt also reaches rows still waiting in the append
    // batch.
    page.grid->model()->setStandingFailure(page.grid->rowCount() - 1, reason);
}

void chooseVerificationFolder(VerificationPage& page)
{
    // The dialog hands back a name that is not UTF-8 with its real bytes.
    gChosenFolder = page.dialogs.chooseFolderOrArchive(&page.window, QStringLiteral("选择文件或文件夹"));
    // An empty choice stops here and leaves the grid as it was.
    if (gChosenFolder.isEmpty()) {
        page.showMessage(QStringLiteral("请选择文件夹路径"));
        return;
    }
    page.pathBox->setText(displayName(gChosenFolder));
    VerificationGrid* grid = page.grid;
    resetVerificationGrid(*grid);
    // From here until endAppend, rows wait in the model's pending list, and the number column is
    // fitted once at the end.
    grid->beginAppend();
    // The chosen folder is kept as walked, ending in "/".
    gChosenFolder = walkFolder(
        gChosenFolder, [&page](const QString& folder, const QString& name) { addVerificationRow(page, folder, name); },
        [&page](const QString& archive, const QString& reason) { addBrokenArchiveRow(page, archive, reason); });
    grid->endAppend();
}
