/*
 * Runs the batch command line inside this process, with unnamed temporary files taking the place
 * of standard output and error, then reads each one back whole and returns both with the exit
 * status.
 */
#include "command_line_run.h"

#include <cstdio>

#include "app/crop_command.h"

namespace {
QByteArray readBack(std::FILE* file)
{
    // Flushing before the rewind puts everything written into the file, and the rewind moves
    // reading back from the end to the start.
    std::fflush(file);
    std::rewind(file);
    QByteArray bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
        bytes.append(chunk, qsizetype(n));
    std::fclose(file);
    return bytes;
}
} // namespace

CommandLineRun runCommandLineWith(std::vector<QByteArray> args)
{
    // The program name goes first so the real arguments start at argv[1]; the pointers stay valid
    // because `args` outlives the call.
    args.insert(args.begin(), "batchpic");
    std::vector<char*> argv;
    for (QByteArray& a : args)
        argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    const int status = runCommandLine(int(argv.size()), argv.data(), out, err);
    return {status, readBack(out), readBack(err)};
}
