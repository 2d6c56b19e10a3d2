#pragma once
// Measures pictures: the one place where the program learns a picture's width and height.
#include <QByteArray>
#include <QSize>

// Width and height in pixels of the picture held in `bytes`, 0 on any failure. When the
// bytes up to the first zero byte spell the name of an existing file, that file is measured.
int probeImageWidth(const QByteArray& bytes);
int probeImageHeight(const QByteArray& bytes);
// Both figures from one reading; (0, 0) on failure.
QSize probeImageSize(const QByteArray& bytes);

// Decoder settings made once at start-up (the allocation limit).
void configureImageDecoding();
