#include "picture/exif_orientation.h"

#include "picture/exif_block.h"

#include <QTransform>

#include <algorithm>

namespace {

constexpr quint16 orientationTag = 0x0112;

// The orientation in the first directory of the TIFF structure `tiff`; 1 when there is none.
int tiffOrientation(QByteArrayView tiff)
{
    const TiffFields f(tiff);
    const qint64 value = f.value(f.firstDirectory(), orientationTag);
    return value >= 1 && value <= 8 ? int(value) : 1;
}

} // namespace

int exifOrientation(QByteArrayView head)
{
    if (head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8)
        return tiffOrientation(jpegExifBlock(head));
    return tiffOrientation(head);
}

int pictureOrientation(const PictureBytes& bytes)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), orientationHeadSize)), Qt::Uninitialized);
    head.resize(qsizetype(std::max<qint64>(bytes.readAt(0, head.data(), head.size()), 0)));
    return exifOrientation(head);
}

QImage uprightPicture(QImage picture, int orientation)
{
    // Quarter turns are exact pixel moves in QImage::transformed; no sampling takes place. The
    // stored picture goes as soon as the turned one is made.
    const auto turned = [&picture](int degrees) {
        QImage image = picture.transformed(QTransform().rotate(degrees));
        picture = QImage();
        return image;
    };
    switch (orientation) {
    case 2: // mirrored left to right
        return std::move(picture).mirrored(true, false);
    case 3: // upside down
        return std::move(picture).mirrored(true, true);
    case 4: // mirrored top to bottom
        return std::move(picture).mirrored(false, true);
    case 5: // rows stored as columns, top row on the left: mirrored about the main diagonal
        return turned(90).mirrored(true, false);
    case 6: // turned a quarter anticlockwise: a quarter clockwise sets it upright
        return turned(90);
    case 7: // mirrored about the other diagonal
        return turned(90).mirrored(false, true);
    case 8: // turned a quarter clockwise
        return turned(270);
    default:
        return picture;
    }
}

QSize uprightSize(QSize stored, int orientation)
{
    return uprightTurns(orientation) ? stored.transposed() : stored;
}
