#pragma once
// The GIF check: every frame's data complete and well-formed up to the trailer. Qt's own GIF
// reader fills a cut frame with grey and calls it a picture. Frames are walked, not painted:
// the LZW codes are followed and their pixels counted, so a GIF of hundreds of large frames
// costs little more than reading its bytes.
#include "picture/cancel_hook.h"
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

bool looksLikeGif(const QByteArray& head);

// Picture when every frame holds exactly its pixels, Damaged when one is cut short or its
// codes are wrong, NoPicture when there is no frame (or `cancelled` said so). A file that
// ends after its last complete frame, lacking only the trailer, is sound: nothing is missing.
PictureVerdict checkGif(const PictureBytes& bytes, CancelHook cancelled);
