/*
 * Keeps a line edit to integer input and reads its text as a number. The filter sits between the
 * box and its key and input-method events and drops or trims text with other characters.
 * readInteger parses on its own and does not depend on the filter.
 */
#include "base/integer_input.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

namespace {
// Codes below 32 pass so that backspace, tab and enter still reach the box.
bool allowed(QChar c)
{
    return c.unicode() < 32 || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('-');
}

QString keepAllowed(const QString& text)
{
    QString kept;
    for (QChar c : text)
        if (allowed(c))
            kept += c;
    return kept;
}
} // namespace

void IntegerInputFilter::attach(QLineEdit* box)
{
    box->installEventFilter(new IntegerInputFilter(box));
}

bool IntegerInputFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys without text (arrows, Home) and control keys keep their usual meaning.
        if (!text.isEmpty() && keepAllowed(text) != text)
            return true;
    } else if (event->type() == QEvent::InputMethod) {
        // Text composed by an input method is typed text too.
        auto* input = static_cast<QInputMethodEvent*>(event);
        const QString commit = input->commitString();
        // The commit is sent again with only its allowed characters, with the preedit unchanged,
        // and the original event is swallowed. The re-sent event passes this filter again, but it
        // now equals its trimmed form, so it goes through.
        if (keepAllowed(commit) != commit) {
            QInputMethodEvent filtered(input->preeditString(), input->attributes());
            filtered.setCommitString(keepAllowed(commit), input->replacementStart(), input->replacementLength());
            QCoreApplication::sendEvent(watched, &filtered);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

int readInteger(const QString& text)
{
    int i = 0;
    const int n = text.size();
    // Skips space and codes 9 to 13, the same set as C's isspace.
    while (i < n && (text[i] == QLatin1Char(' ') || (text[i].unicode() >= 9 && text[i].unicode() <= 13)))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // Capping at INT_MAX + 1 stops a long digit run from overflowing, and still lets
        // "-2147483648" become INT_MIN. "99999999999" stops at 2147483648, which the later clamp
        // lowers to 2147483647.
        if (value > static_cast<long long>(std::numeric_limits<int>::max()) + 1)
            value = static_cast<long long>(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return static_cast<int>(value);
}
