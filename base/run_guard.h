#pragma once
// One job at a time. The job drivers (verification and batch resize) loop on the GUI
// thread and let messages through, so a second click could start a second driver on the
// same pool while tasks of the first wait for the GUI thread; the guard refuses it.
// GUI thread only.
class RunGuard {
public:
    RunGuard();
    ~RunGuard();
    RunGuard(const RunGuard&) = delete;
    RunGuard& operator=(const RunGuard&) = delete;

    // True while a driver holds a guard.
    static bool active();
};
