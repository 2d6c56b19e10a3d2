// Qt's picture readers for the command line's program: the module (picture/toolkit_module.cpp)
// is loaded the first time a file needs them, most runs never. Until then the allocation
// limit is kept here and handed on when the module comes.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/private_parts.h"
#include "picture/toolkit_readers.h"

namespace {
std::atomic<int> limitMb{-1}; // -1: never set, Qt's own stands
std::once_flag loading;
std::atomic<const ToolkitReaders*> loaded{nullptr};

const ToolkitReaders& readers()
{
    std::call_once(loading, [] {
        const std::string path = privatePartPath("toolkit_readers.so");
        // Every symbol now, so that a module that does not fit this program is refused here.
        void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = module ? reinterpret_cast<const ToolkitReaders* (*)()>(::dlsym(module, BATCHPIC_TOOLKIT_ENTRY)) : nullptr;
        loaded = entry ? entry() : nullptr;
        if (!loaded) {
            // Without Qt's readers no verdict can be trusted: the run ends here, as a broken
            // installation ends it, with what was written so far.
            std::fprintf(stderr, "batchpic: cannot load Qt's picture readers (%s): %s\n",
                         path.empty() ? BATCHPIC_PRIVATE_DIR "/toolkit_readers.so" : path.c_str(),
                         path.empty() ? "missing from the installation" : ::dlerror());
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(2);
        }
        if (limitMb >= 0)
            loaded.load()->setAllocationLimitMb(limitMb);
    });
    return *loaded.load();
}
} // namespace

bool toolkitClaims(QIODevice* device)
{
    return readers().claims(device);
}

QSize toolkitMeasure(QIODevice* device, bool dib)
{
    return readers().measure(device, dib);
}

DecodeOutcome toolkitDecode(const PictureBytes& bytes, PictureFormat format, std::stop_token stop)
{
    return readers().decode(bytes, format, std::move(stop));
}

int toolkitAllocationLimitMb()
{
    const int set = limitMb;
    return set >= 0 ? set : readers().allocationLimitMb();
}

void setToolkitAllocationLimitMb(int megabytes)
{
    limitMb = megabytes;
    if (const ToolkitReaders* r = loaded.load()) // set before or after the module came, never both at once: one thread sets it first
        r->setAllocationLimitMb(megabytes);
}
