#pragma once
// The program's dialogs behind one small seam: the folder browser, the file-open dialog,
// the message box and the pop-up menu. Tests put a scripted stand-in in their place.
#include <QPoint>
#include <QString>

class QAction;
class QMenu;
class QWidget;

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Paths come back in the file layer's form: a name that is not UTF-8 keeps its real
    // bytes as U+DC80..U+DCFF escapes.
    // A folder's path without a trailing separator ("/" keeps its own); empty on cancel.
    virtual QString chooseFolder(QWidget* parent, const QString& title) = 0;
    // A folder, or a .zip archive read like one; empty on cancel. Answered as a folder
    // choice where the dialogs offer no archives.
    virtual QString chooseFolderOrArchive(QWidget* parent, const QString& title) { return chooseFolder(parent, title); }
    // One existing file matching `filter` (e.g. "*.jpg *.bmp"); empty on cancel.
    virtual QString chooseOpenFile(QWidget* parent, const QString& filter) = 0;
    // A modal message box with the caption "信息：" and one OK button.
    virtual void message(QWidget* parent, const QString& text) = 0;
    // Shows the menu's items at a screen position; the chosen action, already triggered, or
    // null for none.
    virtual QAction* popUpMenu(QMenu* menu, const QPoint& screenPos) = 0;
};

// The real dialogs: the program's own file dialog (base/file_chooser.h, which lists every
// name, UTF-8 or not), QMessageBox and QMenu. The file dialogs open where the user last
// chose something, or in the home folder at first.
class QtDialogs : public Dialogs {
public:
    QString chooseFolder(QWidget* parent, const QString& title) override;
    QString chooseFolderOrArchive(QWidget* parent, const QString& title) override;
    QString chooseOpenFile(QWidget* parent, const QString& filter) override;
    void message(QWidget* parent, const QString& text) override;
    QAction* popUpMenu(QMenu* menu, const QPoint& screenPos) override;

private:
    QString chooseIn(bool archivesToo, QWidget* parent, const QString& title);
    QString startFolder() const;

    QString lastFolder;
};
