// The crop stage's geometry over arbitrary angles, zooms, sizes and drags: angles reduce into
// 0..359, sizes are never negative, zoom steps keep to 100..2000, drags and clips saturate
// instead of overflowing (UBSan stops on any signed overflow), and the picture drawn through
// its transform covers its rendered box exactly, quarter turns moving each pixel where a
// clockwise turn puts it.
#include "crop/drawn_picture.h"
#include "crop/stage_geometry.h"
#include "fuzz_check.h"
#include "fuzz_input.h"
#include "fuzz_qt.h"

#include <QPainter>

#include <algorithm>
#include <climits>

namespace sg = stage_geometry;

namespace {

// Expected values are worked out in 64 bits and saturated here to what an int can hold.
int clampToInt(qint64 v)
{
    return int(std::clamp<qint64>(v, INT_MIN, INT_MAX));
}

void checkAngle(int degrees)
{
    const int reduced = sg::reduceAngle(degrees);
    fuzzRequire(reduced >= 0 && reduced <= 359, "angles reduce into 0..359");
    // The difference is taken in 64 bits so INT_MIN less the reduced angle cannot overflow; -90
    // reduces to 270, and -90 - 270 = -360.
    fuzzRequire((qint64(degrees) - reduced) % 360 == 0, "a reduced angle is the same direction");
}

void checkSizes(FuzzInput& in)
{
    // Raw 32-bit sides, negative ones included; the turned size must still never be negative.
    const QSize picture(in.take<int32_t>(), in.take<int32_t>());
    const int angle = in.take<int32_t>();
    const bool rotate = in.takeBool();
    const int zoomX = in.take<int32_t>();
    const int zoomY = in.take<int32_t>();
    checkAngle(angle);
    const QSize turned = sg::turnedSize(picture, angle, rotate);
    fuzzRequire(turned.width() >= 0 && turned.height() >= 0, "a turned size is never negative");
    // Only a quarter turn swaps the sides, so other angles are held to the picture's own size with
    // negatives raised to 0.
    if (!rotate || sg::reduceAngle(angle) % 180 == 0)
        fuzzRequire(turned == QSize(std::max(picture.width(), 0), std::max(picture.height(), 0)),
                    "no turn, or a half turn, keeps the size");
    const QSize rendered = sg::renderedSize(picture, angle, rotate, zoomX, zoomY);
    fuzzRequire(rendered.width() >= 0 && rendered.height() >= 0, "a rendered size is never negative");
    fuzzRequire((rendered.width() == 0) == (rendered.height() == 0), "a rendered size is empty on both sides or neither");
    for (int length : {picture.width(), turned.width(), turned.height()}) {
        const int zoomed = sg::zoomedLength(length, zoomX);
        // Zoom counts thousandths: side 3 at zoom 1500 gives (4500 + 500) / 1000 = 5, rounding 4.5
        // up; a side or zoom of 0 or less gives 0.
        const qint64 exact = length > 0 && zoomX > 0 ? (qint64(length) * zoomX + 500) / 1000 : 0;
        fuzzRequire(zoomed == clampToInt(exact), "a zoomed side is rounded half up and saturates");
    }
}

void checkZoomSteps(FuzzInput& in)
{
    // The walk starts at any zoom from smallestZoom to largestZoom inclusive.
    int zoom = int(in.takeInRange(sg::smallestZoom, sg::largestZoom));
    const quint64 clicks = in.take<uint64_t>(); // one bit per click: in or out
    // Sixty-four clicks, bit i of the word choosing in or out for click i.
    for (int i = 0; i < 64; ++i) {
        const bool zoomIn = (clicks >> i) & 1;
        const sg::ZoomStep step = zoomIn ? sg::zoomInStep(zoom) : sg::zoomOutStep(zoom);
        // The zoom one step away, which may lie outside the range and must then be refused.
        const int wanted = zoom + (zoomIn ? sg::zoomStepSize : -sg::zoomStepSize);
        const bool fits = wanted >= sg::smallestZoom && wanted <= sg::largestZoom;
        fuzzRequire(step.applied == fits, "a step is refused exactly when it would leave 100..2000");
        fuzzRequire(step.zoom == (fits ? wanted : zoom), "a step moves by 50 or not at all");
        fuzzRequire(step.refusal == (fits ? QString() : zoomIn ? QStringLiteral("不能再大了，") : QStringLiteral("不能再小了，")),
                    "a refused step says why");
        zoom = step.zoom;
        fuzzRequire(zoom >= sg::smallestZoom && zoom <= sg::largestZoom, "the zoom stays within 100..2000");
    }
}

void checkRotation(FuzzInput& in)
{
    int angle = in.take<int32_t>();
    // Up to 15 quarter turns from an arbitrary starting angle.
    const int clicks = in.take<uint8_t>() % 16;
    for (int i = 0; i < clicks; ++i) {
        const int next = sg::rotateStep(angle);
        checkAngle(next);
        // Reduced forms are compared, so the check holds whatever range rotateStep returns.
        fuzzRequire(sg::reduceAngle(next) == sg::reduceAngle(sg::reduceAngle(angle) + 90), "a click turns a quarter");
        angle = next;
    }
}

void checkDragAndClip(FuzzInput& in)
{
    const QPoint spriteStart(in.take<int32_t>(), in.take<int32_t>());
    const QPoint dragStart(in.take<int32_t>(), in.take<int32_t>());
    const QPoint mouse(in.take<int32_t>(), in.take<int32_t>());
    const QPoint moved = sg::dragPosition(spriteStart, dragStart, mouse);
    // Sprite x at INT_MAX, mouse at 10 and drag start at 0 must stay at INT_MAX rather than wrap.
    fuzzRequire(moved.x() == clampToInt(qint64(spriteStart.x()) + mouse.x() - dragStart.x())
                    && moved.y() == clampToInt(qint64(spriteStart.y()) + mouse.y() - dragStart.y()),
                "a drag moves the sprite by the mouse's way, saturating");

    const int left = in.take<int32_t>(), top = in.take<int32_t>();
    const int width = in.take<int32_t>(), height = in.take<int32_t>();
    // Stage sides come from 16-bit values, so negative and small stages occur as well as large
    // ones.
    const QSize stage(in.take<int16_t>(), in.take<int16_t>());
    const QRect clip = sg::clipToStage(left, top, width, height, stage);
    // An empty clip has no position to check.
    if (clip.isEmpty())
        return;
    // Sums are taken in 64 bits so a clip near INT_MAX cannot overflow the check itself.
    fuzzRequire(clip.left() >= 0 && clip.top() >= 0 && qint64(clip.left()) + clip.width() <= stage.width()
                    && qint64(clip.top()) + clip.height() <= stage.height(),
                "a clip lies on the stage");
    fuzzRequire(clip.left() >= left && clip.top() >= top && qint64(clip.left()) + clip.width() <= qint64(left) + width
                    && qint64(clip.top()) + clip.height() <= qint64(top) + height,
                "a clip lies within the area");
}

// Where a clockwise quarter turn by `angle` takes the drawn pixel (x, y) from, in a
// picture of `size`.
QPoint turnedFrom(int x, int y, QSize size, int angle)
{
    // At 90 a picture of width w and height h is drawn h wide; in a 2 x 3 picture the drawn pixel
    // (0, 0) comes from (0, 2), the bottom-left corner a clockwise turn lifts to the top-left.
    switch (angle) {
    case 90: return {y, size.height() - 1 - x};
    case 180: return {size.width() - 1 - x, size.height() - 1 - y};
    case 270: return {size.width() - 1 - y, x};
    default: return {x, y};
    }
}

void checkDrawn(FuzzInput& in)
{
    // Sides of 1..40 keep every pixel checkable per input.
    const int width = 1 + in.take<uint8_t>() % 40;
    const int height = 1 + in.take<uint8_t>() % 40;
    const int angle = 90 * (in.take<uint8_t>() % 4); // the stage turns by quarters only
    const bool unscaled = in.takeBool(); // the stage's most common case: zoom 1000
    // The zoom may be zero or negative, where the rendered box is empty and only the marker may
    // remain.
    const int zoom = unscaled ? 1000 : int(in.takeInRange(-10, 4000));
    QImage picture(width, height, QImage::Format_RGB32);
    // The appended byte keeps the fill non-empty for the modulo below.
    const QByteArray fill = in.rest() + QByteArray(1, '\x5a');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Three fill bytes per pixel give its red, green and blue.
            const qsizetype at = 3 * (qsizetype(y) * width + x);
            picture.setPixel(x, y, qRgb(quint8(fill[at % fill.size()]), quint8(fill[(at + 1) % fill.size()]),
                                        quint8(fill[(at + 2) % fill.size()])));
        }

