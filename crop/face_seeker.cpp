#include "crop/face_seeker.h"

#include "crop/face_placement.h"
#include "picture/face_finder.h"
#include "picture/largest_face.h"

#include "base/gui_call.h"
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

// The search a pool thread runs: a cancel hook is a plain function, so it finds its flag here.
thread_local const std::atomic<bool>* searchDropped = nullptr;

bool searchSuperseded()
{
    return windowClosing() || (searchDropped && searchDropped->load(std::memory_order_relaxed));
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

QRectF largestFaceForPlacement(const QImage& picture, QSize whole, CancelHook cancelled, int side)
{
    if (picture.isNull() || (cancelled && cancelled()))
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
    if (!found.isEmpty() || quick.size() == full.size() || (cancelled && cancelled()))
        return found;
    return largestIn(full);
}

// Sends a search's face from its pool thread. The worker owns it; the queued connection to the
// search's guard is what carries the face over, and it ends with the guard.
class FaceMessenger : public QObject {
    Q_OBJECT
signals:
    void face(const QRectF& face);
};

FaceSeeker::FaceSeeker(QObject* parent) : QObject(parent)
{
    // One search at a time: a newer one supersedes the one under way, which stops at its next
    // look, and the stage's loader keeps the other core.
    pool.setMaxThreadCount(1);
}

FaceSeeker::~FaceSeeker()
{
    cancel();
}

void FaceSeeker::cancel()
{
    if (dropped)
        dropped->store(true);
    dropped.reset();
    delete guard;
    guard = nullptr;
}

void FaceSeeker::prepare()
{
    pool.start([] { prepareFaceFinder(); });
}

void FaceSeeker::deliver(const QRectF& face)
{
    // The search is over: its guard goes once this call is done, and with it the connection.
    guard->deleteLater();
    guard = nullptr;
    dropped.reset();
    emit faceSought(face);
}

void FaceSeeker::seek(const QImage& picture, QSize whole, int side)
{
    cancel();
    dropped = std::make_shared<std::atomic<bool>>(false);
    guard = new QObject(this);
    auto messenger = std::make_shared<FaceMessenger>();
    connect(messenger.get(), &FaceMessenger::face, guard, [this](const QRectF& face) { deliver(face); },
            Qt::QueuedConnection);
    // Copies only: the picture (shared, never written), its whole size, the side, the flag and
    // the messenger.
    pool.start([picture, whole, side, dropped = dropped, messenger] {
        searchHold().pass();
        searchDropped = dropped.get();
        const QRectF face = largestFaceForPlacement(picture, whole, searchSuperseded, side);
        if (!searchSuperseded())
            emit messenger->face(face);
        searchDropped = nullptr;
    });
}

#include "face_seeker.moc"
