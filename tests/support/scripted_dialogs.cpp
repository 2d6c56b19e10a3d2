#include "scripted_dialogs.h"

#include <QAction>
#include <QMenu>

QString ScriptedDialogs::chooseFolder(QWidget*, const QString& title)
{
    script->log.folderTitles << title;
    if (script->folders.empty())
        return {};
    QString answer = script->folders.front();
    script->folders.pop_front();
    return answer;
}

QString ScriptedDialogs::chooseOpenFile(QWidget*, const QString& filter)
{
    script->log.fileFilters << filter;
    if (script->files.empty())
        return {};
    QString answer = script->files.front();
    script->files.pop_front();
    return answer;
}

void ScriptedDialogs::message(QWidget*, const QString& text)
{
    script->log.messages << text;
    if (script->onMessage)
        script->onMessage(text);
}

QAction* ScriptedDialogs::popUpMenu(QMenu* menu, const QPoint&)
{
    script->log.menusShown << menu->title();
    QStringList enabled;
    for (QAction* action : menu->actions())
        if (action->isEnabled())
            enabled << action->text();
    script->log.enabledItemsShown << enabled;
    if (script->menuChoices.empty())
        return nullptr;
    const QString choice = script->menuChoices.front();
    script->menuChoices.pop_front();
    for (QAction* action : menu->actions())
        if (action->text() == choice && action->isEnabled())
            return action;
    return nullptr;
}
