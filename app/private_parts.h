#pragma once
// The program's private parts: the window's program and the module of the loadable readers,
// in the program's private folder (installed: ../libexec/batchpic from the program's folder;
// in the build tree: libexec/batchpic beside the program).
#include <string>

// The path of the private part `name`, or an empty string when it cannot be found.
std::string privatePartPath(const char* name);

// Runs the window's program in place of this one, with the same arguments. Returns only when
// it could not be started, having said why on standard error; the exit status is then 2.
int runWindowProgram(char** argv);
