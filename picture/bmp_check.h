#pragma once
// The BMP check: the pixel data that the header promises is present. Qt's BMP reader fills
// the missing rows of a cut file and calls it a picture.
#include "picture/picture_check.h"

#include <QByteArray>

bool looksLikeBmp(const QByteArray& head);
// Damaged when the file is shorter than its header says; NoPicture when the header claims
// more than the decoder may allocate; Picture when the header's promise holds or cannot be
// judged (the decoder then has the last word).
PictureVerdict checkBmp(const QByteArray& head, qint64 fileSize);
