#pragma once
// Reading and decoding the stage's pictures off the GUI thread. A load runs on Qt's global thread
// pool (never on the worker pool, which the jobs stop and restart): it reads the file, hands over
// the camera's Exif thumbnail when there is one, a progressive JPEG's first scan, a first picture
// at the scale shown when the decoder can make one cheaply, then the whole one.
// Only the latest load's pictures come back (base/latest_work): a newer load, a cancel or the
// loader's end drops the one under way, whose decode notices at its next read and stops.
#include "crop/drawn_picture.h"

#include <QObject>
#include <QString>

#include "base/latest_work.h"

class StageLoader : public QObject {
    Q_OBJECT
public:
    explicit StageLoader(QObject* parent = nullptr) : QObject(parent) {}

    // Starts loading `path`, superseding the load under way. With a `reduction` of 2, 4 or 8 a
    // JPEG is first handed over at that fraction of its size.
    void load(const QString& path, int reduction);
    // Drops the load under way.
    void cancel() { latest.cancel(); }
    // From load() until its whole picture has been handed over (or it was dropped).
    bool busy() const { return latest.busy(); }

signals:
    // On the GUI thread, for the wanted load only: first pictures (not whole), then the whole
    // one, which is null when the file could not be read or is no picture.
    void pictureReady(const StagePicture& picture);

private:
    LatestWork latest{*this};
};
