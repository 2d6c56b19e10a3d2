#pragma once
// One picture of the batch, read through the file layer, decoded within the decode budget
// and stretched to the target size with smooth resampling (the aspect ratio is not kept).
// Reentrant: workers call it in parallel.
#include <QImage>
#include <QSize>
#include <QString>

// A null image when the file is no picture, it needs more than the decoder's limit or the
// whole budget, the window is closing, or the target has no pixels.
QImage decodeStretched(const QString& path, QSize target);
