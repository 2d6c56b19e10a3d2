#pragma once
// The verification grid's pop-up menu and its exports: the failure list written to
// "错误名单.txt" on the desktop.
#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>

class VerificationGrid;
class VerificationPage;

// The right button went down over the grid: pops up the menu "参数", both items disabled
// while the grid has no data rows. The chosen item runs through its own trigger.
void popUpGridMenu(VerificationPage& page, const QPoint& screenPos);

// What writing the failure list came to: where it went, and whether every byte got there.
struct ExportOutcome {
    QString path;
    bool written;
    bool abandoned; // the window was closed while the list was being made: nothing written
};
// Every failed row's path, " >", its reason and CR LF, in GB18030, into "错误名单.txt" on
// the desktop. Messages pass before every row, so a run under way goes on meanwhile.
ExportOutcome writeFailureList(const VerificationGrid& grid);

// The rows that failed on resolution, in grid order, as "导出超分辨率图片" hands them on.
struct OverSizeRow {
    QString path;
    QString name;
    QString resolution;
};
QList<OverSizeRow> overSizeRows(const VerificationGrid& grid);

// "导出失败名单": writes the list and says where it went, or that it could not be written.
void exportFailures(VerificationPage& page);

// The desktop folder ending in "/": created when missing; the home folder when there is
// no desktop; never the file system's root.
QString desktopFolder();
