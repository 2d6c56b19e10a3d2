#pragma once
// Decoding a picture handed over as bytes, within a memory bound: by content, through a
// buffer over the bytes (never a file name), refused from its header when too large.
#include <QByteArray>
#include <QImage>

// The pictures the stage shows may take this many bytes decoded at most.
constexpr qint64 pictureDecodeByteLimit = qint64(1024) << 20;

// The first picture in `bytes`, or a null image: bytes that are no picture Qt's readers (or
// libtiff, for a TIFF) take, or whose header claims more than `byteLimit` bytes at 4 bytes a
// pixel (checked before anything is allocated, whatever limit Qt's readers were given).
QImage decodePictureBytes(const QByteArray& bytes, qint64 byteLimit = pictureDecodeByteLimit);
