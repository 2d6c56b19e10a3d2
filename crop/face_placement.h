#pragma once
// Where a picture goes on the stage so that its face sits as on an ID photo: centred left to
// right, the head (crown to chin) about two thirds of the frame's height with the crown a little
// below the top edge. The frontal face detector's box runs from the forehead to just above the
// chin, and a head is about 1.8 such boxes from crown to chin: the box is made 36 % of the frame's
// height with its centre 52 % down. The picture stays upright (angle 0).
#include <QPoint>
#include <QRect>
#include <QRectF>
#include <QSize>

#include <optional>

struct FacePlacement {
    // Per mille on both axes, within the stage's 100..2000. Not rounded to the buttons' steps of
    // 50: at the small zooms a large photo needs, a step is up to a quarter of the face's size.
    // The buttons step on from it by 50 and stop short of the limits as they would anyway.
    int zoom;
    QPoint corner; // the picture's top-left corner on the stage, in stage pixels
};

// `face` in pixel-edge coordinates of the whole picture, upright, of `picture` size. A face too
// large for 100 per mille, or too small for 2000, gets the nearest limit and stays centred
// where it is; the frame may then show background beyond the picture's edges. Nothing for an
// empty box or picture.
std::optional<FacePlacement> facePlacement(const QRectF& face, QSize picture);

// A box found on a reduced copy of `searched` size, in the pixels of the whole picture of
// `picture` size.
QRectF boxInPicture(const QRect& box, QSize searched, QSize picture);
