// The module of readers that the command line's program loads on first need
// (app/readers_loader.cpp). Everything in it is its own but this entry; what it uses of the
// checks (the budget, the file's bytes) it takes from the program that loads it.
#include "picture/loadable_readers.h"
#include "picture/tiff_check.h"
#include "picture/tiff_file.h"
#include "picture/tiff_stream_check.h"
#include "picture/webp_check.h"

extern "C" __attribute__((visibility("default"))) const LoadableReaders* batchpicLoadableReaders()
{
    static const LoadableReaders readers{&toolkitClaims,     &toolkitMeasure,    &toolkitDecode, &toolkitAllocationLimitMb,
                                         &setToolkitAllocationLimitMb, &tiffDataBeyondEnd, &checkTiffStreamed,
                                         &tiffHeaderSize,    &checkWebp};
    return &readers;
}
