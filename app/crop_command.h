#pragma once
// The whole command line, its crop included: what the window's program runs, and the tests.
#include <cstdio>

#include "app/command_line.h"

// Runs the command line as runCommand does, crops included.
int runCommandLine(int argc, char** argv, std::FILE* out = stdout, std::FILE* err = stderr, StandardStreams closed = {});
