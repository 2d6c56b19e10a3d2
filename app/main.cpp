#include "app/command_line.h"
#include "app/frame.h"

int main(int argc, char** argv)
{
    // Any argument asks for the command line; none starts the window.
    if (wantsCommandLine(argc, argv))
        return runCommandLine(argc, argv);
    return runApplication(argc, argv);
}
