#pragma once
// A JPEG decoded by libjpeg-turbo at one of its reductions (1, 2, 4, 8) and, where only a part
// of the picture is wanted, only that part: whole rows above it are skipped and the columns
// beside it are never transformed. A face crop of a 24-megapixel photo then decodes a few
// hundred thousand pixels instead of 24 million. Pixels are as stored: libjpeg applies no
// orientation. Within the decode budget; reentrant.
#include "picture/picture_bytes.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <stop_token>

// The stored size from the header; empty when the header cannot be read.
QSize jpegStoredSize(const PictureBytes& bytes);

// The size libjpeg decodes at 1/`reduction`: each side divided, rounded up.
QSize jpegReducedSize(QSize stored, int reduction);

struct JpegPart {
    enum class Outcome {
        Decoded,
        NoPicture, // no JPEG, damaged beyond reading, or a colour space it cannot turn into RGB
        TooLarge,  // more than the decode budget or the decoder's limits
        Cancelled,
    };
    Outcome outcome;
    QImage image; // RGB32
    QRect at;     // where `image` lies in the reduced picture: `part` widened to whole blocks
    int blockColumn = 1; // the width of the decoder's block columns, to which a part's left edge moves
};

// `part` in the pixels of the picture at 1/`reduction` (an empty part: all of it); it is cut
// to the picture and widened on the left and right to the decoder's block columns.
JpegPart decodeJpegPart(const PictureBytes& bytes, int reduction, QRect part, std::stop_token stop);

// The part decodeJpegPart(bytes, reduction, part) makes, the same rectangle, cut from `whole`, a
// decode of all of the same picture at the same reduction, instead of decoding the file again.
// Its pixels are the whole decode's: those of a part decode may differ in its outermost columns,
// where libjpeg's upsampling lacks the neighbours beyond them.
JpegPart jpegPartOf(const JpegPart& whole, QRect part);
