#pragma once
// The command line's standard streams as the program was started with them. A stream that
// was closed keeps its number taken (on /dev/null): otherwise the next file or pipe the
// program opens gets that number, and the report goes into it (standard output closed, the
// report came out on standard error and the run ended as if all were well).
struct StandardStreams {
    bool outputClosed = false;
    bool errorClosed = false;
};

// Looks at standard input, output and error, and opens /dev/null in place of each one that
// is closed. Call it first thing, before anything opens a file.
StandardStreams holdStandardStreams();
