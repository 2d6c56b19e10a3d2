#include "base/decoder_chatter.h"

#include <QtGlobal>
#include <cstdarg>
#include <cerrno>
#include <cstring>
#include <string>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {
QtMessageHandler previous = nullptr;

void filter(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // The toolkit's image readers report through these categories ("libpng warning: iCCP").
    if (type != QtFatalMsg && context.category && std::strncmp(context.category, "qt.gui.imageio", 14) == 0)
        return;
    if (previous)
        previous(type, context, message);
}

void silentTiff(const char*, const char*, va_list) {}

// libtiff prints to the terminal itself unless it is given handlers. It is the library the
// toolkit's TIFF reader loads; when it is not installed there is nothing to quiet.
void quietTiff()
{
    void* library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return;
    using Handler = void (*)(const char*, const char*, va_list);
    using Setter = Handler (*)(Handler);
    for (const char* name : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"})
        if (auto set = reinterpret_cast<Setter>(dlsym(library, name)))
            set(silentTiff);
    // The library stays loaded: the toolkit's reader uses it with these handlers.
}
} // namespace

void quietDecoderChatter()
{
    // Whatever handler is in place goes on hearing everything else; calling this again
    // keeps one filter in front of it.
    const QtMessageHandler current = qInstallMessageHandler(filter);
    if (current != filter)
        previous = current;
    static const bool tiffQuiet = (quietTiff(), true);
    (void)tiffQuiet;
}

namespace {
bool decoderLine(const char* line, size_t length)
{
    // libpng writes a message's text and its line end apart: two workers' messages interleave
    // as one decoder line and an empty one. The program itself writes no empty lines there.
    if (length == 0)
        return true;
    static const char* const prefixes[] = {"libpng ", "TIFF", "Corrupt JPEG data", "Premature end of JPEG"};
    for (const char* prefix : prefixes) {
        const size_t n = std::strlen(prefix);
        if (length >= n && std::memcmp(line, prefix, n) == 0)
            return true;
    }
    return false;
}

// Writes all of it; false when the stream takes no more.
bool writeAll(int to, const char* data, size_t count)
{
    while (count > 0) {
        const ssize_t n = ::write(to, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= size_t(n);
    }
    return true;
}

// False when a line could not be passed on; the reading goes on regardless, so that the
// program never blocks on a full pipe.
bool forwardLines(int from, int to)
{
    bool written = true;
    std::string pending;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(from, chunk, sizeof chunk);
        if (n <= 0)
            break;
        pending.append(chunk, size_t(n));
        size_t start = 0;
        for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
            if (!decoderLine(pending.data() + start, end - start))
                written = writeAll(to, pending.data() + start, end - start + 1) && written;
        pending.erase(0, start);
        // A long line without an end is passed on as it is rather than held.
        if (pending.size() > sizeof chunk) {
            written = writeAll(to, pending.data(), pending.size()) && written;
            pending.clear();
        }
    }
    if (!pending.empty())
        written = writeAll(to, pending.data(), pending.size()) && written;
    return written;
}
} // namespace

void filterDecoderLinesFromStandardError()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    const int original = ::dup(STDERR_FILENO);
    if (original < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        if (original >= 0)
            ::close(original);
        return;
    }
    ::close(ends[1]);
    std::thread([from = ends[0], original] { forwardLines(from, original); }).detach();
}

DecoderLineFilterProcess::DecoderLineFilterProcess()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return;
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    if (child == 0) {
        // It reads until the program's end closes the pipe: a Ctrl-C or a broken standard
        // error must not end it first, or the program would die on its next message.
        std::signal(SIGINT, SIG_IGN);
        std::signal(SIGPIPE, SIG_IGN);
        ::close(ends[1]);
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO); // a reader of the report sees its end when the program ends
        ::_exit(forwardLines(ends[0], STDERR_FILENO) ? 0 : 1);
    }
    ::close(ends[0]);
    original_ = ::dup(STDERR_FILENO);
    if (original_ < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        if (original_ >= 0)
            ::close(original_);
        original_ = -1;
    }
    ::close(ends[1]);
    child_ = child; // with the pipe's end closed on failure, it ends at once
}

DecoderLineFilterProcess::~DecoderLineFilterProcess()
{
    finish();
}

bool DecoderLineFilterProcess::finish()
{
    if (child_ < 0)
        return true;
    std::fflush(stderr);
    if (original_ >= 0) {
        ::dup2(original_, STDERR_FILENO); // the pipe's last writer closes: the filter ends
        ::close(original_);
        original_ = -1;
    }
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
