#include "app/command_line.h"
#include "app/frame.h"
#include "base/decoder_chatter.h"

int main(int argc, char** argv)
{
    // Any argument asks for the command line; none starts the window.
    if (wantsCommandLine(argc, argv)) {
        const DecoderLineFilterProcess quiet; // standard error: the program's own lines only
        return runCommandLine(argc, argv);
    }
    return runApplication(argc, argv);
}
