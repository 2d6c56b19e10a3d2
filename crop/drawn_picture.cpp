#include "crop/drawn_picture.h"

#include "crop/stage_geometry.h"

#include <QPainter>
#include <QTransform>

namespace {

QImage scaledTo(const QImage& image, QSize size)
{
    if (image.size() == size)
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Quarter turns: QTransform::rotate gives exact 0/1 matrices for them and QImage then
// re-arranges the pixels without resampling.
QImage quarterTurned(const QImage& image, int angle)
{
    if (angle == 0)
        return image;
    return image.transformed(QTransform().rotate(angle));
}

// Any other angle: the picture turned about its centre into its rounded bounding box.
QImage freelyTurned(const QImage& image, int angle, QSize box)
{
    QImage turned(box, QImage::Format_ARGB32_Premultiplied);
    if (turned.isNull())
        return {};
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(box.width() / 2.0, box.height() / 2.0);
    p.rotate(angle);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    return turned;
}

} // namespace

QImage paintablePicture(const QImage& picture)
{
    if (picture.isNull())
        return {};
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

QImage drawnPicture(const QImage& picture, int angle, bool rotateWithAngle, int zoomX, int zoomY)
{
    if (picture.isNull())
        return {};
    const QSize size = stage_geometry::renderedSize(picture.size(), angle, rotateWithAngle, zoomX, zoomY);
    if (size.isEmpty() || qint64(size.width()) * size.height() * 4 > drawnPictureByteLimit)
        return {};
    const QImage source = paintablePicture(picture);
    const int a = rotateWithAngle ? stage_geometry::reduceAngle(angle) : 0;
    QImage drawn;
    if (a % 90 == 0) {
        // Turning and scaling commute for quarter turns; turn whichever image is smaller.
        const bool swaps = a == 90 || a == 270;
        const QSize unturned = swaps ? size.transposed() : size;
        if (qint64(unturned.width()) * unturned.height() < qint64(source.width()) * source.height())
            drawn = quarterTurned(scaledTo(source, unturned), a);
        else
            drawn = scaledTo(quarterTurned(source, a), size);
    } else {
        const QSize box = stage_geometry::turnedSize(source.size(), a, true);
        drawn = scaledTo(freelyTurned(source, a, box), size);
    }
    return paintablePicture(drawn);
}