    // Drawn at (1, 1) on a canvas one pixel larger on every side, filled with a colour the
    // picture's pixels never take (their alpha is full, the canvas's is not).
    const QSize rendered = sg::renderedSize(picture.size(), angle, true, zoom, zoom);
    const StagePicture shown{picture.size(), pictureLevels(picture, 4), true};
    const QRgb marker = qRgba(1, 2, 3, 4);
    // Two pixels wider and taller than the box, so a stray pixel on any side lands on the marker.
    QImage canvas(rendered + QSize(2, 2), QImage::Format_ARGB32);
    canvas.fill(marker);
    {
        QPainter painter(&canvas);
        // Source mode replaces the marker rather than blending over it, so any pixel drawn shows
        // up as different.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        drawPicture(painter, shown, {1, 1}, angle, zoom);
    }
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            // The rendered box spans (1, 1) to (rendered width, rendered height) inclusive.
            const bool inside = x >= 1 && y >= 1 && x <= rendered.width() && y <= rendered.height();
            fuzzRequire((canvas.pixel(x, y) == marker) == !inside, "the picture covers its rendered box and nothing else");
            // Only at zoom 1000 is each pixel compared with its source; scaled drawings are
            // checked for coverage alone.
            if (inside && unscaled)
                fuzzRequire(canvas.pixel(x, y) == picture.pixel(turnedFrom(x - 1, y - 1, picture.size(), angle)),
                            "a quarter turn moves every pixel where a clockwise turn puts it");
        }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQtForFuzzing(); // the picture is drawn with a painter
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    // The checks read their fields from the input in this order; past its end every field is 0.
    checkSizes(in);
    checkZoomSteps(in);
    checkRotation(in);
    checkDragAndClip(in);
    checkDrawn(in);
    return 0;
}
