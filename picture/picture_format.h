#pragma once
// What a file's first bytes say it is, before the rest of it is read: the formats that have
// checks of their own by their signatures, any other format that one of Qt's decoders claims,
// or none, and then the file is no picture and the rest of it is never read.
#include <QByteArray>
#include <QIODevice>

// Dib: a BMP without its file header (dib_header.h).
enum class PictureFormat { None, Jpeg, Png, Gif, Bmp, Dib, Tiff, Webp, Ico, Other };

// `head` holds the first bytes; `device` (at its start, left there) is asked only when no
// signature matches, since some of Qt's readers look past the first few kilobytes.
PictureFormat sniffPictureFormat(const QByteArray& head, QIODevice* device);
