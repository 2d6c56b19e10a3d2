#pragma once
// The one decode of a picture for showing it, taken by the stage, the row picture, the face
// crop and the batch: upright as its Exif orientation says, within the shared decode budget,
// ended early once `stop` is requested. A picture is asked for whole, at a box's size (only
// what the box shows is decoded), at one of the JPEG decoder's reductions, or under a cap on
// the budget it may keep: where the whole does not fit the cap it is reduced (a JPEG at the
// largest of the decoder's scales that fits, a PNG shrunk as its rows are read). A share may
// wait for room in the budget: never on the GUI thread.
#include "picture/picture_bytes.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>
#include <stop_token>

class BudgetShare;

struct DisplayRequest {
    // Valid: a picture larger than this box (the upright picture's) is decoded at its size.
    QSize box;
    // 2, 4 or 8: a JPEG at that fraction of each side, a quick first picture; a picture in any
    // other format is not decoded then.
    int reduction = 1;
    // Above 0: the most of the budget the picture may keep, reduced where the whole does not
    // fit; the box and the reduction are not looked at then.
    qint64 cap = 0;
    // The share goes before the workers' shares waiting in line: the picture the user looks at.
    bool ahead = true;
    // The share stays held by the result and also covers `extraBytes` that the caller makes
    // from the picture, so that a worker's whole item waits for room as one.
    bool keepShare = false;
    qint64 extraBytes = 0;
    // The kept share also has room for the picture's halvings (a third of it more): for a whole
    // picture, and under a cap only where they fit it.
    bool levelRoom = false;
};

struct DisplayPicture {
    enum class Outcome {
        Decoded,
        NoPicture, // no decoder reads it, or its data is broken
        TooLarge,  // never fits the decode budget (or the cap), nor the decoder's limits
        Cancelled,
    };
    Outcome outcome = Outcome::NoPicture;
    QImage image;            // upright
    // The whole upright picture's size, which `image` may be reduced from; for a box request,
    // the image's own (its header is not read twice for a size nobody shows).
    QSize size;
    bool levelRoom = false;  // the share has room for the image's halvings
    std::shared_ptr<BudgetShare> share; // when kept

    bool decoded() const { return outcome == Outcome::Decoded; }
};

DisplayPicture decodeForDisplay(const PictureBytes& bytes, const DisplayRequest& request, std::stop_token stop);

// The same for a file, streamed from it; a file that cannot be opened is no picture.
DisplayPicture decodeFileForDisplay(const QString& path, const DisplayRequest& request, std::stop_token stop);

// The thumbnail a camera stores in a JPEG's Exif block as a quick first picture, upright, with
// the photo's size: a few kilobytes near the file's start, needing only its first bytes and
// header, outside the budget. NoPicture when there is none.
DisplayPicture exifThumbnailForDisplay(const PictureBytes& bytes, std::stop_token stop);

// A progressive JPEG's first scan at 1/8 of its size as a quick first picture, upright, long
// before its last scan is read, its share kept. NoPicture for other files (and for one streamed
// from its file rather than read whole), TooLarge for one whose scan needs more than `cap`.
DisplayPicture firstScanForDisplay(const PictureBytes& bytes, qint64 cap, std::stop_token stop);
