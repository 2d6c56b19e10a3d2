/*
 * Implements the source manager and error manager declared with it. libjpeg pulls bytes through
 * fillInput, which reads the next chunk at `offset` by the callback and advances the offset, and
 * jumps ahead through skipInput; errors leave the run by longjmp to the escape's jump buffer.
 * useJpegChunkSource must follow jpeg_create_decompress, which clears `cinfo.src`.
 */
#include "picture/jpeg_source.h"

#include <algorithm>

#include <jerror.h>

namespace {

void noOutput(j_common_ptr) {}

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<JpegChunkSource*>(cinfo->src);
    qint64 got = src->read(src->from, src->offset, reinterpret_cast<char*>(src->chunk), src->chunkSize);
    // At the end, a two-byte end marker of the source's own is handed over so libjpeg ends the
    // scan rather than failing, and `atEnd` records that the marker is not the file's.
    if (got <= 0) {
        if (src->warnAtEnd)
            WARNMS(cinfo, JWRN_JPEG_EOF);
        src->atEnd = true;
        src->chunk[0] = 0xFF;
        src->chunk[1] = JPEG_EOI;
        got = 2;
    } else {
        src->offset += got;
    }
    src->pub.next_input_byte = src->chunk;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<JpegChunkSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    // A skip past the buffered bytes moves the offset over the rest. For example, with 10 bytes
    // buffered and a skip of 30, the offset grows by 20 and the next fill reads from there.
    src->offset += qint64(count) - qint64(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
}

} // namespace

void useJpegEscape(jpeg_decompress_struct& cinfo, JpegEscape& escape, void (*message)(j_common_ptr, int))
{
    cinfo.err = jpeg_std_error(&escape.err);
    escape.err.error_exit = leaveJpegRun;
    escape.err.emit_message = message;
    escape.err.output_message = noOutput;
}

void leaveJpegRun(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<JpegEscape*>(cinfo->err)->to, 1);
}

void useJpegChunkSource(jpeg_decompress_struct& cinfo, JpegChunkSource& source, JpegChunkSource::Read read,
                        const void* from, qint64 chunkSize, bool warnAtEnd)
{
    source.pub.init_source = initSource;
    source.pub.fill_input_buffer = fillInput;
    source.pub.skip_input_data = skipInput;
    source.pub.resync_to_restart = jpeg_resync_to_restart;
    source.pub.term_source = termSource;
    source.pub.bytes_in_buffer = 0;
    source.pub.next_input_byte = nullptr;
    source.read = read;
    source.from = from;
    // Kept between 2 and the buffer's size, so a read never runs past `chunk`.
    source.chunkSize = std::clamp<qint64>(chunkSize, 2, qint64(sizeof source.chunk));
    source.warnAtEnd = warnAtEnd;
    source.offset = 0;
    source.atEnd = false;
    cinfo.src = &source.pub;
}
