#pragma once
// The GIF check: every frame's data complete and well-formed up to the trailer. Qt's own GIF
// reader fills a cut frame with grey and calls it a picture. Frames are walked, not painted:
// the LZW codes are followed and their pixels counted, so a GIF of hundreds of large frames
// costs little more than reading its bytes.
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

#include <stop_token>

bool looksLikeGif(const QByteArray& head);

// Picture when every frame holds all its pixels, Damaged when one is cut short or its codes
// are wrong, NoPicture when there is no frame (or `stop` was requested). A frame whose codes
// hold a row or more beyond its pixels and then end properly is sound, and so is a file that
// ends after its last complete frame, lacking only the trailer: nothing is missing.
PictureVerdict checkGif(const PictureBytes& bytes, std::stop_token stop);
