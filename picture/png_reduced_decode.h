#pragma once
// A PNG too large to hold whole, read a row at a time through libpng and shrunk as it is read:
// each pixel of the result is the mean of the `reduction` × `reduction` pixels it stands for,
// so only the result and a few rows are ever in memory.
#include "picture/picture_bytes.h"

#include <QImage>

#include <stop_token>

// True for a PNG whose rows come one after the other (not interlaced): only those can be
// shrunk as they are read.
bool pngReadableInRows(const PictureBytes& bytes);

// The PNG at 1/`reduction` (1..256) of each side (rounded up), RGB32, or premultiplied ARGB32 when it
// has transparency. Null for bytes that are no PNG or are broken, an interlaced one, and once
// `stop` is requested.
QImage decodePngReduced(const PictureBytes& bytes, int reduction, std::stop_token stop);
