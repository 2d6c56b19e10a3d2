#pragma once
// Reading and decoding the stage's pictures off the GUI thread. A load runs on Qt's global thread
// pool (never on the worker pool, which the jobs stop and restart): it reads the file, hands over
// the camera's Exif thumbnail when there is one, a progressive JPEG's first scan, a first picture
// at the scale shown when the decoder can make one cheaply, then the whole one.
// Pictures come back by a queued signal to a guard object that lives exactly as long as its load
// is the wanted one: a newer load, a cancel or the loader's end deletes it, and whatever the old
// load still sends goes nowhere. Its decode notices the change at its next read and stops.
#include "crop/drawn_picture.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class StageLoader : public QObject {
    Q_OBJECT
public:
    explicit StageLoader(QObject* parent = nullptr);
    ~StageLoader() override;

    // Starts loading `path`, superseding the load under way. With a `reduction` of 2, 4 or 8 a
    // JPEG is first handed over at that fraction of its size.
    void load(const QString& path, int reduction);
    // Drops the load under way.
    void cancel();
    // From load() until its whole picture has been handed over (or it was dropped).
    bool busy() const { return guard != nullptr; }

signals:
    // On the GUI thread, for the wanted load only: first pictures (not whole), then the whole
    // one, which is null when the file could not be read or is no picture.
    void pictureReady(const StagePicture& picture);

private:
    void deliver(const StagePicture& picture);

    // The generation wanted now, read by the workers' decodes as their signal to stop.
    std::shared_ptr<std::atomic<quint64>> wanted = std::make_shared<std::atomic<quint64>>(0);
    QObject* guard = nullptr; // the wanted load's receiver; null when none is under way
};
