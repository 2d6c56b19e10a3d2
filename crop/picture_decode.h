#pragma once
// The stage's picture decoded on a worker, within the shared decode budget (its share asked
// ahead of the batch's, since the user is looking at it): a first picture at a reduced scale
// that the JPEG decoder makes cheaply, then the whole one, or, for a JPEG too large for the
// budget, the largest of the decoder's scales the budget allows. Never on the GUI thread: a
// share may wait for room.
#include "crop/drawn_picture.h"
#include "picture/cancel_hook.h"
#include "picture/picture_bytes.h"

// Picture files up to this size are read whole before decoding; larger ones are streamed.
constexpr qint64 stagePictureReadCap = qint64(64) << 20;

// The largest of the JPEG decoder's reductions (1, 2, 4, 8) whose picture still has the pixels
// shown at `zoom` per mille.
int reductionFor(int zoom);

// A JPEG decoded at 1/`reduction` (2, 4 or 8) of its size, as one level; a null picture for
// other formats, for a reduction of 1, and for bytes that do not decode.
StagePicture decodeFirstPicture(const PictureBytes& bytes, int reduction, CancelHook cancelled);

// The whole picture with its levels, marked whole. A null picture for bytes that are no picture
// Qt's readers take, a header claiming more than the data can hold, or a picture too large even
// at the smallest scale.
StagePicture decodeWholePicture(const PictureBytes& bytes, CancelHook cancelled);
