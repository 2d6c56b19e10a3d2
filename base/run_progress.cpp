/*
 * Counts finished items and rewrites the window title with the count, at most once per 40 ms
 * except for the last item, which shows at once; the destructor puts back the plain title.
 */
#include "base/run_progress.h"

QString RunProgress::idleTitle()
{
    return QStringLiteral("批量图片验证");
}

RunProgress::RunProgress(QWidget& window, int total) : window(&window), total(total)
{
    show();
}

RunProgress::~RunProgress()
{
    // QPointer turns null if the window was destroyed first.
    if (window)
        window->setWindowTitle(idleTitle());
}

void RunProgress::advance()
{
    ++count;
    const auto now = std::chrono::steady_clock::now();
    if (count >= total || now - shown >= std::chrono::milliseconds(40))
        show();
}

void RunProgress::show()
{
    shown = std::chrono::steady_clock::now();
    if (window)
        window->setWindowTitle(idleTitle() + QStringLiteral(" — ") + QString::number(count) + QLatin1Char('/')
                               + QString::number(total));
}
