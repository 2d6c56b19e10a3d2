#pragma once
// The checks of the first page from a command line, for scripts and for folders too large to
// watch: the same folder walk, the same picture check and the same outcome per entry as
// the grid, without a window.
//
//   batchpic verify FOLDER [--limit W*H | --no-limit] [--threads N] [--format text|csv|json] [--]
//
// A .zip archive named as FOLDER, as a line of a list or to crop is read like a folder of its
// members.
//
// Exit status 0 when every entry succeeded, 1 when any failed, 2 for a usage error, a
// folder that cannot be read or a report that cannot be written (standard output, or the
// part of it that goes to standard error, closed or full).
#include <QStringList>
#include <cstdio>

#include "app/command_parts.h"
#include "app/standard_streams.h"

// True when the arguments ask for the command line rather than the window (any argument).
bool wantsCommandLine(int argc, char** argv);

// Runs the command line; `out` and `err` take the output and the messages. Every write of
// the report is checked; standard output is closed at the end, so that its last write is
// too. `closed` says which of the two streams the program was started without. The crop is
// `crop`'s; without one, "crop" is an unknown command (app/crop_command.h runs the whole
// command line).
int runCommand(int argc, char** argv, std::FILE* out, std::FILE* err, StandardStreams closed, cli::CropCommand crop);
