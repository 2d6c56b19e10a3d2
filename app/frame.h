#pragma once
// The frame around everything: start-up, the window's created and destroying handlers,
// and shutdown.
#include <memory>

#include "base/dialogs.h"

class MainWindow;

// The program's entry: runs the window until it is closed, then releases the globals.
int runApplication(int argc, char** argv);

// What start-up settles for the whole process once the application object exists: the
// program's folder as the current folder, the decoder limits, quiet decoders and the
// toolkit's own texts in Chinese. Tests and benchmarks run with the same settings.
void configureProcess();

// Builds the main window with its handlers bound and runs its created handler. The
// globals must exist. Tests build the real window through this too.
std::unique_ptr<MainWindow> createMainWindow(std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>());

void onMainWindowCreated(MainWindow& window);
void onMainWindowDestroying(MainWindow& window);

// "导出超分辨率图片": the crop list replaced by the rows that failed on resolution, in grid
// order, and the crop page shown.
void exportOverSizeRows(MainWindow& window);
