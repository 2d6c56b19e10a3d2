#pragma once
// The JPEG check: libjpeg-turbo reads the whole file at 1/8 scale and judges it a picture,
// damaged (truncated, corrupt data) or no picture, faster than a full decode.
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

#include <QByteArray>
#include <QSize>

#include <stop_token>

bool looksLikeJpeg(const QByteArray& head);

// Decodes within its share of the decode budget, a few rows at a time; a file in several
// scans whose coefficients alone need more than the whole budget is too large to judge. Once
// `stop` is requested it stops, and its verdict means nothing.
PictureVerdict checkJpeg(const PictureBytes& bytes, std::stop_token stop);

// The memory Qt's reader takes to decode the JPEG scaled to fit `box` (whole when `box` is
// empty): the picture it returns, and the coefficients of every block for a file in several
// scans, which no scaling spares. -1 when the header cannot be read, or when the file is far
// too short for the picture it claims (it would only be painted grey).
qint64 jpegDisplayNeed(const PictureBytes& bytes, QSize box);
