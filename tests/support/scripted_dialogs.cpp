/*
 * Answers each dialog from the shared Script's queues, or from the real QtDialogs when
 * realChoosers is set, and first appends every question to Script::log. Folder and
 * folder-or-archive choices take their answers from the same folders queue. Message boxes only
 * record the text and then run onMessage.
 */
#include "scripted_dialogs.h"

#include <QAction>
#include <QMenu>

namespace {
// Answers come out in order; once the queue is empty the answer is the empty string, which callers
// take as Cancel or no choice.
QString nextAnswer(std::deque<QString>& answers)
{
    if (answers.empty())
        return {};
    QString answer = answers.front();
    answers.pop_front();
    return answer;
}
} // namespace

QString ScriptedDialogs::chooseFolder(QWidget* parent, const QString& title)
{
    script->log.folderTitles << title;
    return script->realChoosers ? real.chooseFolder(parent, title) : nextAnswer(script->folders);
}

QString ScriptedDialogs::chooseFolderOrArchive(QWidget* parent, const QString& title)
{
    script->log.folderTitles << title;
    return script->realChoosers ? real.chooseFolderOrArchive(parent, title) : nextAnswer(script->folders);
}

QString ScriptedDialogs::chooseOpenFile(QWidget* parent, const QString& filter)
{
    script->log.fileFilters << filter;
    return script->realChoosers ? real.chooseOpenFile(parent, filter) : nextAnswer(script->files);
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
    // The choice is matched by text among enabled items only, and the first match wins; an empty
    // or unmatched choice, or a disabled item, triggers nothing and gives nullptr.
    const QString choice = nextAnswer(script->menuChoices);
    // Like QMenu::exec, the chosen item is triggered before it is handed back.
    for (QAction* action : menu->actions())
        if (action->text() == choice && action->isEnabled()) {
            action->trigger();
            return action;
        }
    return nullptr;
}
