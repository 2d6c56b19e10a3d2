/*
 * Integer geometry for the crop stage, with no widgets involved. Each function is pure and works
 * only from its arguments. Sums and products that could leave the int range are taken in qint64
 * and clamped back to int by saturate(), so extreme inputs give the nearest int instead of
 * overflowing.
 */
#include "crop/stage_geometry.h"

#include <QtMath>

#include <algorithm>
#include <climits>
#include <cmath>

namespace stage_geometry {

namespace {
int saturate(qint64 value)
{
    return int(std::clamp<qint64>(value, INT_MIN, INT_MAX));
}
} // namespace

int reduceAngle(int degrees)
{
    const int a = degrees % 360; // C++ keeps the dividend's sign, as the stage wants
    return a < 0 ? a + 360 : a;
}

QSize turnedSize(QSize picture, int angle, bool rotateWithAngle)
{
    // Negative sides count as 0, so an invalid QSize turns and zooms like an empty one.
    const int w = std::max(picture.width(), 0);
    const int h = std::max(picture.height(), 0);
    if (!rotateWithAngle)
        return {w, h};
    switch (reduceAngle(angle)) {
    case 0:
    case 180:
        return {w, h};
    case 90:
    case 270:
        return {h, w};
    default:
        break;
    }
    // Other angles give the bounding box of the turned picture. For example, 100x50 at 45 degrees
    // gives 100*0.707 + 50*0.707 = 106.07 on each axis, which rounds to 106x106.
    const double r = qDegreesToRadians(double(reduceAngle(angle)));
    const double c = std::abs(std::cos(r));
    const double s = std::abs(std::sin(r));
    return {saturate(std::llround(w * c + h * s)), saturate(std::llround(w * s + h * c))};
}

int zoomedLength(int length, int perMille)
{
    if (length <= 0 || perMille <= 0)
        return 0;
    // Adding 500 rounds halves up: 333 at 150 per mille is 49950 + 500 = 50450, and dividing by
    // 1000 gives 50.
    return saturate((qint64(length) * perMille + 500) / 1000);
}

QSize renderedSize(QSize picture, int angle, bool rotateWithAngle, int zoomX, int zoomY)
{
    const QSize turned = turnedSize(picture, angle, rotateWithAngle);
    const int w = zoomedLength(turned.width(), zoomX);
    const int h = zoomedLength(turned.height(), zoomY);
    if (w == 0 || h == 0)
        return {0, 0};
    return {w, h};
}

double centredEdge(double oldEdge, int oldLength, int newLength)
{
    // Both halvings are int division before the double is added: an oldEdge of 10.0 with lengths
    // 101 and 60 gives 50 + 10.0 - 30 = 30.0.
    return (oldLength / 2 + oldEdge) - newLength / 2;
}

ZoomStep zoomInStep(int zoom)
{
    const qint64 next = qint64(zoom) + zoomStepSize;
    // A zoom of 1980 plus 50 exceeds 2000 and is refused, while 1950 steps to exactly 2000.
    if (next > largestZoom)
        return {zoom, false, QStringLiteral("不能再大了，")};
    return {int(next), true, {}};
}

ZoomStep zoomOutStep(int zoom)
{
    const qint64 next = qint64(zoom) - zoomStepSize;
    if (next < smallestZoom)
        return {zoom, false, QStringLiteral("不能再小了，")};
    return {int(next), true, {}};
}

int rotateStep(int angle)
{
    // The sum grows by 90 with every click after a reset to 360; only near the top of the
    // int range is it brought back, to the same quarter, so it cannot overflow.
    const qint64 sum = qint64(angle) + 90;
    // A sum of 270 + 90 restarts at 0, so clicks from 0 run 0, 90, 180, 270, 0.
    if (sum == 360)
        return 0;
    return sum > INT_MAX ? reduceAngle(angle) + 90 : int(sum);
}

QPoint dragPosition(QPoint spriteStart, QPoint dragStart, QPoint mouse)
{
    return {saturate(qint64(spriteStart.x()) + (qint64(mouse.x()) - dragStart.x())),
            saturate(qint64(spriteStart.y()) + (qint64(mouse.y()) - dragStart.y()))};
}

QRect clipToStage(int left, int top, int width, int height, QSize stage)
{
    if (width <= 0 || height <= 0)
        return {};
    const qint64 x0 = std::max<qint64>(left, 0);
    const qint64 y0 = std::max<qint64>(top, 0);
    const qint64 x1 = std::min<qint64>(qint64(left) + width, stage.width());
    const qint64 y1 = std::min<qint64>(qint64(top) + height, stage.height());
    // For example, left -10 and top 5 with size 100x50 on an 80x40 stage gives x 0..80 and y
    // 5..40, so the result is QRect(0, 5, 80, 35).
    if (x1 <= x0 || y1 <= y0)
        return {};
    return QRect(int(x0), int(y0), int(x1 - x0), int(y1 - y0));
}

} // namespace stage_geometry
