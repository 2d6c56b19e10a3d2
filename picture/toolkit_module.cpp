// The module of Qt's readers that the command line's program loads on first need
// (app/toolkit_loader.cpp). Everything in it is its own but this entry; what it uses of the
// checks (the budget, the file's bytes) it takes from the program that loads it.
#include "picture/toolkit_readers.h"

extern "C" __attribute__((visibility("default"))) const ToolkitReaders* batchpicToolkitReaders()
{
    static const ToolkitReaders readers{&toolkitClaims, &toolkitMeasure, &toolkitDecode, &toolkitAllocationLimitMb,
                                        &setToolkitAllocationLimitMb};
    return &readers;
}
