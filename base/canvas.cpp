/*
 * Keeps a drawing in its own premultiplied image, made white on first draw or clear, and paints
 * that image as it is; a resize, by setDrawingSize or by the layout, carries the old drawing into
 * a new white surface at its top-left.
 */
#include "base/canvas.h"

#include <QPainter>

Canvas::Canvas(QWidget* parent) : QWidget(parent) {}

void Canvas::drawPicture(const QImage& picture, int x, int y, int width, int height)
{
    if (surface.isNull()) {
        surface = QImage(size(), QImage::Format_ARGB32_Premultiplied);
        surface.fill(Qt::white);
    }
    QPainter painter(&surface);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRect(x, y, width, height), picture);
    update();
}

bool Canvas::setDrawingSize(int width, int height, qint64 maxPixels)
{
    // The product is taken in 64 bits: 50000 × 50000 is 2.5 billion, beyond int, and still
    // compares with maxPixels without overflow.
    if (width <= 0 || height <= 0 || qint64(width) * height > maxPixels)
        return false;
    if (surface.size() != QSize(width, height)) {
        QImage grown(width, height, QImage::Format_ARGB32_Premultiplied);
        // A failed allocation gives a null image; returning false here leaves the old surface and
        // size as they were.
        if (grown.isNull())
            return false;
        grown.fill(Qt::white);
        if (!surface.isNull())
            QPainter(&grown).drawImage(0, 0, surface);
        surface = grown;
    }
    resize(width, height);
    return true;
}

void Canvas::clear()
{
    surface = QImage(size(), QImage::Format_ARGB32_Premultiplied);
    surface.fill(Qt::white);
    update();
}

void Canvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (surface.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(0, 0, surface);
}

void Canvas::resizeEvent(QResizeEvent*)
{
    if (!surface.isNull() && surface.size() != size()) {
        QImage grown(size(), QImage::Format_ARGB32_Premultiplied);
        grown.fill(Qt::white);
        QPainter(&grown).drawImage(0, 0, surface);
        surface = grown;
    }
}
