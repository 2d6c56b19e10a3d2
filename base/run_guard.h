#pragma once
// One job at a time. The job drivers (verification and batch resize) loop on the GUI
// thread and let messages through, so a second click could start a second driver on the
// same pool while tasks of the first wait for the GUI thread; the guard refuses it, and
// tells the pages when a run begins and ends so that they disable the buttons that start or
// reset a run while one lasts. GUI thread only.
#include <QObject>

class RunGuard {
public:
    RunGuard();
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // True while a driver holds a guard.
    static bool active();
};

// Says when a run begins (true) and when it has ended (false), however it ended.
class RunNotices : public QObject {
    Q_OBJECT
signals:
    void runningChanged(bool running);
};
RunNotices& runNotices();
