/*
 * Returns the chooser's exact path while the box still shows its display text; once the text is
 * edited, the typed text is matched back to real entries.
 */
#include "base/chosen_path.h"

#include <QLineEdit>

#include "files/files.h"
#include "files/text_bytes.h"

void ChosenPath::choose(const QString& path)
{
    chosen = path;
    shown = displayName(path);
    box->setText(shown);
}

QString ChosenPath::path() const
{
    const QString text = box->text();
    if (!chosen.isEmpty() && text == shown)
        return chosen;
    return text.isEmpty() ? QString() : files::recoverChosenPath(text);
}
