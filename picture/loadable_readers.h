#pragma once
// The readers the checks need for some files only: Qt's own (whether one claims a file, its
// size, a decode within the budget, for the formats the program has no reader of its own
// for, and the decoders' allocation limit), and the TIFF and WebP checks, on libtiff and
// libwebp.
//
// The window's program links them in. The command line's program stands on Qt's core, libjpeg
// and libpng alone, so that it starts quickly: there these functions load the readers, as a
// module of the program's, the first time a file needs them (app/readers_loader.cpp).
#include <QSize>

#include <stop_token>

#include "picture/decode_outcome.h"
#include "picture/picture_format.h"
#include "picture/picture_check.h"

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

// Also loaded so: tiffDataBeyondEnd (tiff_check.h), checkTiffStreamed (tiff_stream_check.h),
// tiffHeaderSize (tiff_file.h) and checkWebp (webp_check.h).

// All of them, as the module hands them to the command line's program.
struct LoadableReaders {
    bool (*claims)(QIODevice*);
    QSize (*measure)(QIODevice*, bool);
    DecodeOutcome (*decode)(const PictureBytes&, PictureFormat, std::stop_token);
    int (*allocationLimitMb)();
    void (*setAllocationLimitMb)(int);
    bool (*tiffDataBeyondEnd)(const PictureBytes&);
    PictureVerdict (*checkTiffStreamed)(const PictureBytes&, std::stop_token);
    QSize (*tiffHeaderSize)(QIODevice*);
    PictureVerdict (*checkWebp)(const PictureBytes&, std::stop_token);
};

// The module's one entry, by this name.
#define BATCHPIC_READERS_ENTRY "batchpicLoadableReaders"
extern "C" const LoadableReaders* batchpicLoadableReaders();
