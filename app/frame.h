#pragma once
// The frame around everything: start-up, the window's created and destroying handlers,
// and shutdown.
#include <memory>

#include "base/dialogs.h"

class MainWindow;

// The program's entry: runs the window until it is closed, then releases the globals.
int runApplication(int argc, char** argv);

// Builds the main window with its handlers bound and runs its created handler. The
// globals must exist. Tests build the real window through this too.
std::unique_ptr<MainWindow> createMainWindow(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>());

void onMainWindowCreated(MainWindow& window);
void onMainWindowDestroying(MainWindow& window);
