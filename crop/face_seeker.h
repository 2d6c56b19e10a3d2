#pragma once
// The face that places the stage's picture, looked for off the GUI thread, in a picture already
// decoded at the scale the stage shows. An ID photo's face fills much of it, so a quick look at
// a small copy finds it in a third of the time; only when that finds none is the picture
// searched at the detector's full side. A picture where neither finds one may be searched again
// closer, at a side its caller gives (a half-figure shot's face is too small for the full side).
// The searches run on a pool of their own with one thread,
// neither on the worker pool (which the jobs stop and restart) nor on Qt's global pool: Qt 6.4
// spreads the GUI thread's painting of a scaled picture over the global pool and waits for it,
// so a search there while the stage's loader decodes held every paint of the stage until the
// search ended (100 ms on a 24-megapixel photo). Only the latest search's face comes back
// (base/latest_work): a newer search or a cancel drops the one under way.
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QSize>
#include <QThreadPool>

#include <stop_token>

#include "base/latest_work.h"
#include "picture/face_finder.h"

// The side of the quick look: faces of at least a sixth of the picture's longer side are found
// there.
constexpr int quickFaceSearchSide = 480;

class FaceSeeker : public QObject {
    Q_OBJECT
public:
    explicit FaceSeeker(QObject* parent = nullptr);

    // Looks for the largest face in `picture`, a copy at any scale of a picture of `whole` size,
    // superseding the search under way; above faceSearchSide, `side` makes it one closer look at
    // that side. `picture` is only read (and reduced) on the pool.
    void seek(const QImage& picture, QSize whole, int side = faceSearchSide);
    // Drops the search under way.
    void cancel() { latest.cancel(); }
    // Builds the detector on the search thread, so that the first search does not wait for it
    // (a few milliseconds).
    void prepare();
    // From seek() until its face has been handed over (or it was dropped).
    bool busy() const { return latest.busy(); }

signals:
    // On the GUI thread, for the wanted search only: the largest face in the pixels of the whole
    // picture, or an empty box when there is none.
    void faceSought(const QRectF& face);

private:
    QThreadPool pool; // goes after the search is dropped, waiting for one still running to end
    LatestWork latest{*this};
};

// The largest face in `picture` (searched as FaceSeeker does: quickly first, then at full side;
// or, with a `side` above faceSearchSide, once at that side), in the pixels of a picture of
// `whole` size; an empty box when there is none, or when `stop` is requested before a look.
// On a worker.
QRectF largestFaceForPlacement(const QImage& picture, QSize whole, std::stop_token stop = {},
                               int side = faceSearchSide);

// Test seam: while held, searches wait on their pool thread before they look, until released.
namespace face_seeker_hold {
void hold();
void release();
} // namespace face_seeker_hold
