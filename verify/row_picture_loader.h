#pragma once
// The row picture decoded off the GUI thread: a 24-megapixel row used to hold the window for
// tens of milliseconds. A load decodes the file at the canvas's size by the display decode and
// measures it, on a thread of its own (quick clicks through a folder never queue decodes on
// every core). Only the latest load's picture comes back (base/latest_work): a newer load
// (another row clicked before this one was ready), a cancel or the loader's end drops the one
// under way, whose decode notices at its next read and stops.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include "base/latest_work.h"

class WorkerHold;

struct RowPicture {
    QString path;
    QString name;     // as the grid holds it
    QImage picture;   // upright, at most the box's size; null when the file is no picture
    QSize measured;   // the probe's size, (0, 0) when it cannot measure
};

class RowPictureLoader : public QObject {
    Q_OBJECT
public:
    // `box` is the size the picture is shown at.
    explicit RowPictureLoader(QSize box, QObject* parent = nullptr);

    // Starts loading the row's file, superseding the load under way.
    void load(const QString& path, const QString& name);
    // Drops the load under way.
    void cancel() { latest.cancel(); }
    // From load() until its picture has been handed over (or it was dropped).
    bool busy() const { return latest.busy(); }

signals:
    // On the GUI thread, for the wanted load only.
    void pictureReady(const RowPicture& picture);

private:
    const QSize box;
    QThreadPool pool; // goes after the load is dropped, waiting for one still running to end
    LatestWork latest{*this};
};

// Test seam: while held, loads wait on their thread before they read the file.
WorkerHold& rowPictureHold();
