#include "picture/png_reader.h"

#include <png.h>

namespace {

// libpng keeps an ancillary chunk (a colour profile, text) whole while it reads it, in a
// buffer it keeps; larger ones are passed over with a warning, which says nothing about the
// pixels.
constexpr png_alloc_size_t chunkCap = 1u << 20;
// zlib's window and state, libpng's structures.
constexpr qint64 workingBytes = qint64(1) << 20;

void readFromDevice(png_structp png, png_bytep out, size_t length)
{
    QIODevice* device = static_cast<PngReader*>(png_get_io_ptr(png))->device();
    size_t done = 0;
    while (done < length) {
        const qint64 got = device->read(reinterpret_cast<char*>(out) + done, qint64(length - done));
        if (got <= 0)
            png_error(png, "the file ends early");
        done += size_t(got);
    }
}

[[noreturn]] void leave(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void noteWarning(png_structp png, png_const_charp)
{
    static_cast<PngReader*>(png_get_error_ptr(png))->noteWarning();
}

// Rows read between two looks at the stop hook.
constexpr png_uint_32 stopPoll = 64;

} // namespace

PngReader::PngReader(QIODevice* device)
    : device_(device)
{
    png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, leave, ::noteWarning);
    if (!png_)
        return;
    info_ = png_create_info_struct(png_);
    png_set_read_fn(png_, this, readFromDevice);
    // The format allows 2^31 - 1 pixels each way; libpng stops at a million by default. What
    // the rows take is counted by the caller (rowReadingBytes), not capped here.
    png_set_user_limits(png_, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_chunk_malloc_max(png_, chunkCap);
}

PngReader::~PngReader()
{
    if (png_)
        png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
}

// The setjmp functions hold no C++ objects of their own, so libpng's longjmp skips no
// destructor.
bool PngReader::readHeader()
{
    if (!png_ || !info_)
        return false;
    if (setjmp(png_jmpbuf(png_)))
        return false;
    png_read_info(png_, info_);
    return true;
}

QSize PngReader::size() const
{
    if (!png_ || !info_)
        return {0, 0};
    const png_uint_32 width = png_get_image_width(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    if (width == 0 || height == 0)
        return {0, 0};
    return {int(width), int(height)};
}

qint64 PngReader::rowReadingBytes() const
{
    const qint64 row = qint64(png_get_rowbytes(png_, info_)) + 64;
    return 2 * row + qint64(chunkCap) + workingBytes;
}

PngReader::Rows PngReader::readRows(std::stop_token stop)
{
    if (setjmp(png_jmpbuf(png_)))
        return stop.stop_requested() ? Rows::Stopped : Rows::Broken;
    inData_ = true;
    const int passes = png_set_interlace_handling(png_);
    png_read_update_info(png_, info_);
    const png_uint_32 height = png_get_image_height(png_, info_);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 y = 0; y < height; ++y) {
            if (y % stopPoll == 0 && stop.stop_requested())
                return Rows::Stopped;
            // Neither row is wanted: libpng decodes into its own row and drops it.
            png_read_row(png_, nullptr, nullptr);
        }
    }
    // The last row finished the image data: the rest of the compressed stream, its checksum
    // and the chunk's CRC.
    return dataWarning_ ? Rows::Broken : Rows::Complete;
}

QSize pngHeaderSize(QIODevice* device)
{
    PngReader png(device);
    png.readHeader();
    return png.size();
}
