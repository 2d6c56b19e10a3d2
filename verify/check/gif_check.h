#pragma once
// The GIF check: every frame's data complete and decodable up to the trailer. Qt's own GIF
// reader fills a cut frame with grey and calls it a picture.
#include "verify/check/picture_bytes.h"
#include "verify/check/picture_check.h"

bool looksLikeGif(const QByteArray& head);
PictureVerdict checkGif(const PictureBytes& bytes);
