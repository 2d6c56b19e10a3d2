#pragma once
// The JPEG check: libjpeg-turbo reads the whole file at 1/8 scale and judges it a picture,
// damaged (truncated, corrupt data) or no picture, faster than a full decode.
#include "verify/check/picture_check.h"

#include <QByteArray>

namespace files { class ReadFile; }

bool looksLikeJpeg(const QByteArray& head);
PictureVerdict checkJpeg(const QByteArray& bytes);
// For a file too large to read whole: read in chunks.
PictureVerdict checkJpeg(const files::ReadFile& file);
