#pragma once
// BMP file images as the crop page writes them: the stage's 32-bit snapshot (B, G, R, 0 per
// pixel) and the work canvas's 24-bit picture (rows padded to 4 bytes). Both are bottom-up,
// uncompressed, behind a 14-byte file header and a 40-byte information header.
#include <QByteArray>
#include <QImage>

// Bytes of one stored row of `width` pixels at 24 or 32 bits, padded to a multiple of 4;
// -1 when width is not positive or the row cannot be written.
qint64 bmpRowStride(qint64 width, int bitsPerPixel);

// Size of the whole file image (54 + stride × height); -1 when width or height is not
// positive, either exceeds the header's signed 32-bit fields, or the size does not fit the
// header's unsigned 32-bit size field.
qint64 bmpFileSize(qint64 width, qint64 height, int bitsPerPixel);

// One stored row: the pixels of an RGB32 line as blue, green, red (and a zero byte at 32
// bits), padded with zeros to bmpRowStride bytes, into `row`.
void bmpRow(const QRgb* line, int width, int bitsPerPixel, char* row);

// The 54 header bytes; empty when bmpFileSize refuses the sizes.
QByteArray bmpHeader(qint64 width, qint64 height, int bitsPerPixel);

// The image as a 32-bit BMP file image: rows from the bottom up, blue, green, red and a
// zero byte per pixel. Empty for a null image or one that cannot be written.
QByteArray bmp32Bytes(const QImage& image);

// The image as a 24-bit BMP file image: rows from the bottom up, blue, green, red per
// pixel, each row padded with zero bytes to a multiple of 4. Empty as above.
QByteArray bmp24Bytes(const QImage& image);
