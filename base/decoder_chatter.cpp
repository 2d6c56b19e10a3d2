#include "base/decoder_chatter.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cerrno>
#include <cstring>
#include <string>
#include <cstdio>
#include <dlfcn.h>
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
// toolkit's TIFF reader loads, and the program's own TIFF checks; when it is not loaded (yet)
// there is nothing to quiet.
bool quietTiff()
{
    void* library = dlopen("libtiff.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!library)
        return false;
    using Handler = void (*)(const char*, const char*, va_list);
    using Setter = Handler (*)(Handler);
    for (const char* name : {"TIFFSetWarningHandler", "TIFFSetErrorHandler"})
        if (auto set = reinterpret_cast<Setter>(dlsym(library, name)))
            set(silentTiff);
    // The library stays loaded: the toolkit's reader uses it with these handlers.
    return true;
}
std::atomic<bool> tiffQuiet{false};
} // namespace

void quietDecoderChatter()
{
    // Whatever handler is in place goes on hearing everything else; calling this again
    // keeps one filter in front of it.
    const QtMessageHandler current = qInstallMessageHandler(filter);
    if (current != filter)
        previous = current;
    // Until libtiff is loaded there is nothing to quiet; whoever loads it later calls again.
    if (!tiffQuiet)
        tiffQuiet = quietTiff();
}

namespace {
// How the decoders' own lines begin.
constexpr const char* decoderPrefixes[] = {"libpng ", "TIFF", "Corrupt JPEG data", "Premature end of JPEG"};

bool decoderLine(const char* line, size_t length)
{
    // libpng writes a message's text and its line end apart: two workers' messages interleave
    // as one decoder line and an empty one. The program itself writes no empty lines there.
    if (length == 0)
        return true;
    for (const char* prefix : decoderPrefixes) {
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

namespace {
// What the filtering stream knows of the line it is in.
struct LineFilter {
    enum class Line { Starting, Passing, Dropping };
    Line line = Line::Starting;
    std::string held; // the line so far, while it may still be a decoder's
    bool written = true;

    void pass(const char* data, size_t count)
    {
        if (!writeAll(STDERR_FILENO, data, count))
            written = false;
    }

    // Whether `held` can still grow into a decoder line's beginning.
    bool mayBecomeDecoderLine() const
    {
        for (const char* prefix : decoderPrefixes) {
            const size_t n = std::min(std::strlen(prefix), held.size());
            if (std::memcmp(held.data(), prefix, n) == 0)
                return true;
        }
        return false;
    }

    void take(const char* data, size_t count)
    {
        for (size_t i = 0; i < count;) {
            const char* end = static_cast<const char*>(std::memchr(data + i, '\n', count - i));
            const size_t upTo = end ? size_t(end - data) + 1 : count; // the line's end included
            switch (line) {
            case Line::Passing:
                pass(data + i, upTo - i);
                i = upTo;
                break;
            case Line::Dropping:
                i = upTo;
                break;
            case Line::Starting:
                // A byte at a time until the line shows what it is: a decoder's line is known
                // by its first few bytes.
                held += data[i++];
                if (held.back() == '\n') {
                    if (!decoderLine(held.data(), held.size() - 1))
                        pass(held.data(), held.size());
                    held.clear();
                    continue;
                }
                if (decoderLine(held.data(), held.size())) {
                    line = Line::Dropping;
                    held.clear();
                } else if (!mayBecomeDecoderLine()) {
                    line = Line::Passing;
                    pass(held.data(), held.size());
                    held.clear();
                }
                continue;
            }
            if (end)
                line = Line::Starting;
        }
    }

    // A line left without its end is passed on, as the program would have printed it.
    void end()
    {
        if (!held.empty())
            pass(held.data(), held.size());
        held.clear();
    }
};

// The stream's writes come under the stream's own lock, one caller at a time.
ssize_t filteredWrite(void* cookie, const char* data, size_t count)
{
    auto* filter = static_cast<LineFilter*>(cookie);
    filter->take(data, count);
    return filter->written ? ssize_t(count) : -1;
}

int filteredClose(void* cookie)
{
    auto* filter = static_cast<LineFilter*>(cookie);
    filter->end();
    const bool written = filter->written;
    delete filter;
    return written ? 0 : EOF;
}
} // namespace

DecoderLineFilterStream::DecoderLineFilterStream()
{
    auto* filter = new LineFilter;
    filtered_ = ::fopencookie(filter, "w", {nullptr, filteredWrite, nullptr, filteredClose});
    if (!filtered_) {
        delete filter;
        return;
    }
    // Nothing waits in a buffer: a line is out (or dropped) as soon as it is printed.
    std::setvbuf(filtered_, nullptr, _IONBF, 0);
    original_ = stderr;
    stderr = filtered_;
}

DecoderLineFilterStream::~DecoderLineFilterStream()
{
    finish();
}

bool DecoderLineFilterStream::finish()
{
    if (!filtered_)
        return true;
    stderr = original_;
    const bool failed = std::ferror(filtered_);
    const bool closed = std::fclose(filtered_) == 0; // passes on a line left without its end
    filtered_ = nullptr;
    return !failed && closed;
}
