#include "base/dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    const QString start = lastFolder.isEmpty() ? QDir::homePath() : lastFolder;
    QFileDialog dialog(parent, title, start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    QString chosen = dialog.selectedFiles().constFirst();
    while (chosen.size() > 1 && chosen.endsWith(QLatin1Char('/')))
        chosen.chop(1);
    lastFolder = chosen;
    return chosen;
}

QString QtDialogs::chooseOpenFile(QWidget* parent, const QString& filter)
{
    const QString start = lastFolder.isEmpty() ? QDir::homePath() : lastFolder;
    const QString chosen = QFileDialog::getOpenFileName(parent, QString(), start, filter);
    if (!chosen.isEmpty())
        lastFolder = QFileInfo(chosen).absolutePath();
    return chosen;
}

void QtDialogs::message(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("信息："), text, QMessageBox::Ok, parent);
    box.exec();
}

QAction* QtDialogs::popUpMenu(QMenu* menu, const QPoint& screenPos)
{
    return menu->exec(screenPos);
}
