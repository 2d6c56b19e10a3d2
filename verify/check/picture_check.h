#pragma once
// The verification's judgment of one file: is it a picture, and how large is it. Reentrant:
// every worker calls it with a ReadBuffer of its own.
#include "verify/check/read_buffer.h"

#include <QImage>
#include <QString>

enum class PictureVerdict { Picture, Damaged, NoPicture };

// width and height are the probe's figures for the file's bytes, (0, 0) when it cannot measure.
struct PictureFacts {
    PictureVerdict verdict;
    int width;
    int height;
};

// Reads the file once (into `buffer`, or streamed when larger than its cap) and judges it.
// A FIFO, a folder, a missing or unreadable file is NoPicture with (0, 0), at once.
PictureFacts examinePictureFile(const QString& path, ReadBuffer& buffer);

// The probe's width and height for a file, read from its first bytes and header only;
// (0, 0) when it cannot measure.
QSize probePictureFile(const QString& path);

// Full decode for showing a file on screen; a null image when it is no picture.
QImage decodePictureForDisplay(const QString& path);
