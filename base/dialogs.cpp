/*
 * Implements the real dialogs with the program's FileChooser, QMessageBox and QMenu. lastFolder
 * remembers where the user last chose something, so each later folder or file dialog opens there,
 * and startFolder falls back to the home folder until then. Both folder choosers go through
 * chooseIn and differ only in whether archives are offered.
 */
#include "base/dialogs.h"

#include <QDir>
#include <QMenu>
#include <QMessageBox>

#include "base/file_chooser.h"
#include "files/files.h"

QString QtDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    return chooseIn(false, parent, title);
}

QString QtDialogs::chooseFolderOrArchive(QWidget* parent, const QString& title)
{
    return chooseIn(true, parent, title);
}

QString QtDialogs::chooseIn(bool archivesToo, QWidget* parent, const QString& title)
{
    const auto kind = archivesToo ? FileChooser::Kind::FolderOrArchive : FileChooser::Kind::Folder;
    FileChooser dialog(parent, kind, title, startFolder());
    // A cancelled or empty choice returns before lastFolder is touched, so the next dialog still
    // opens where the last real choice was.
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return {};
    const QString& chosen = dialog.chosen();
    files::EntryFacts facts;
    // The next chooser opens where this one was: beside a chosen archive, in its folder.
    if (files::entryFacts(chosen, facts) && !facts.isFolder) {
        const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
        // For "/a/b.zip" the last slash is at 2 and lastFolder becomes "/a"; for "/b.zip" it is at
        // 0, and "/" is kept because left(0) would be empty.
        lastFolder = slash <= 0 ? QStringLiteral("/") : chosen.left(slash);
    } else {
        lastFolder = chosen;
    }
    return chosen;
}

QString QtDialogs::chooseOpenFile(QWidget* parent, const QString& filter)
{
    FileChooser dialog(parent, FileChooser::Kind::OpenFile, QString(), startFolder(), filter);
    if (dialog.exec() != QDialog::Accepted || dialog.chosen().isEmpty())
        return {};
    const QString& chosen = dialog.chosen();
    // The chosen file's own folder, cut off as in chooseIn, is where the next dialog opens.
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
