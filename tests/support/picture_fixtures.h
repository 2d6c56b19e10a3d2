#pragma once
// Problem files for the picture tests, made at test time: sound pictures of every format the
// program meets, and copies cut short, overwritten or forged, each named after its fault.
#include "picture/display_decode.h"
#include "picture/picture_check.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

struct PictureFixture {
    QString name;          // file name, after the fault it shows
    QByteArray bytes;
    PictureVerdict verdict; // what the verification must say
    QSize probed;          // what the probe measures; (0, 0) when it cannot
};

// A small picture with gradients and noise, like a photo.
QImage photoLikeImage(int width, int height, unsigned seed);

// Encodings made here, without Qt's writer where Qt has none (GIF) or where the test needs
// control over the JPEG's structure.
// A JPEG written by libjpeg: colour with luma sampled `sampling` times the chroma each way, or
// grey; a restart marker every `restartRows` rows of blocks when not 0.
struct JpegSettings {
    bool progressive = false;
    int quality = 90;
    bool arithmetic = false;
    bool grey = false;
    int sampling = 2;
    int restartRows = 0;
};
QByteArray encodeJpeg(const QImage& image, const JpegSettings& settings);
inline QByteArray encodeJpeg(const QImage& image, bool progressive, int quality = 90, bool arithmetic = false)
{
    return encodeJpeg(image, JpegSettings{.progressive = progressive, .quality = quality, .arithmetic = arithmetic});
}
QByteArray encodeGif(const QImage& image, int frames);
QByteArray encodeWithQt(const QImage& image, const char* format);
inline QByteArray pngWithQt(const QImage& image)
{
    return encodeWithQt(image, "PNG");
}
// A dark cyan picture of that size in a JPEG as Qt writes one.
QByteArray flatJpeg(int width, int height);

// A TIFF written by libtiff: samples `bits` wide (a ramp, or stripes for the fax codings) in
// strips of 8 rows or 16 × 16 tiles, interleaved or one plane a channel. Photometric and
// compression take libtiff's codes; four RGB samples carry alpha.
struct TiffLayout {
    int bits;
    int samples;
    int photometric;
    int compression;
    bool tiled = false;
    bool separate = false;
};
QByteArray encodeTiff(int width, int height, const TiffLayout& layout);

// One-colour pictures of any size, written a row at a time so that no picture is ever held:
// a PNG (1-bit grey unless told otherwise, interlaced when asked), a 4:2:0 JPEG at low
// quality, a 1-bit deflated TIFF in strips. 16384 x 16384 takes from a few tens of kilobytes
// (PNG) to a few megabytes (JPEG), and well under a second to write.
QByteArray oneColourPng(int width, int height, int bitDepth = 1, int colourType = 0, bool interlaced = false);
QByteArray oneColourJpeg(int width, int height);
QByteArray oneColourTiff(int width, int height);
// The same PNG with its header claiming another size (and its checksum mended).
QByteArray pngClaimingSize(const QByteArray& png, int width, int height);

// The whole table; the verdicts and sizes are the expected ones.
std::vector<PictureFixture> pictureFixtures();

// The file's picture as the display decode gives it, at most `box` large (when valid), its
// share asked `ahead` or in line; null when it gives none.
inline QImage displayedPicture(const QString& path, QSize box = QSize(), bool ahead = true)
{
    DisplayRequest request;
    request.box = box;
    request.ahead = ahead;
    return decodeFileForDisplay(path, request, windowClosingToken()).image;
}
