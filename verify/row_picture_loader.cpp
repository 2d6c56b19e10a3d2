#include "verify/row_picture_loader.h"

#include "base/gui_call.h"
#include "base/worker_hold.h"
#include "picture/display_decode.h"
#include "picture/picture_check.h"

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

WorkerHold& rowPictureHold()
{
    static WorkerHold hold;
    return hold;
}

// Sends a load's picture from its pool thread. The worker owns it; the queued connection to the
// load's guard is what carries the picture over, and it ends with the guard.
class RowPictureMessenger : public QObject {
    Q_OBJECT
signals:
    void picture(const RowPicture& picture);
};

RowPictureLoader::RowPictureLoader(QSize box, QObject* parent) : QObject(parent), box(box)
{
    pool.setMaxThreadCount(1);
}

RowPictureLoader::~RowPictureLoader()
{
    cancel();
}

void RowPictureLoader::cancel()
{
    ++*wanted;
    delete guard;
    guard = nullptr;
}

void RowPictureLoader::deliver(const RowPicture& picture)
{
    // The load is over: its guard goes once this call is done, and with it the connection.
    guard->deleteLater();
    guard = nullptr;
    emit pictureReady(picture);
}

void RowPictureLoader::load(const QString& path, const QString& name)
{
    cancel();
    const quint64 generation = wanted->load();
    guard = new QObject(this);
    auto messenger = std::make_shared<RowPictureMessenger>();
    connect(messenger.get(), &RowPictureMessenger::picture, guard, [this](const RowPicture& p) { deliver(p); },
            Qt::QueuedConnection);
    // Copies only: the path, the name, the box, the generation and the shared counter.
    pool.start([path, name, box = box, generation, wanted = wanted, messenger] {
        rowPictureHold().pass();
        loadWanted = wanted.get();
        loadGeneration = generation;
        if (!loadSuperseded()) {
            DisplayRequest request;
            request.box = box;
            RowPicture shown{path, name, decodeFileForDisplay(path, request, loadSuperseded).image, {}};
            if (!loadSuperseded())
                shown.measured = probePictureFile(path);
            if (!loadSuperseded())
                emit messenger->picture(shown);
        }
        loadWanted = nullptr;
    });
}

#include "row_picture_loader.moc"
