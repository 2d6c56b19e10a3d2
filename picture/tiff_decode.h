#pragma once
// TIFF read through libtiff itself, the library under Qt's TIFF reader, which declines 12- and
// 32-bit grey, 16-bit CMYK and some tiled layouts that libtiff reads. libtiff's messages are
// caught per file: none reaches standard error, and a warning or error while the directories
// or the pixels are read shows that the file is broken (a tag that cannot be read, bad fax
// code words, a fax line of the wrong length, a strip that cannot be decoded).
#include "picture/budgeted_decode.h"

#include <optional>

// The first picture of a TIFF within the decode budget, shrunk to a valid `box` when larger.
// Refused when libtiff cannot open the file (Qt's reader, on the same library, cannot either);
// Broken when libtiff reported trouble with its directories or its pixels; nothing for a kind that
// libtiff opens but does not convert (floating-point samples), which Qt's reader may read.
// With `keepShare`, the share also covers `extraBytes` and stays held by the result. With
// `upright`, the picture is turned as its orientation tag says before it is shrunk to `box`.
std::optional<BudgetedDecode> decodeTiffWithinBudget(const PictureBytes& bytes, QSize box, std::stop_token stop,
                                                     bool ahead, qint64 extraBytes = 0, bool keepShare = false,
                                                     bool upright = false);
