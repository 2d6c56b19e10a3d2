#pragma once
// The frame around everything: start-up, the window's created and destroying handlers,
// and shutdown.
#include <QProcessEnvironment>
#include <QString>
#include <memory>

#include "base/dialogs.h"

class MainWindow;

// The program's entry: runs the window until it is closed, then releases the globals.
// Without a graphical session it says so in one line and returns 2.
int runApplication(int argc, char** argv);

// True when the environment names somewhere the window can open: an X11 or Wayland display,
// or a platform chosen with QT_QPA_PLATFORM (offscreen, say). Asked before the application
// object exists, because the toolkit aborts the process when it finds no display.
bool hasGraphicalSession(const QProcessEnvironment& environment);

// The folder the first page's path box starts at: the program's folder while it is the
// user's (a build folder, a copy in the home folder); the home folder when the program is
// installed (under /usr, /opt, ...) or its folder is not the user's to write, since
// /usr/bin holds no pictures.
QString startFolder(const QString& runDir, const QString& homeDir);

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
