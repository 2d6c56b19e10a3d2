#pragma once
// The WebP check: libwebp's own decoder reads every frame and says what it found. Qt's WebP
// reader draws something of a broken bitstream and reads only the first frame of an animation.
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

#include <stop_token>

// Picture when libwebp decodes the still picture, or every frame of an animation, without
// complaint; Damaged when it reports the data corrupt or cut short; NoPicture when the header
// cannot be read, or once `stop` is requested; TooLargeToJudge when the decode needs more than
// the whole decode budget.
PictureVerdict checkWebp(const PictureBytes& bytes, std::stop_token stop);
