#pragma once
// One picture of the batch, read through the file layer, decoded and stretched to the
// target size with smooth resampling (the aspect ratio is not kept). Reentrant: workers
// call it in parallel.
#include <QImage>
#include <QSize>
#include <QString>

// A null image when the file is no picture, its header claims more than the decoder's
// limit, or the target has no pixels.
QImage decodeStretched(const QString& path, QSize target);
