#pragma once
// Reading a folder for the file dialogs off the GUI thread, on Qt's global thread pool (never
// on the worker pool, which the jobs stop and restart). The entries come back in batches, as
// the toolkit's own dialog gets them, so that a folder of tens of thousands fills in while the
// window stays live.
// Batches come by a queued signal to a guard object that lives exactly as long as its listing
// is the wanted one: a newer listing, a cancel or the lister's end deletes it, and whatever the
// old listing still sends goes nowhere. Its reader notices at its next entry and stops.
#include <QObject>
#include <QString>
#include <stop_token>
#include <vector>

#include "base/folder_entry.h"

using FolderBatch = std::vector<FolderEntry>;

class FolderLister : public QObject {
    Q_OBJECT
public:
    explicit FolderLister(QObject* parent = nullptr);
    ~FolderLister() override;

    // Starts listing the entries of `folder` that `filter` keeps, superseding the listing
    // under way.
    void list(const QString& folder, const FolderFilter& filter);
    // Drops the listing under way.
    void cancel();
    // From list() until its last batch has been handed over (or it was dropped).
    bool busy() const { return guard != nullptr; }

signals:
    // On the GUI thread, for the wanted listing only; the receiver may take the entries.
    void entriesRead(FolderBatch& batch);
    // After the wanted listing's last batch; also when the folder could not be read.
    void finished();

private:
    QObject* guard = nullptr; // the wanted listing's receiver; null when none is under way
    std::stop_source stop;
};
