#pragma once
// An icon's bitmap image read the way Qt's icon reader cannot.
#include <QByteArray>
#include <QImage>

// The first image of the icon or cursor in `bytes` when it is a bitmap, read by its own
// header: its colours by Qt's BMP reader, whatever header version (Qt's icon reader takes no
// old core header), and the pixels its AND mask marks made transparent. A null image when
// the first image is no bitmap that can be so read.
QImage readIconBitmap(const QByteArray& bytes);
