#pragma once
// A long run the user can follow from the taskbar: while it lasts the window title reads
// "批量图片验证 — " + done + "/" + total, and it returns to "批量图片验证" when the run ends.
// GUI thread only.
#include <QPointer>
#include <QWidget>
#include <chrono>

class RunProgress {
public:
    RunProgress(QWidget& window, int total);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // One more item done. The title follows at most every few dozen milliseconds, and at
    // once for the last item.
    void advance();
    int done() const { return count; }

    static QString idleTitle();

private:
    void show();

    QPointer<QWidget> window;
    int total;
    int count = 0;
    std::chrono::steady_clock::time_point shown;
};
