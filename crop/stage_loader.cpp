#include "crop/stage_loader.h"

#include "base/files.h"
#include "base/gui_call.h"
#include "crop/picture_decode.h"

#include <QThreadPool>

namespace {

// The load a pool thread runs and the generation its loader wanted when it began: a decode's
// cancel hook is a plain function, so it finds them here.
thread_local const std::atomic<quint64>* loadWanted = nullptr;
thread_local quint64 loadGeneration = 0;

bool loadSuperseded()
{
    return windowClosing() || (loadWanted && loadWanted->load(std::memory_order_relaxed) != loadGeneration);
}

} // namespace

// Sends a load's pictures from its pool thread. The worker owns it; the queued connection to the
// load's guard is what carries them over, and it ends with the guard.
class StageMessenger : public QObject {
    Q_OBJECT
signals:
    void picture(const StagePicture& picture);
};

StageLoader::StageLoader(QObject* parent) : QObject(parent)
{
}

StageLoader::~StageLoader()
{
    cancel();
}

void StageLoader::cancel()
{
    ++*wanted;
    delete guard;
    guard = nullptr;
}

void StageLoader::deliver(const StagePicture& picture)
{
    if (picture.whole) {
        // The load is over: its guard goes once this call is done, and with it the connection.
        guard->deleteLater();
        guard = nullptr;
    }
    emit pictureReady(picture);
}

void StageLoader::load(const QString& path, int reduction)
{
    cancel();
    const quint64 generation = wanted->load();
    guard = new QObject(this);
    auto messenger = std::make_shared<StageMessenger>();
    connect(messenger.get(), &StageMessenger::picture, guard, [this](const StagePicture& p) { deliver(p); },
            Qt::QueuedConnection);
    // Copies only: the path, the reduction, the generation and the shared counter.
    QThreadPool::globalInstance()->start([path, reduction, generation, wanted = wanted, messenger] {
        loadWanted = wanted.get();
        loadGeneration = generation;
        StagePicture whole;
        {
            files::ReadFile file;
            QByteArray bytes;
            if (!loadSuperseded() && file.open(path)) {
                // The camera's thumbnail from the file's first bytes, before the rest is read.
                const StagePicture thumbnail = decodeThumbnailPicture(PictureBytes{nullptr, &file}, loadSuperseded);
                if (!thumbnail.isNull() && !loadSuperseded())
                    emit messenger->picture(thumbnail);
                // A file up to the cap is read whole; a larger one is streamed from the file.
                const bool inMemory = file.size() <= stagePictureReadCap && file.readAll(bytes, stagePictureReadCap);
                const PictureBytes picture = inMemory ? PictureBytes{&bytes, nullptr} : PictureBytes{nullptr, &file};
                // A progressive JPEG's scaled decode waits for its last scan; its first comes sooner.
                const StagePicture firstScan = decodeFirstScanPicture(picture, loadSuperseded);
                if (!firstScan.isNull() && !loadSuperseded())
                    emit messenger->picture(firstScan);
                if (reduction > 1) {
                    const StagePicture first = decodeFirstPicture(picture, reduction, loadSuperseded);
                    if (!first.isNull() && !loadSuperseded())
                        emit messenger->picture(first);
                }
                if (!loadSuperseded())
                    whole = decodeWholePicture(picture, loadSuperseded);
            }
        } // the file and its bytes go before the picture is handed over
        whole.whole = true; // the end of the load, with a picture or without
        if (!loadSuperseded())
            emit messenger->picture(whole);
        loadWanted = nullptr;
    });
}

#include "stage_loader.moc"
