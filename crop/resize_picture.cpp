#include "crop/resize_picture.h"

#include "picture/picture_check.h"

QImage decodeStretched(const QString& path, QSize target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return {};
    // Within the decode budget shared by every worker, and shrunk by the decoder itself where
    // it can (JPEG), so a large photo never lands in memory whole; a picture smaller than the
    // target is decoded whole. Either way the rest is smooth resampling.
    QImage picture = decodePictureScaled(path, target);
    if (!picture.isNull() && picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}
