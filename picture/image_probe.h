#pragma once
// Measures pictures: the one place where the program learns a picture's width and height.
#include <QByteArray>
#include <QIODevice>
#include <QSize>
#include <QString>

// Width and height in pixels of the picture held in `bytes`, 0 on any failure. When the
// bytes up to the first zero byte spell the name of an existing file, that file is measured.
int probeImageWidth(const QByteArray& bytes);
int probeImageHeight(const QByteArray& bytes);
// Both figures from one reading; (0, 0) on failure.
QSize probeImageSize(const QByteArray& bytes);
// The existing file or folder that the bytes up to the first zero byte name, the case in
// which the probe measures that file instead; empty when they name none.
QString probeNamedPath(const QByteArray& bytes);
// The picture on `device` (read from its start, left there), without the file-name case:
// (0, 0) when it cannot be measured.
QSize measurePicture(QIODevice* device);

// Decoder settings made once at start-up (the allocation limit).
void configureImageDecoding();
