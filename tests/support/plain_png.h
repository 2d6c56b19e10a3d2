#pragma once
// A large PNG of one colour made a row at a time through libpng, so that a 16384 × 16384
// picture costs a row of memory and a few megabytes of file instead of a gigabyte-large image.
#include <QByteArray>
#include <QColor>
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

// The PNG's bytes: 8-bit grey when the colour is a grey, else 8-bit RGB; empty if libpng failed.
inline QByteArray plainPng(int width, int height, QRgb colour)
{
    const bool grey = qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour);
    const int channels = grey ? 1 : 3;
    QByteArray bytes;
    // Made before the jump point, so that a jump skips no destructor.
    std::vector<png_byte> row(static_cast<size_t>(width) * static_cast<size_t>(channels));
    for (size_t i = 0; i < row.size(); i += static_cast<size_t>(channels)) {
        row[i] = static_cast<png_byte>(qRed(colour));
        if (!grey) {
            row[i + 1] = static_cast<png_byte>(qGreen(colour));
            row[i + 2] = static_cast<png_byte>(qBlue(colour));
        }
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return {};
    }
    png_set_write_fn(png, &bytes, plain_png_detail::append, plain_png_detail::flush);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Runs of one byte (grey) or of one pixel: the quickest way to a small file.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, 3); // Z_RLE
    png_set_filter(png, 0, grey ? PNG_FILTER_NONE : PNG_FILTER_SUB);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
