#pragma once
// The stage's picture as it is drawn: the images it is drawn from, and one paint of it through
// a single transform (zoom, quarter turn, position) that touches only the pixels the painter's
// clip lets through. Nothing the size of the zoomed picture is ever made: at 2000 per mille a
// 24-megapixel photo would be a 12000 × 8000 image (384 MB) made again on every turn.
#include <QImage>
#include <QPoint>
#include <QSize>

#include <memory>
#include <stop_token>
#include <vector>

class BudgetShare;
class QPainter;
class QTransform;

struct StagePicture {
    QSize size;                 // the whole picture's size, which places it; empty: no picture
    std::vector<QImage> levels; // what it is drawn from, largest first, each covering all of it
    bool whole = false;         // false for a first picture at a reduced scale, to be replaced
    bool tooLarge = false;      // with no picture: there is one, too large to hold
    // The decode budget's share for the levels, kept as long as any copy of the picture is:
    // what the stage shows counts against the budget that every decode shares.
    std::shared_ptr<BudgetShare> share = {};

    bool isNull() const { return size.isEmpty() || levels.empty(); }
    // Drawn from fewer pixels than the picture has.
    bool reduced() const { return !isNull() && levels.front().size() != size; }
};

// The picture's smallest levels alone, those of at most `bytes` each, without its share: what
// the stage shows for the moment a new picture loads, once the old one's memory has gone back.
// Null when no level is that small.
StagePicture standIn(const StagePicture& picture, qint64 bytes);

// The bytes the picture's levels take.
qint64 levelBytes(const std::vector<QImage>& levels);

// The picture in the 32-bit format that painting reads without conversion: RGB32, or
// premultiplied ARGB32 when it has an alpha channel; converted in place when the caller hands
// it over, so a picture of hundreds of megabytes is not held twice. A null image stays null.
QImage paintablePicture(QImage picture);

// `image` (paintable) followed by its halvings, each pixel the mean of four, down to the first
// whose longer side is at most `smallest`. Drawing a level at no less than half its size keeps
// a zoomed-out photo as smooth as an averaged one; bilinear sampling of the whole picture at
// 250 per mille would skip three pixels of four. Ends early, with what it has, once `stop` is
// requested.
std::vector<QImage> pictureLevels(QImage image, int smallest = 256, std::stop_token stop = {});

// The sizes of the levels pictureLevels makes of a picture of `size`, largest first.
std::vector<QSize> levelSizes(QSize size, int smallest = 256);

// Of `levels` (largest first), the one a picture shown unturned at `shown` is drawn from: the
// smallest that still has at least the pixels shown, else the largest.
int levelIndexFor(const std::vector<QSize>& levels, QSize shown);

// Carries the pixels of a level of `level` size of a picture of `size` onto the stage, the
// picture turned by `angle` and zoomed by `zoom` per mille with its rendered box's corner at
// `corner`. A part of the level drawn at its own place under it lands where the whole would.
QTransform levelToStage(QSize size, QSize level, QPoint corner, int angle, int zoom);

// Draws `picture` turned clockwise by `angle` (0..359; the stage asks only quarter turns) and
// scaled to the rendered size stage_geometry::renderedSize gives for `zoom` per mille, with its
// rendered box's top-left corner at `corner`. It is drawn from the smallest level that still
// has at least the pixels shown; a level shown at its own size is copied exactly.
void drawPicture(QPainter& painter, const StagePicture& picture, QPoint corner, int angle, int zoom);
