#include "app/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
// True when the number was closed (and is now /dev/null).
bool holdIfClosed(int fd)
{
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
        return false;
    // The lowest free number is this one, since the ones below it are open or held already.
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0 && null != fd) {
        ::dup2(null, fd);
        ::close(null);
    }
    return true;
}
} // namespace

StandardStreams holdStandardStreams()
{
    StandardStreams streams;
    holdIfClosed(STDIN_FILENO);
    streams.outputClosed = holdIfClosed(STDOUT_FILENO);
    streams.errorClosed = holdIfClosed(STDERR_FILENO);
    return streams;
}
