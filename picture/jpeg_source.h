#pragma once
// libjpeg over the program's own bytes: a source manager that reads them in chunks through a
// callback, and an error manager that keeps libjpeg quiet and leaves a run by longjmp. Every
// libjpeg run of the program is set up with these two.
#include <QtGlobal>

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// The error manager of one run, the first member of the run's own standard-layout struct:
// libjpeg hands back the error manager, and the callbacks find the run from it.
struct JpegEscape {
    jpeg_error_mgr err;
    std::jmp_buf to; // where a fatal error leaves to
};

// Sets `cinfo` to report to `escape`: a fatal error jumps to escape.to, output goes nowhere and
// warnings go to `message` (libjpeg's emit_message; its level is -1 for a warning).
void useJpegEscape(jpeg_decompress_struct& cinfo, JpegEscape& escape, void (*message)(j_common_ptr, int));

// For a run's own callbacks: leaves the run, to its escape.
[[noreturn]] void leaveJpegRun(j_common_ptr cinfo);

// Reads bytes in chunks through `read` (up to `count` bytes at `offset`, the number read; 0 or
// less at the end). At the end it supplies an end marker of its own, as libjpeg's own sources
// do, after warning that the file ended early when `warnAtEnd` is set.
struct JpegChunkSource {
    using Read = qint64 (*)(const void* from, qint64 offset, char* data, qint64 count);

    jpeg_source_mgr pub; // first: libjpeg hands it back as this
    Read read;
    const void* from;
    qint64 chunkSize; // at most sizeof chunk: a header's reader asks for less
    bool warnAtEnd;
    qint64 offset;    // of the next chunk
    bool atEnd;       // the end marker handed over is the source's own
    JOCTET chunk[64 * 1024];
};

// Makes `source` the source of `cinfo`, reading from its start.
void useJpegChunkSource(jpeg_decompress_struct& cinfo, JpegChunkSource& source, JpegChunkSource::Read read,
                        const void* from, qint64 chunkSize, bool warnAtEnd);
