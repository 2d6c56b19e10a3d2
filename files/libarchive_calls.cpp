/*
 * Looks up, at run time and once per process, the libarchive calls the program uses from
 * libarchive.so.13. load opens the library and fills a LibArchive table by symbol name, stopping
 * at the first missing one. libArchive keeps that result in a function-local static, so every
 * caller gets the same table, or null with the same stored reason.
 */
#include "files/libarchive_calls.h"

#include <dlfcn.h>

#include <mutex>

// The library this header describes: libarchive 3 is libarchive.so.13.
static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "libarchive 3 is libarchive.so.13");

namespace {
constexpr const char* libraryName = "libarchive.so.13";

struct Loaded {
    LibArchive calls{};
    // True only when the library opened and every lookup found its symbol; a partly filled table
    // is never handed out.
    bool complete = false;
    QString error;
};

template<typename F>
bool find(void* library, const char* name, F& into)
{
    // dlsym returns void*; the cast gives it the exact pointer type declared in LibArchive.
    into = reinterpret_cast<F>(::dlsym(library, name));
    return into != nullptr;
}

Loaded load()
{
    Loaded loaded;
    // RTLD_NOW resolves the library's own symbols before dlopen returns, so a broken install fails
    // here rather than at a later call.
    void* library = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.error = QStringLiteral("cannot load ") + QLatin1String(libraryName) + QStringLiteral(": ") + QString::fromLocal8Bit(::dlerror());
        return loaded;
    }
    LibArchive& c = loaded.calls;
    // The library stays loaded for the rest of the process.
    loaded.complete = find(library, "archive_read_new", c.archive_read_new)
        && find(library, "archive_read_support_format_zip_streamable", c.archive_read_support_format_zip_streamable)
        && find(library, "archive_read_set_read_callback", c.archive_read_set_read_callback)
        && find(library, "archive_read_set_skip_callback", c.archive_read_set_skip_callback)
        && find(library, "archive_read_set_callback_data", c.archive_read_set_callback_data)
        && find(library, "archive_read_open1", c.archive_read_open1)
        && find(library, "archive_read_next_header", c.archive_read_next_header)
        && find(library, "archive_read_header_position", c.archive_read_header_position)
        && find(library, "archive_read_data", c.archive_read_data)
        && find(library, "archive_read_data_block", c.archive_read_data_block)
        && find(library, "archive_read_free", c.archive_read_free)
        && find(library, "archive_error_string", c.archive_error_string)
        && find(library, "archive_set_error", c.archive_set_error);
    // The && chain stops at the first name not found, so dlerror reports that lookup.
    if (!loaded.complete)
        loaded.error = QLatin1String(libraryName) + QStringLiteral(" lacks ") + QString::fromLocal8Bit(::dlerror());
    return loaded;
}
} // namespace

const LibArchive* libArchive(QString* error)
{
    // A failure is remembered as well, so a missing library is never retried.
    static const Loaded loaded = load(); // once, whichever thread comes first
    if (!loaded.complete && error)
        *error = loaded.error;
    return loaded.complete ? &loaded.calls : nullptr;
}
