#include "crop/list_run.h"

#include <QScopeGuard>
#include <memory>
#include <mutex>

#include "base/globals.h"
#include "base/job_driver.h"
#include "base/job_task.h"
#include "files/text_bytes.h"
#include "base/waits.h"
#include "crop/batch_item.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/name_cut.h"
#include "pool/system_tools.h"

namespace {
// The outputs' guard of the run under way, read by its tasks.
std::mutex outputsLock;
std::shared_ptr<BatchOutputs> runOutputs;

std::shared_ptr<BatchOutputs> currentOutputs()
{
    std::lock_guard guard(outputsLock);
    return runOutputs;
}

void setCurrentOutputs(std::shared_ptr<BatchOutputs> outputs)
{
    std::lock_guard guard(outputsLock);
    runOutputs = std::move(outputs);
}

// The item's mark and log lines once its task is over, on the item it was handed over for
// (found by its serial, wherever deletions moved it). GUI thread. An outcome of an earlier
// run finds a different generation and is dropped.
void recordItem(const ListRun& run, std::uint64_t generation, quint64 serial, int position, const QString& name,
                const ItemResult& result)
{
    CropPage* page = JobRun::page<CropPage>(generation);
    if (!page)
        return;
    const ItemReport report = run.report(name, result);
    const int at = page->listModel().positionOf(serial, position);
    if (at != -1)
        page->list().setText(at, cropcol::Mark, report.mark);
    for (const QString& line : report.logLines)
        page->appendLog(currentStamp() + line);
    JobRun::advance();
}

// Hands one item to the pool; false when the pool refused it (the item stays pending).
bool handOver(CropPage& page, const ListRun& run, int position)
{
    const CropList list = page.list();
    const QString path = list.text(position, cropcol::Path);
    const QString name = list.text(position, cropcol::Name);
    const QString folder = run.folder(page);
    const quint64 serial = page.listModel().serialAt(position);
    page.appendLog(currentStamp() + QStringLiteral(" 正在执行：") + displayName(name));
    // An item whose name names no file fails at once and claims no output.
    if (!servesAsOutputName(name)) {
        recordItem(run, JobRun::latestGeneration(), serial, position, name, {ItemOutcome::NoOutputName, {}});
        return true;
    }
    const QString output = run.outputPath(folder, name);
    if (!currentOutputs()->claim(folder, output.mid(output.lastIndexOf(QLatin1Char('/')) + 1))) {
        recordItem(run, JobRun::latestGeneration(), serial, position, name, {ItemOutcome::NameTaken, output});
        return true;
    }
    if (!postTask(*gPool, run.task, position, QStringList{path, name, folder, QString::number(serial)} + run.details(page),
                  JobRun::latestGeneration()))
        return false;
    list.setText(position, cropcol::Mark, QStringLiteral("正在执行"));
    return true;
}

} // namespace

void runListTask(const ListRun& run, std::int32_t position, std::int32_t parcelNumber)
{
    runTask(*gPool, *gLock, parcelNumber, [&run, position](const TaskInput& input) -> std::function<void()> {
        const std::shared_ptr<BatchOutputs> outputs = currentOutputs();
        if (!outputs)
            return {};
        const QStringList& t = input.texts;
        const ListItem item{t.value(0), t.value(1), t.value(2), t.mid(4)};
        const quint64 serial = t.value(3).toULongLong();
        // The whole item runs in parallel with the others, outside the lock; the window hears
        // of it once, with its mark and its log lines together.
        const ItemResult result = run.work(item, *outputs);
        if (result.outcome == ItemOutcome::Cancelled)
            return {};
        return [&run, generation = input.generation, serial, position, name = item.name, result] {
            recordItem(run, generation, serial, position, name, result);
        };
    });
}

void runOverList(CropPage& page, const ListRun& run)
{
    // The click is refused until the run under way has ended, and leaves its log alone.
    if (JobRun::underWay())
        return;
    page.clearLog();
    if (const QString refusal = run.refusal(page); !refusal.isEmpty()) {
        page.showMessage(refusal);
        return;
    }
    JobRun job(page, *gPool);
    if (!job.startPool(20))
        return;

    // The listed pictures no output may replace: those listed now, and those listed while
    // the run goes on.
    const CropListModel* model = &page.listModel();
    QStringList listed;
    for (int i = 0; i < model->count(); ++i)
        listed << model->text(i, cropcol::Path);
    const auto outputs = std::make_shared<BatchOutputs>(std::move(listed));
    setCurrentOutputs(outputs);
    const QMetaObject::Connection watch = QObject::connect(
        model, &CropListModel::dataChanged, &page, [outputs, model](const QModelIndex& from, const QModelIndex& to) {
            if (from.column() <= cropcol::Path && to.column() >= cropcol::Path)
                for (int row = from.row(); row <= to.row(); ++row)
                    outputs->addListed(model->text(row, cropcol::Path));
        });
    const auto forget = qScopeGuard([watch] {
        QObject::disconnect(watch);
        setCurrentOutputs(nullptr);
    });

    JobSteps steps;
    steps.countPending = [&page] { return page.listModel().emptyMarkCount(); };
    // The next item without a mark, from the top.
    steps.handOverNext = [&page, &run](int) {
        const int position = page.listModel().firstEmptyMark();
        return position >= 0 && handOver(page, run, position);
    };
    if (!run.handedOverLine.isEmpty())
        steps.handedOver = [&page, &run] { page.appendLog(currentStamp() + run.handedOverLine); };
    steps.finished = [&page] {
        page.appendLog(currentStamp() + QStringLiteral(" 任务已完成"));
        gTools->trimWorkingSet();
    };
    job.run(page.window(), steps);
}
