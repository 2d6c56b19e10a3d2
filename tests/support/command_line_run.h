#pragma once
// `batchpic`'s command line run inside the test's own process, its output and errors caught.
#include <QByteArray>
#include <vector>

struct CommandLineRun {
    int status;
    QByteArray out;
    QByteArray err;
};

// ARGS come after the program's name, as a shell would pass them.
CommandLineRun runCommandLineWith(std::vector<QByteArray> args);
