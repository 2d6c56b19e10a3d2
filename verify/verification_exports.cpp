/*
 * Gathers the failed rows of the verification grid: the failure list, written in GB18030 to a file
 * on the desktop, and the rows over the resolution limit. It also enables or disables the grid's
 * menu items before the menu opens. writeFailureList lets events run between rows, so it re-reads
 * the row count on every turn and gives up when the window is closing.
 */
#include "verify/verification_exports.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>

#include "base/dialogs.h"
#include "files/files.h"
#include "base/gui_call.h"
#include "files/leftover_temporaries.h"
#include "files/text_bytes.h"
#include "base/waits.h"
#include "verify/verification_grid.h"
#include "verify/verification_page.h"
#include "verify/verification_texts.h"

QString desktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty location, the root, or a desktop that cannot be created falls back to the home
    // folder. An empty or root home folder then falls back to the current folder.
    if (folder.isEmpty() || folder == QLatin1String("/") || !QDir().mkpath(folder))
        folder = QDir::homePath();
    if (folder.isEmpty() || folder == QLatin1String("/"))
        folder = QDir::currentPath(); // the program's folder, never the root
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void popUpGridMenu(VerificationPage& page, const QPoint& screenPos)
{
    // rowCount includes the title row, so more than 1 means at least one data row.
    const bool hasRows = page.grid->rowCount() > 1;
    for (QAction* action : page.menu.actions())
        action->setEnabled(hasRows);
    // The chosen item has already run through its trigger when the menu closes; running it
    // again here would write the list twice.
    page.dialogs.popUpMenu(&page.menu, screenPos);
}

ExportOutcome writeFailureList(const VerificationGrid& grid)
{
    QByteArray list;
    for (int r = 1; r < grid.rowCount(); ++r) {
        // Events run here, so rows may be cleared meanwhile; the bound check after this guards the
        // next read.
        pumpEvents();
        // A closing window abandons the list, and no file is written.
        if (windowClosing())
            return {QString(), false, true};
        if (r >= grid.rowCount())
            break;
        // Lines end in CR LF, and the whole list is written in one go after the loop.
        if (grid.cellText(r, col::Result) == vtext::failure())
            list += nameToGb18030(grid.cellText(r, col::Path))
                + toGb18030(QStringLiteral(" >") + grid.cellText(r, col::Reason) + QStringLiteral("\r\n"));
    }
    const QString folder = desktopFolder();
    files::removeLeftoverTemporaries(folder);
    const QString path = folder + QStringLiteral("/错误名单.txt");
    return {path, files::writeWhole(path, list), false};
}

QList<OverSizeRow> overSizeRows(const VerificationGrid& grid)
{
    QList<OverSizeRow> rows;
    // Only failures whose reason is the over-limit text count, not other failures.
    for (int r = 1; r < grid.rowCount(); ++r)
        if (grid.cellText(r, col::Result) == vtext::failure() && grid.cellText(r, col::Reason) == vtext::tooLarge())
            rows.push_back({grid.cellText(r, col::Path), grid.cellText(r, col::Name), grid.cellText(r, col::Resolution)});
    return rows;
}

void exportFailures(VerificationPage& page)
{
    const ExportOutcome outcome = writeFailureList(*page.grid);
    // An abandoned list shows no message, since the window is closing.
    if (outcome.abandoned)
        return;
    page.showMessage((outcome.written ? QStringLiteral("文件路径为：") : QStringLiteral("文件写入失败：")) + displayName(outcome.path));
}
