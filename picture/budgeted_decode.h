#pragma once
// Qt's decode of one file within the decode budget (libtiff's first for a TIFF): for the
// formats without a full check of their own, and under the display decode (display_decode.h).
// The share is estimated from the header.
#include "picture/decode_outcome.h"
#include "picture/picture_bytes.h"
#include "picture/picture_format.h"

#include <QImage>
#include <QSize>

#include <memory>
#include <stop_token>

class BudgetShare;

struct BudgetedDecode {
    using Outcome = DecodeOutcome;
    Outcome outcome;
    QImage image;
    // The decode's share, when the caller asked to keep it: it also covers the bytes the
    // caller makes from the picture, and is given back when the caller lets it go.
    std::shared_ptr<BudgetShare> share = {};
};

// With a valid `box`, a picture larger than it is decoded at the box's size, shrunk by the
// decoder itself where it can (JPEG), so only what the box shows is decoded. A share asked
// `ahead` goes before the workers' shares waiting in line.
// With `keepShare`, the share also covers `extraBytes` and stays held by the result.
// With `upright`, the picture is turned as its Exif orientation says (exif_orientation.h) and
// `box` is the upright picture's; the share covers the turned copy.
BudgetedDecode decodeWithinBudget(const PictureBytes& bytes, PictureFormat format, QSize box, std::stop_token stop,
                                  bool ahead = false, qint64 extraBytes = 0, bool keepShare = false,
                                  bool upright = false);
