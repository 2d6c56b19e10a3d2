#pragma once
// A run over the crop list's items without a mark, as "修改分辨率" and "人脸裁剪" both go. The
// driver (base/job_driver) hands the items over from the top, each claiming its output in the
// run's BatchOutputs first, so that of two items of one output the first writes it and the
// other fails at once; each task makes its item's outcome outside the lock, and the item's mark
// and log lines follow from it in one trip to the GUI thread. What sets one run apart from the
// other is its ListRun.
#include <QString>
#include <QStringList>
#include <cstdint>

#include "crop/item_outcome.h"
#include "pool/worker_pool.h"

class BatchOutputs;
class CropPage;

// An item as its task receives it.
struct ListItem {
    QString path;
    QString name;
    QString folder;      // the output folder
    QStringList details; // what the run hands each item besides
};

// What an item's outcome shows: its mark and its log lines (each after a time stamp).
struct ItemReport {
    QString mark;
    QStringList logLines;
};

struct ListRun {
    TaskRoutine task; // posted for each item; calls runListTask with this run
    // Why the run cannot start (the message shown), or empty.
    QString (*refusal)(const CropPage& page);
    // The output folder and the details, read as each item is handed over, so that a change
    // during a run applies to the items handed over afterwards.
    QString (*folder)(const CropPage& page);
    QStringList (*details)(const CropPage& page);
    // Where an item of this name writes in `folder`.
    QString (*outputPath)(const QString& folder, const QString& name);
    // The item's outcome, on a worker.
    ItemResult (*work)(const ListItem& item, BatchOutputs& outputs);
    // What the outcome of the item of this name shows.
    ItemReport (*report)(const QString& name, const ItemResult& result);
    // Logged once every item has been handed over, when not empty.
    QString handedOverLine;
};

// Starts `run` over the page's list: refused while a job runs.
void runOverList(CropPage& page, const ListRun& run);

// The body of `run`'s task routine.
void runListTask(const ListRun& run, std::int32_t position, std::int32_t parcelNumber);
