#include "crop/face_placement.h"

#include "crop/stage.h"
#include "crop/stage_geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace sg = stage_geometry;

namespace {

constexpr double faceHeightShare = 0.36; // of the frame's height
constexpr double faceCentreDown = 0.52; // the box's centre, from the frame's top

int saturated(double v)
{
    return int(std::clamp<double>(std::round(v), INT_MIN, INT_MAX));
}

} // namespace

std::optional<FacePlacement> facePlacement(const QRectF& face, QSize picture)
{
    if (face.isEmpty() || picture.isEmpty())
        return std::nullopt;
    const double wanted = faceHeightShare * Stage::stageHeight * 1000 / face.height();
    const int zoom = int(std::clamp<double>(std::round(wanted), sg::smallestZoom, sg::largestZoom));
    // The stage draws the picture scaled to its rendered size, each side rounded: that size,
    // not the zoom itself, carries picture pixels to stage pixels. A picture so small that it
    // draws nothing is still placed by the zoom.
    const QSize rendered = sg::renderedSize(picture, 0, true, zoom, zoom);
    const double sx = rendered.isEmpty() ? zoom / 1000.0 : double(rendered.width()) / picture.width();
    const double sy = rendered.isEmpty() ? zoom / 1000.0 : double(rendered.height()) / picture.height();
    const QPointF centre = face.center();
    const QPoint corner(saturated(Stage::stageWidth / 2.0 - centre.x() * sx),
                        saturated(faceCentreDown * Stage::stageHeight - centre.y() * sy));
    return FacePlacement{zoom, corner};
}

QRectF boxInPicture(const QRect& box, QSize searched, QSize picture)
{
    if (searched.isEmpty())
        return {};
    const double sx = double(picture.width()) / searched.width();
    const double sy = double(picture.height()) / searched.height();
    return {box.left() * sx, box.top() * sy, box.width() * sx, box.height() * sy};
}
