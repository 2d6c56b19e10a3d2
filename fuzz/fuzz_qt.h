#pragma once
// The application object that Qt's picture readers and painting want, made once per fuzz
// process on the offscreen platform. It is never destroyed: libFuzzer ends the process with
// exit(), while Qt's own statics may already be gone.
#include <QGuiApplication>

inline void startQtForFuzzing()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "batchpic_fuzz";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    (void)app;
}
