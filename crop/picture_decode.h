#pragma once
// The stage's picture, decoded on a worker by the display decode (picture/display_decode.h)
// and kept in levels under a share of the decode budget for as long as it is shown: first
// pictures at a reduced scale that come cheaply, then the whole one. The stage keeps at most
// half of the budget, so the workers always have the other half: a picture too large for that
// is shown reduced, or, in a format that cannot be read so, not at all. Never on the GUI
// thread: a share may wait for room.
#include "crop/drawn_picture.h"
#include "picture/picture_bytes.h"

#include <stop_token>

// Picture files up to this size are read whole before decoding; larger ones are streamed.
constexpr qint64 stagePictureReadCap = qint64(64) << 20;

// The most of the decode budget that the stage's picture may keep.
qint64 stageShareCap();

// The largest of the JPEG decoder's reductions (1, 2, 4, 8) whose picture still has the pixels
// shown at `zoom` per mille.
int reductionFor(int zoom);

// Every picture is upright as its Exif orientation says, and placed by its upright size.

// The thumbnail of a JPEG's Exif block as a first picture, stretched over the photo's place
// until the photo comes: a few kilobytes near the file's start, read in a fraction of a
// millisecond. A null picture when there is none. Needs only the file's first bytes and header.
StagePicture decodeThumbnailPicture(const PictureBytes& bytes, std::stop_token stop);

// A progressive JPEG's first scan at 1/8 of its size as a first picture, long before its last
// scan is read; a null picture for other files (and for one streamed from its file rather than
// read whole), or one whose coefficients do not fit the stage's part of the budget.
StagePicture decodeFirstScanPicture(const PictureBytes& bytes, std::stop_token stop);

// A JPEG decoded at 1/`reduction` (2, 4 or 8) of its size, as one level; a null picture for
// other formats, for a reduction of 1, and for bytes that do not decode.
StagePicture decodeFirstPicture(const PictureBytes& bytes, int reduction, std::stop_token stop);

// The picture with its levels, marked whole: with all its pixels where they fit the stage's
// part of the budget, else reduced (StagePicture::reduced). A null picture for bytes that are
// no picture Qt's readers take or a header claiming more than the data can hold, and one
// marked too large for a picture that cannot be held even reduced.
StagePicture decodeWholePicture(const PictureBytes& bytes, std::stop_token stop);
