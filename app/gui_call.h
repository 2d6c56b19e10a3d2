#pragma once
// Calls on controls made from pool threads: the callable runs on the GUI thread while the
// task waits for it. Widgets are touched on the GUI thread only.
#include <functional>

// Runs `fn` on the GUI thread and waits until it has run (a direct call when already
// there). Returns false without running it once the main window is closing, so that a
// task of a run that is being wound down writes nothing.
bool runOnGui(const std::function<void()>& fn);

// Set by the main window when it is being closed; a job's driver winds its run down.
void setWindowClosing(bool closing);
bool windowClosing();
