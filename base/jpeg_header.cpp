/*
 * Reads only a JPEG header through libjpeg to get the width and height from a QIODevice. The
 * device is fed to libjpeg in 4096-byte chunks by its own source manager. Any libjpeg error jumps
 * back to the caller by longjmp, which frees the decompressor and gives (0, 0).
 */
#include "base/jpeg_header.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct Session {
    jpeg_error_mgr err; // first: libjpeg hands the error manager back as this
    std::jmp_buf escape;
};

[[noreturn]] void leave(j_common_ptr cinfo)
{
    // The cast works because err is Session's first member. Jumping back replaces libjpeg's
    // default error exit, which would end the process.
    std::longjmp(reinterpret_cast<Session*>(cinfo->err)->escape, 1);
}

// Warnings and messages are dropped, so a damaged file prints nothing.
void keepQuiet(j_common_ptr, int) {}
void noOutput(j_common_ptr) {}

// pub comes first so that cinfo->src can be cast back to DeviceSource.
struct DeviceSource {
    jpeg_source_mgr pub;
    QIODevice* device;
    JOCTET chunk[4096];
};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    qint64 got = src->device->read(reinterpret_cast<char*>(src->chunk), sizeof src->chunk);
    if (got <= 0) {
        // As libjpeg's own sources do: an end marker where the data ends.
        src->chunk[0] = 0xFF;
        src->chunk[1] = JPEG_EOI;
        got = 2;
    }
    src->pub.next_input_byte = src->chunk;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<DeviceSource*>(cinfo->src);
    if (count <= 0)
        return;
    // A skip that fits the buffered bytes only moves the pointer. Otherwise the buffer is emptied
    // and the rest is skipped on the device.
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->device->skip(qint64(count) - qint64(src->pub.bytes_in_buffer));
    src->pub.bytes_in_buffer = 0;
}

} // namespace

QSize jpegHeaderSize(QIODevice* device)
{
    jpeg_decompress_struct cinfo;
    Session session;
    cinfo.err = jpeg_std_error(&session.err);
    session.err.error_exit = leave;
    session.err.emit_message = keepQuiet;
    session.err.output_message = noOutput;
    DeviceSource source{};
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillInput;
    source.pub.skip_input_data = skipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    source.device = device;
    // Declared volatile so it keeps its value across the longjmp. It tells whether cinfo was
    // created and must be destroyed.
    volatile bool created = false;
    if (setjmp(session.escape)) {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        return {0, 0};
    }
    jpeg_create_decompress(&cinfo);
    created = true;
    cinfo.src = &source.pub;
    QSize size(0, 0);
    // A tables-only stream does not return JPEG_HEADER_OK, so it yields (0, 0).
    if (jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && cinfo.image_width > 0 && cinfo.image_height > 0)
        size = QSize(int(cinfo.image_width), int(cinfo.image_height));
    jpeg_destroy_decompress(&cinfo);
    return size;
}
