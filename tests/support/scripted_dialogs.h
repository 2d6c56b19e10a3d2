#pragma once
// A stand-in for the program's dialogs: answers come from a script, and every question
// asked is recorded so that tests can check what the user would have seen.
#include <QStringList>
#include <deque>
#include <functional>

#include "base/dialogs.h"

class ScriptedDialogs : public Dialogs {
public:
    struct Log {
        QStringList folderTitles;
        QStringList fileFilters;
        QStringList messages;
        QStringList menusShown;                 // menu titles
        QList<QStringList> enabledItemsShown;   // enabled item texts, one list per pop-up
    };

    // Shared so that a test keeps access after the window took ownership of the dialogs.
    struct Script {
        std::deque<QString> folders;   // "" answers Cancel
        std::deque<QString> files;
        std::deque<QString> menuChoices; // item text, or "" for none
        // Folders and files are chosen in the program's real dialogs instead, which the test
        // drives through their widgets (chooser_driver.h); the questions are still recorded.
        bool realChoosers = false;
        // Runs while a message box is up (the box is modal: the test may act here).
        std::function<void(const QString&)> onMessage;
        Log log;
    };

    explicit ScriptedDialogs(std::shared_ptr<Script> script) : script(std::move(script)) {}

    QString chooseFolder(QWidget* parent, const QString& title) override;
    // Answered from the same script as a folder choice.
    QString chooseFolderOrArchive(QWidget* parent, const QString& title) override;
    QString chooseOpenFile(QWidget* parent, const QString& filter) override;
    void message(QWidget* parent, const QString& text) override;
    QAction* popUpMenu(QMenu* menu, const QPoint& screenPos) override;

private:
    std::shared_ptr<Script> script;
    QtDialogs real;
};
