#pragma once
// The crop stage's geometry as plain integer functions: angle reduction, the rendered size
// after a turn and a per-mille zoom, keeping the centre on a turn, the zoom and rotate
// steps of the stage's buttons, the drag and the snapshot's clipping. No widgets.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

namespace stage_geometry {

// Degrees reduced to 0..359: the remainder keeps the sign of `degrees`, a negative one
// then has 360 added (-90 is 270, 450 is 90).
int reduceAngle(int degrees);

// Size of the picture after a clockwise turn by `angle` (0..359) when `rotateWithAngle` is
// on: 90 and 270 swap width and height; other angles that are no multiple of 90 give the
// turned picture's bounding box, rounded to the nearest pixel.
QSize turnedSize(QSize picture, int angle, bool rotateWithAngle);

// One side scaled by a per-mille zoom, rounded to the nearest integer (halves up). Never
// negative; saturates at the largest int.
int zoomedLength(int length, int perMille);

// The rendered image's size: turned, then scaled on each axis. (0, 0) when either side
// comes out 0 (or the picture is empty): the sprite then draws nothing.
QSize renderedSize(QSize picture, int angle, bool rotateWithAngle, int zoomX, int zoomY);

// One edge after a turn that keeps the image's centre: (oldLength div 2 + oldEdge) -
// newLength div 2, each div halving toward zero.
double centredEdge(double oldEdge, int oldLength, int newLength);

// The zoom buttons and the wheel: one step of 50 per mille within 100..2000. A step that
// would leave the range is refused: the zoom stays and `refusal` is the message to show.
struct ZoomStep {
    int zoom;        // the zoom after the step (unchanged when refused)
    bool applied;    // false: the stage does not change
    QString refusal; // "不能再大了，" / "不能再小了，" when refused, empty otherwise
};
constexpr int zoomStepSize = 50;
constexpr int smallestZoom = 100;
constexpr int largestZoom = 2000;
ZoomStep zoomInStep(int zoom);
ZoomStep zoomOutStep(int zoom);

// "旋转": a quarter turn more; a sum of exactly 360 wraps to 0, larger sums keep growing
// (the stage reduces them).
int rotateStep(int angle);

// The sprite's corner during a drag: where it was when the drag began, moved by the
// mouse's way since. Saturates instead of overflowing.
QPoint dragPosition(QPoint spriteStart, QPoint dragStart, QPoint mouse);

// The part of the area (left, top, width, height) that lies on a stage of `stage` size;
// an empty rectangle when nothing does (or width or height is not positive).
QRect clipToStage(int left, int top, int width, int height, QSize stage);

} // namespace stage_geometry
