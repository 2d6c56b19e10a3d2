#pragma once
// The first scan of a progressive JPEG at 1/8 of its size: the DC values that the first of its
// scans brings for every block, a picture of the whole photo long before the other scans are
// read. libjpeg's buffered-image mode shows it without waiting for the rest; Qt's reader waits
// for every scan.
#include "picture/cancel_hook.h"

#include <QByteArrayView>
#include <QImage>

// True when the frame header before the first scan is a progressive one.
bool progressiveJpeg(QByteArrayView bytes);

// The picture of the first scan at 1/8 (each side rounded up), as stored (not yet upright),
// with libjpeg's memory capped at `memoryCap` (which must cover every block's coefficients:
// the buffered mode keeps them all). Null for a file that is not progressive, a colour space
// other than grey, RGB and YCbCr, an error, or once `cancelled` says so.
QImage jpegFirstScan(QByteArrayView bytes, qint64 memoryCap, CancelHook cancelled);
