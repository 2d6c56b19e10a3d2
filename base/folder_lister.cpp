#include "base/folder_lister.h"

#include <QThreadPool>
#include <chrono>
#include <memory>

#include "files/files.h"

namespace {
// A batch goes once it holds this many entries, or once this long has passed since the last
// one: each costs the GUI thread a merge into the entries it has, so they come few and large
// from a fast disk, and still steadily from a slow one.
constexpr std::size_t batchEntries = 2000;
constexpr auto batchInterval = std::chrono::milliseconds(50);
} // namespace

// Sends a listing's batches from its pool thread. The worker owns it; the queued connection
// to the listing's guard is what carries them over, and it ends with the guard.
class FolderMessenger : public QObject {
    Q_OBJECT
signals:
    void batch(const std::shared_ptr<FolderBatch>& entries);
    void done();
};

namespace {
void readFolder(const QString& folder, const FolderFilter& filter, const std::stop_token& stop,
                FolderMessenger& messenger)
{
    files::FolderReader reader;
    if (reader.open(folder)) {
        FolderEntryMaker maker;
        auto batch = std::make_shared<FolderBatch>();
        auto sent = std::chrono::steady_clock::now();
        QString name;
        while (!stop.stop_requested() && reader.next(name)) {
            if (std::optional<FolderEntry> entry = maker.make(folder, name, filter))
                batch->push_back(std::move(*entry));
            const auto now = std::chrono::steady_clock::now();
            if (batch->size() >= batchEntries || (!batch->empty() && now - sent >= batchInterval)) {
                emit messenger.batch(batch);
                batch = std::make_shared<FolderBatch>();
                sent = now;
            }
        }
        if (!batch->empty() && !stop.stop_requested())
            emit messenger.batch(batch);
    }
    if (!stop.stop_requested())
        emit messenger.done();
}
} // namespace

FolderLister::FolderLister(QObject* parent) : QObject(parent)
{
}

FolderLister::~FolderLister()
{
    cancel();
}

void FolderLister::cancel()
{
    stop.request_stop();
    delete guard;
    guard = nullptr;
}

void FolderLister::list(const QString& folder, const FolderFilter& filter)
{
    cancel();
    stop = std::stop_source();
    guard = new QObject(this);
    auto messenger = std::make_shared<FolderMessenger>();
    connect(messenger.get(), &FolderMessenger::batch, guard,
            [this](const std::shared_ptr<FolderBatch>& entries) { emit entriesRead(*entries); }, Qt::QueuedConnection);
    connect(messenger.get(), &FolderMessenger::done, guard, [this] {
        // The listing is over: its guard goes once this call is done, and with it the connection.
        guard->deleteLater();
        guard = nullptr;
        emit finished();
    }, Qt::QueuedConnection);
    // Copies only: the folder, the filter, the stop token and the messenger.
    QThreadPool::globalInstance()->start(
        [folder, filter, token = stop.get_token(), messenger] { readFolder(folder, filter, token, *messenger); });
}

#include "folder_lister.moc"
