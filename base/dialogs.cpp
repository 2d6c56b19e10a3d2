#include "base/dialogs.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>

#include "base/file_chooser.h"

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    FileChooser dialog(parent, FileChooser::Kind::Folder, title, startFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return {};
    lastFolder = dialog.chosen();
    return lastFolder;
}

QString QtDialogs::chooseOpenFile(QWidget* parent, const QString& filter)
{
    FileChooser dialog(parent, FileChooser::Kind::OpenFile, QString(), startFolder(), filter);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return {};
    const QString& chosen = dialog.chosen();
    const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
    lastFolder = slash <= 0 ? QStringLiteral("/") : chosen.left(slash);
    return chosen;
}

QString QtDialogs::startFolder() const
{
    return lastFolder.isEmpty() ? QDir::homePath() : lastFolder;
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
