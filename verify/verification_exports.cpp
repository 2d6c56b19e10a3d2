#include "verify/verification_exports.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QStandardPaths>

#include "base/files.h"
#include "app/main_window.h"
#include "base/text_bytes.h"
#include "base/waits.h"
#include "verify/verification_grid.h"

QString desktopFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (folder.isEmpty() || folder == QLatin1String("/") || !QDir().mkpath(folder))
        folder = QDir::homePath();
    if (folder.isEmpty() || folder == QLatin1String("/"))
        folder = QDir::currentPath(); // the program's folder, never the root
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void onGridRightButtonPressed(MainWindow& window, const QPoint& screenPos)
{
    QMenu* menu = window.menu(QStringLiteral("参数"));
    const bool hasRows = window.grid()->rowCount() > 1;
    for (QAction* action : menu->actions())
        action->setEnabled(hasRows);
    if (QAction* chosen = window.dialogs().popUpMenu(menu, screenPos))
        chosen->trigger();
}

void onExportFailuresChosen(MainWindow& window)
{
    VerificationGrid* grid = window.grid();
    QString list;
    // Messages pass before every row, so a run under way goes on while the list is made.
    for (int r = 1; r < grid->rowCount(); ++r) {
        pumpEvents();
        if (r >= grid->rowCount())
            break;
        const QString result = grid->cellText(r, 5);
        if (result == QStringLiteral("失败"))
            list += grid->cellText(r, 1) + QStringLiteral(" >") + grid->cellText(r, 6) + QStringLiteral("\r\n");
    }
    const QString path = desktopFolder() + QStringLiteral("/错误名单.txt");
    files::writeWhole(path, toGb18030(list));
    window.dialogs().message(&window, QStringLiteral("文件路径为：") + path);
}
