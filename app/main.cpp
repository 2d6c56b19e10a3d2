// The program users run. The command line's checks run here, on Qt's core alone; the window
// and the crops are the window's program's (window_main.cpp), which this one becomes for them
// before it touches anything, its standard streams as it was given them included.
#include <cstring>

#include "app/command_line.h"
#include "app/private_parts.h"
#include "app/standard_streams.h"
#include "base/decoder_chatter.h"

int main(int argc, char** argv)
{
    // Any argument asks for the command line; none starts the window.
    if (!wantsCommandLine(argc, argv) || std::strcmp(argv[1], "crop") == 0)
        return runWindowProgram(argv);
    const StandardStreams streams = holdStandardStreams();
    DecoderLineFilterStream quiet; // standard error: the program's own lines only
    const int status = runCommand(argc, argv, stdout, stderr, streams, nullptr);
    // A line lost on a full standard error is a report not written, as on standard output.
    return quiet.finish() || status == 2 ? status : 2;
}
