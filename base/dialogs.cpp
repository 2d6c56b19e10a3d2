#include "base/dialogs.h"

#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return QFileDialog::getExistingDirectory(parent, title, QString(), QFileDialog::ShowDirsOnly);
}

QString QtDialogs::chooseOpenFile(QWidget* parent, const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), filter);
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
