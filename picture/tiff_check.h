#pragma once
// The TIFF check: the strips or tiles of the first picture lie within the file. Qt's reader
// refuses a cut TIFF just as it refuses kinds it does not support (12-bit samples, 16-bit
// CMYK, some tiled layouts); only the file's own layout tells damage from those.
#include "picture/picture_bytes.h"

// True when the first directory can be read and points past the end of the file.
bool tiffDataBeyondEnd(const PictureBytes& bytes);
