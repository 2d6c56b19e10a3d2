#pragma once
// The sprite's rendered image: its picture turned clockwise and scaled per mille, made once
// per change of picture, angle or zoom and then only copied by painting and snapshots.
#include <QImage>

// Drawn images larger than this many bytes are not made (the sprite then draws nothing),
// so a huge picture at the largest zoom cannot exhaust memory.
constexpr qint64 drawnPictureByteLimit = qint64(1024) << 20;

// The picture in the 32-bit format that painting copies without conversion: RGB32, or
// premultiplied ARGB32 when it has an alpha channel. A null image stays null.
QImage paintablePicture(const QImage& picture);

// `picture` turned by `angle` degrees (when `rotateWithAngle` is on), then scaled to the
// size stage_geometry::renderedSize gives. Quarter turns are exact pixel re-arrangements;
// scaling is smooth. A null image when the rendered size is empty, the picture is null or
// the result would exceed drawnPictureByteLimit.
QImage drawnPicture(const QImage& picture, int angle, bool rotateWithAngle, int zoomX, int zoomY);
