#pragma once
// A bitmap without its 14-byte file header, as Windows' clipboard writes one: the file begins
// with the bitmap's information header (version 3, 4 or 5). It is the BMP it would be with a
// file header, and is read so.
#include <QByteArray>

// True when the first bytes are such an information header whose fields hold up (one plane,
// a bit depth and compression that bitmaps have, a width and height).
bool looksLikeDib(const QByteArray& head);

// The 14-byte file header that makes the bitmap, `size` bytes long, a BMP file: its pixels
// begin after the information header, the colour masks and the colour table.
QByteArray bmpFileHeaderForDib(const QByteArray& head, qint64 size);
