#pragma once
// The row picture decoded off the GUI thread: a 24-megapixel row used to hold the window for
// tens of milliseconds. A load decodes the file at the canvas's size by the display decode and
// measures it, on a thread of its own (quick clicks through a folder never queue decodes on
// every core). The result comes back by a queued signal to a guard object that lives exactly
// as long as its load is the wanted one: a newer load (another row clicked before this one was
// ready), a cancel or the loader's end deletes it, and whatever the old load still sends goes
// nowhere. Its decode notices the change at its next read and stops.
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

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
    ~RowPictureLoader() override;

    // Starts loading the row's file, superseding the load under way.
    void load(const QString& path, const QString& name);
    // Drops the load under way.
    void cancel();
    // From load() until its picture has been handed over (or it was dropped).
    bool busy() const { return guard != nullptr; }

signals:
    // On the GUI thread, for the wanted load only.
    void pictureReady(const RowPicture& picture);

private:
    void deliver(const RowPicture& picture);

    const QSize box;
    // The generation wanted now, read by the load's decode as its signal to stop.
    std::shared_ptr<std::atomic<quint64>> wanted = std::make_shared<std::atomic<quint64>>(0);
    QObject* guard = nullptr; // the wanted load's receiver; null when none is under way
    QThreadPool pool; // last: it goes first, waiting for a load still running to end
};

// Test seam: while held, loads wait on their thread before they read the file.
WorkerHold& rowPictureHold();
