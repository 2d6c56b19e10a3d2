#pragma once
// A large PNG of one grey made a row at a time through libpng, so that a 16384 × 16384 picture
// costs a row of memory and a few megabytes of file instead of a gigabyte-large image.
#include <QByteArray>
#include <png.h>

#include <vector>

namespace plain_png_detail {
inline void append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}
inline void flush(png_structp)
{
}
} // namespace plain_png_detail

// The PNG's bytes; empty if libpng failed.
inline QByteArray plainGreyPng(int width, int height, int grey)
{
    QByteArray bytes;
    const std::vector<png_byte> row(static_cast<size_t>(width), static_cast<png_byte>(grey)); // before the jump point: nothing to skip
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &bytes, plain_png_detail::append, plain_png_detail::flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Runs of one byte: the quickest way to a small file.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, 3); // Z_RLE
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, const_cast<png_bytep>(row.data()));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
