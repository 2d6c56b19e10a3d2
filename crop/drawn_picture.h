#pragma once
// The stage's picture as it is drawn: the images it is drawn from, and one paint of it through
// a single transform (zoom, quarter turn, position) that touches only the pixels the painter's
// clip lets through. Nothing the size of the zoomed picture is ever made: at 2000 per mille a
// 24-megapixel photo would be a 12000 × 8000 image (384 MB) made again on every turn.
#include <QImage>
#include <QPoint>
#include <QSize>

#include <vector>

class QPainter;

struct StagePicture {
    QSize size;                 // the whole picture's size, which places it; empty: no picture
    std::vector<QImage> levels; // what it is drawn from, largest first, each covering all of it
    bool whole = false;         // false for a first picture at a reduced scale, to be replaced

    bool isNull() const { return size.isEmpty() || levels.empty(); }
};

// The picture in the 32-bit format that painting reads without conversion: RGB32, or
// premultiplied ARGB32 when it has an alpha channel; converted in place when the caller hands
// it over, so a picture of hundreds of megabytes is not held twice. A null image stays null.
QImage paintablePicture(QImage picture);

// `image` (paintable) followed by its halvings, each pixel the mean of four, down to the first
// whose longer side is at most `smallest`. Drawing a level at no less than half its size keeps
// a zoomed-out photo as smooth as an averaged one; bilinear sampling of the whole picture at
// 250 per mille would skip three pixels of four. Ends early, with what it has, once `stop` says so.
std::vector<QImage> pictureLevels(QImage image, int smallest = 256, bool (*stop)() = nullptr);

// Draws `picture` turned clockwise by `angle` (0..359; the stage asks only quarter turns) and
// scaled to the rendered size stage_geometry::renderedSize gives for `zoom` per mille, with its
// rendered box's top-left corner at `corner`. It is drawn from the smallest level that still
// has at least the pixels shown; a level shown at its own size is copied exactly.
void drawPicture(QPainter& painter, const StagePicture& picture, QPoint corner, int angle, int zoom);
