#pragma once
// The verdict of a TIFF too large to decode whole: libtiff decodes its rows (or its tiles, or
// strips that cannot be read by rows), one at a time into one buffer, keeping none, so broken
// data shows (bad code words, a strip that cannot be decompressed) within a piece's memory and
// a share of the decode budget for it.
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

#include <stop_token>

// Picture when every row, strip or tile of the first picture decodes; Damaged when libtiff reports
// one broken, or trouble with a directory; NoPicture when libtiff cannot read the directory, or
// once `stop` is requested; TooLargeToJudge when one piece needs more than the whole budget, or its compression is one
// this libtiff cannot decode (nothing then says the data is broken).
PictureVerdict checkTiffStreamed(const PictureBytes& bytes, std::stop_token stop);
