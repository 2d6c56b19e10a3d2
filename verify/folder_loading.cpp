#include "verify/folder_loading.h"

#include <QLineEdit>

#include "app/globals.h"
#include "app/main_window.h"
#include "base/folder_walk.h"
#include "verify/verification_grid.h"

namespace {
struct Column {
    const char* title;
    int width;
};
const Column columns[] = {
    {"编号", 40}, {"文件路径", 300}, {"文件名", 90}, {"状态", 60},
    {"分辨率", 80}, {"结果", 50}, {"失败原因", 120}, {"验证时间", 120},
};
} // namespace

void resetVerificationGrid(VerificationGrid& grid)
{
    grid.setColumnCount(8);
    grid.setRowCount(1);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.setSelectionBehavior(QAbstractItemView::SelectItems);
    grid.setSelectionMode(QAbstractItemView::SingleSelection);
    grid.clearCurrentCell();
    grid.setShowGrid(true);
    grid.setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: #c0c0c0; background-color: #ffffff; color: #000000; }"));
    grid.setDefaultRowHeight(20);
    grid.setDefaultColumnWidth(60);
    for (int c = 0; c < 8; ++c) {
        grid.setCellText(0, c, QString::fromUtf8(columns[c].title));
        grid.setColumnWidthPx(c, columns[c].width);
    }
    grid.setCellAlignment(0, 3, 0, 5, 2);
}

void addVerificationRow(MainWindow& window, const QString& folder, const QString& name)
{
    VerificationGrid* grid = window.grid();
    const QString path = folder + name;
    const int n = grid->appendRow();
    const QString number = QString::number(n);
    grid->setCellText(n, 0, number);
    grid->setCellText(n, 1, path);
    grid->setCellText(n, 2, name);
    window.control<QLineEdit>(QStringLiteral("编辑框_记录数量"))->setText(number);
}

void onChooseFolderClicked(MainWindow& window)
{
    gChosenFolder = window.dialogs().chooseFolder(&window, QStringLiteral("选择文件或文件夹"));
    if (gChosenFolder.isEmpty()) {
        window.dialogs().message(&window, QStringLiteral("请选择文件夹路径"));
        return;
    }
    window.control<QLineEdit>(QStringLiteral("编辑框_路径"))->setText(gChosenFolder);
    VerificationGrid* grid = window.grid();
    resetVerificationGrid(*grid);
    grid->beginAppend();
    walkFolder(gChosenFolder, [&window](const QString& folder, const QString& name) {
        addVerificationRow(window, folder, name);
    });
    grid->endAppend();
}
