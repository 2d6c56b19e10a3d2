#pragma once
// What the checks ask of Qt's own picture readers: whether one claims a file, its size, and
// a decode within the budget, for the formats the program has no reader of its own for; and
// the decoders' allocation limit.
//
// The window's program links these in (toolkit_readers.cpp). The command line's program
// stands on Qt's core alone, so that it starts quickly: there they load Qt's readers, as a
// module of this program's, the first time a file needs them (app/toolkit_loader.cpp).
#include <QSize>

#include <stop_token>

#include "picture/decode_outcome.h"
#include "picture/picture_format.h"

class QIODevice;
struct PictureBytes;

// True when one of Qt's readers claims the content at the device's position.
bool toolkitClaims(QIODevice* device);

// The size Qt's reader gives for the content at the device's position, as it gives it (a BMP
// stored top-down with a negative height); with `dib`, read as a bitmap without file header.
QSize toolkitMeasure(QIODevice* device, bool dib);

// Qt's decode of the whole picture within the budget, the picture let go at once: how it ended.
DecodeOutcome toolkitDecode(const PictureBytes& bytes, PictureFormat format, std::stop_token stop);

// The decoders' per-picture allocation limit, in megabytes (0: none).
int toolkitAllocationLimitMb();
void setToolkitAllocationLimitMb(int megabytes);

// The same, as the module hands them to the command line's program.
struct ToolkitReaders {
    bool (*claims)(QIODevice*);
    QSize (*measure)(QIODevice*, bool);
    DecodeOutcome (*decode)(const PictureBytes&, PictureFormat, std::stop_token);
    int (*allocationLimitMb)();
    void (*setAllocationLimitMb)(int);
};

// The module's one entry, by this name.
#define BATCHPIC_TOOLKIT_ENTRY "batchpicToolkitReaders"
extern "C" const ToolkitReaders* batchpicToolkitReaders();
