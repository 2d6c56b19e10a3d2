// The window's program, started by the command line's (main.cpp) for the window and the crops.
#include "app/crop_command.h"
#include "app/frame.h"
#include "app/standard_streams.h"
#include "base/decoder_chatter.h"

int main(int argc, char** argv)
{
    // Any argument asks for the command line; none starts the window.
    if (wantsCommandLine(argc, argv)) {
        const StandardStreams streams = holdStandardStreams();
        DecoderLineFilterStream quiet; // standard error: the program's own lines only
        const int status = runCommandLine(argc, argv, stdout, stderr, streams);
        // A line lost on a full standard error is a report not written, as on standard output.
        return quiet.finish() || status == 2 ? status : 2;
    }
    return runApplication(argc, argv);
}
