#include "picture/largest_face.h"

namespace {

qint64 area(const QRect& r)
{
    return qint64(std::max(r.width(), 0)) * std::max(r.height(), 0);
}

// Squared distance between the box's centre and the picture's, both doubled so that halves
// stay whole.
qint64 offCentre(const QRect& r, QSize picture)
{
    const qint64 dx = 2 * qint64(r.left()) + r.width() - picture.width();
    const qint64 dy = 2 * qint64(r.top()) + r.height() - picture.height();
    return dx * dx + dy * dy;
}

} // namespace

std::optional<QRect> largestFace(const std::vector<QRect>& faces, QSize picture)
{
    std::optional<QRect> best;
    for (const QRect& face : faces) {
        if (!best || area(face) > area(*best)
            || (area(face) == area(*best) && offCentre(face, picture) < offCentre(*best, picture)))
            best = face;
    }
    return best;
}
