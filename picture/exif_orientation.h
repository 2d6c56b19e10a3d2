#pragma once
// The orientation a camera writes into a picture (EXIF tag 274): how the stored pixels are to
// be turned and mirrored to show upright. Phones store a portrait photo lying on its side with
// orientation 6; Qt's reader applies it only when asked and libjpeg never does. Sizes measured
// from the file stay as stored; only the pixels turn.
#include <QByteArrayView>
#include <QImage>
#include <QSize>

#include "picture/picture_bytes.h"

// How many of a file's first bytes `exifOrientation` needs: the Exif block of a JPEG sits in its
// first APP1 segments, each at most 64 KiB.
constexpr qsizetype orientationHeadSize = 128 * 1024;

// The orientation, 1 to 8, from a file's first bytes: from a JPEG's APP1 "Exif" segment, or from
// a TIFF's first directory when it lies within `head`; either byte order. 1 (as stored) when
// there is none, it cannot be read from `head`, or its value is not 1 to 8.
int exifOrientation(QByteArrayView head);

// The orientation of a picture file from its first orientationHeadSize bytes.
int pictureOrientation(const PictureBytes& bytes);

// `picture` turned and mirrored as `orientation` says, so that it shows upright; orientations
// 5 to 8 swap width and height. 1, and any value that is no orientation, leave it as it is.
// Mirrors (2 to 4) are made in place in a picture handed over; turns (5 to 8) make a second one.
QImage uprightPicture(QImage picture, int orientation);

// True when upright takes a second picture of the same size: the turning orientations.
inline bool uprightTurns(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

// The size of a picture of `stored` size once upright.
QSize uprightSize(QSize stored, int orientation);
