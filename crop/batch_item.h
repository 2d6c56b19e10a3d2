#pragma once
// One item of the batch resize as a value, computed on a worker apart from the window: the
// item's picture decoded within the decode budget, stretched to the target size on the work
// canvas's white and written whole as a 24-bit BMP under its output name. What the run's
// items share (the pictures no output may replace, the names already written) is a
// BatchOutputs. Reentrant: workers call it in parallel.
#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>

#include "files/files.h"
#include "base/gui_call.h"
#include "files/leftover_temporaries.h"
#include "crop/item_outcome.h"
#include <stop_token>

struct BatchItem {
    QString path;   // the item's file
    QString name;   // its file name
    QString folder; // the output folder
    int width = 0;  // the target size
    int height = 0;
};

// Sizes a batch accepts: whole numbers from 1 to 20000 whose product is at most 256
// megapixels.
constexpr int batchSideLimit = 20000;
constexpr qint64 batchPixelLimit = qint64(256) << 20;
bool batchSizeAccepted(int width, int height);

// The output of an item: folder + "/" + its whole name + ".jpg".
QString batchOutputPath(const QString& folder, const QString& name);

// What the items of one run share. Thread-safe.
class BatchOutputs {
public:
    // `listed`: the list's pictures when the run starts; their ids are read only once an
    // output turns out to exist already.
    explicit BatchOutputs(QStringList listed);
    // A picture listed while the run goes on.
    void addListed(const QString& path);
    // True when `output` is, or leads to, a listed picture.
    bool replacesListed(const QString& output);
    // Claims the output of an item for this run, in the order the items are handed over:
    // false when an earlier item of the run has it already (the same folder however
    // written, the same name), and then the item must not write.
    bool claim(const QString& folder, const QString& name);
    // Removes the leftovers of dead writers from an output folder, the first time an item
    // of the run writes there.
    void sweepLeftovers(const QString& folder) { leftovers_.sweep(folder); }

private:
    std::mutex lock_;
    QStringList listed_;
    bool idsRead_ = false;
    files::FileIdSet ids_;
    QSet<QByteArray> claimed_;
    files::LeftoverSweep leftovers_;
};

ItemResult resizeItem(const BatchItem& item, BatchOutputs& outputs, std::stop_token stop = windowClosingToken());
