#pragma once
// A JPEG's width and height from its header, read with libjpeg, which says nothing on stderr
// about the odd bytes it meets on the way (Qt's reader reports every one as a warning).
#include <QIODevice>
#include <QSize>

// From the device's current position; (0, 0) when no frame header can be read.
QSize jpegHeaderSize(QIODevice* device);
