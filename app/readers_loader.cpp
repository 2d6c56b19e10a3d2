// The readers the command line's program loads on first need (picture/loadable_readers.h):
// the module (picture/readers_module.cpp) comes the first time a file needs one of them, most
// runs never. Until then the allocation limit is kept here and handed on when it comes.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <mutex>

#include "app/private_parts.h"
#include "base/decoder_chatter.h"
#include "picture/loadable_readers.h"
#include "picture/tiff_check.h"
#include "picture/tiff_file.h"
#include "picture/tiff_stream_check.h"
#include "picture/webp_check.h"

namespace {
std::atomic<int> limitMb{-1}; // -1: never set, Qt's own stands
std::once_flag loading;
std::atomic<const LoadableReaders*> loaded{nullptr};

const LoadableReaders& readers()
{
    std::call_once(loading, [] {
        const std::string path = privatePartPath("readers.so");
        // Every symbol now, so that a module that does not fit this program is refused here.
        void* module = path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        auto* entry = module ? reinterpret_cast<const LoadableReaders* (*)()>(::dlsym(module, BATCHPIC_READERS_ENTRY)) : nullptr;
        loaded = entry ? entry() : nullptr;
        if (!loaded) {
            // Without the readers no verdict can be trusted: the run ends here, as a broken
            // installation ends it, with what was written so far.
            std::fprintf(stderr, "batchpic: cannot load the picture readers (%s): %s\n",
                         path.empty() ? BATCHPIC_PRIVATE_DIR "/readers.so" : path.c_str(),
                         path.empty() ? "missing from the installation" : ::dlerror());
            std::fflush(stdout);
            std::fflush(stderr);
            ::_exit(2);
        }
        if (limitMb >= 0)
            loaded.load()->setAllocationLimitMb(limitMb);
        quietDecoderChatter(); // libtiff has come with the module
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
    if (const LoadableReaders* r = loaded.load()) // set before or after the module came, never both at once: one thread sets it first
        r->setAllocationLimitMb(megabytes);
}

bool tiffDataBeyondEnd(const PictureBytes& bytes)
{
    return readers().tiffDataBeyondEnd(bytes);
}

PictureVerdict checkTiffStreamed(const PictureBytes& bytes, std::stop_token stop)
{
    return readers().checkTiffStreamed(bytes, std::move(stop));
}

QSize tiffHeaderSize(QIODevice* device)
{
    return readers().tiffHeaderSize(device);
}

PictureVerdict checkWebp(const PictureBytes& bytes, std::stop_token stop)
{
    return readers().checkWebp(bytes, std::move(stop));
}
