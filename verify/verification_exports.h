#pragma once
// The verification grid's pop-up menu and its exports: the failure list written to
// "错误名单.txt" on the desktop.
#include <QByteArray>
#include <QPoint>
#include <QString>

class MainWindow;
class VerificationGrid;

// The right button went down over the grid: pops up the menu "参数", both items disabled
// while the grid has no data rows, and runs the chosen item.
void onGridRightButtonPressed(MainWindow& window, const QPoint& screenPos);

// "导出失败名单": every failed row's path, " >", its reason and CR LF, in GB18030.
void onExportFailuresChosen(MainWindow& window);

// The desktop folder ending in "/": created when missing; the home folder when there is
// no desktop; never the file system's root.
QString desktopFolder();
