#include "crop/face_seeker.h"

#include "crop/face_placement.h"
#include "picture/face_finder.h"
#include "picture/largest_face.h"

#include "base/worker_hold.h"

#include <QThreadPool>

#include <algorithm>
#include <memory>

namespace {

WorkerHold& searchHold()
{
    static WorkerHold hold;
    return hold;
}

int longSide(QSize size)
{
    return std::max(size.width(), size.height());
}

// `picture` with its longer side at most `side`.
QImage reducedTo(const QImage& picture, int side)
{
    if (longSide(picture.size()) <= side)
        return picture;
    return picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

namespace face_seeker_hold {
void hold()
{
    searchHold().hold();
}
void release()
{
    searchHold().release();
}
} // namespace face_seeker_hold

QRectF largestFaceForPlacement(const QImage& picture, QSize whole, std::stop_token stop, int side)
{
    if (picture.isNull() || (stop.stop_requested()))
        return {};
    const auto largestIn = [&whole, side](const QImage& searched) -> QRectF {
        const std::optional<QRect> face = largestFace(findFaces(searched, side), searched.size());
        return face ? boxInPicture(*face, searched.size(), whole) : QRectF();
    };
    if (side > faceSearchSide) {
        const QImage closer = reducedTo(picture, side);
        return closer.isNull() ? QRectF() : largestIn(closer);
    }
    const QImage full = reducedTo(picture, faceSearchSide);
    // The quick look's copy is made from the full side's: quicker than from a large picture.
    const QImage quick = reducedTo(full, quickFaceSearchSide);
    if (full.isNull() || quick.isNull())
        return {};
    // The largest face is at least as large as any other, so when the quick look finds one it
    // has found the largest: a smaller face seen only at full side would not win.
    const QRectF found = largestIn(quick);
    if (!found.isEmpty() || quick.size() == full.size() || (stop.stop_requested()))
        return found;
    return largestIn(full);
}

FaceSeeker::FaceSeeker(QObject* parent) : QObject(parent)
{
    // One search at a time: a newer one supersedes the one under way, which stops at its next
    // look, and the stage's loader keeps the other core.
    pool.setMaxThreadCount(1);
}

void FaceSeeker::prepare()
{
    pool.start([] { prepareFaceFinder(); });
}

void FaceSeeker::seek(const QImage& picture, QSize whole, int side)
{
    // Copies only: the picture (shared, never written), its whole size and the side. The seeker
    // itself is reached on the GUI thread alone, by the call the messenger carries there while
    // the search is the wanted one.
    latest.start(pool, [this, picture, whole, side](WorkMessenger& messenger, std::stop_token superseded) {
        searchHold().pass();
        const QRectF face = largestFaceForPlacement(picture, whole, superseded, side);
        if (!superseded.stop_requested())
            messenger.send([this, face] {
                latest.finish(); // the search is over
                emit faceSought(face);
            });
    });
}
