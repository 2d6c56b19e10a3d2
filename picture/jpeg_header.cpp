#include "picture/jpeg_header.h"

#include "picture/jpeg_source.h"

#include <memory>

namespace {

void keepQuiet(j_common_ptr, int) {}

// The device read on from where it stood, as libjpeg asks: a skip past the chunk in hand
// skips on the device.
struct DeviceReader {
    QIODevice* device;
    mutable qint64 consumed; // moves as the device is read
};

qint64 readDevice(const void* from, qint64 offset, char* data, qint64 count)
{
    const auto* reader = static_cast<const DeviceReader*>(from);
    if (offset > reader->consumed)
        reader->device->skip(offset - reader->consumed);
    reader->consumed = offset;
    const qint64 got = reader->device->read(data, count);
    if (got > 0)
        reader->consumed += got;
    return got;
}

struct Session {
    JpegEscape escape; // first: libjpeg hands the error manager back as this
    jpeg_decompress_struct cinfo;
    JpegChunkSource source;
    DeviceReader reader;
    bool created;
};

// Holds no C++ object of its own, so libjpeg's longjmp skips no destructor.
QSize readSize(Session& s)
{
    if (setjmp(s.escape.to))
        return {0, 0};
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    // A header is near the start: small chunks read little more than it.
    useJpegChunkSource(s.cinfo, s.source, readDevice, &s.reader, 4096, false);
    if (jpeg_read_header(&s.cinfo, TRUE) == JPEG_HEADER_OK && s.cinfo.image_width > 0 && s.cinfo.image_height > 0)
        return QSize(int(s.cinfo.image_width), int(s.cinfo.image_height));
    return {0, 0};
}

} // namespace

QSize jpegHeaderSize(QIODevice* device)
{
    auto session = std::make_unique<Session>();
    useJpegEscape(session->cinfo, session->escape, keepQuiet);
    session->reader = {device, 0};
    session->created = false;
    const QSize size = readSize(*session);
    if (session->created)
        jpeg_destroy_decompress(&session->cinfo);
    return size;
}
