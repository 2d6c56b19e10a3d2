#include "app/private_parts.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {
// The folder this program was started from, found through the kernel, not argv[0].
std::string programFolder()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return {};
    const std::string self(path, size_t(n));
    return self.substr(0, self.rfind('/'));
}
} // namespace

std::string privatePartPath(const char* name)
{
    const std::string folder = programFolder();
    if (folder.empty())
        return {};
    // Installed, the private folder lies where the installation put it; in the build tree,
    // under the same name beside the program.
    for (const std::string& candidate : {folder + "/" BATCHPIC_PRIVATE_FROM_BIN "/" + name,
                                         folder + "/" BATCHPIC_PRIVATE_DIR "/" + name}) {
        if (::access(candidate.c_str(), F_OK) == 0)
            return candidate;
    }
    return {};
}

int runWindowProgram(char** argv)
{
    const std::string window = privatePartPath("batchpic");
    if (window.empty()) {
        std::fputs("batchpic: the window's program is missing from the installation (" BATCHPIC_PRIVATE_DIR "/batchpic)\n", stderr);
        return 2;
    }
    // argv[0] stays as it was given, so that the window goes by the program's name.
    ::execv(window.c_str(), argv);
    std::fprintf(stderr, "batchpic: cannot start %s: %s\n", window.c_str(), std::strerror(errno));
    return 2;
}
