#include "base/decoder_chatter.h"

#include <QtGlobal>
#include <cstdarg>
#include <cstring>
#include <dlfcn.h>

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
