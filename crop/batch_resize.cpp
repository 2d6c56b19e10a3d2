#include "crop/batch_resize.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QSize>
#include <memory>
#include <mutex>

#include "app/globals.h"
#include "base/dialogs.h"
#include "base/files.h"
#include "base/gui_call.h"
#include "base/job_driver.h"
#include "base/task_parcel.h"
#include "base/text_bytes.h"
#include "base/waits.h"
#include "crop/batch_item.h"
#include "crop/crop_page.h"
#include "crop/name_cut.h"
#include "crop/crop_list_model.h"
#include "pool/section_lock.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"

namespace {
// What the items of the current run share, read by the tasks.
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

QString successMark()
{
    return QStringLiteral("修改成功");
}
QString failureMark()
{
    return QStringLiteral("修改失败");
}
QString inProgressMark()
{
    return QStringLiteral("正在执行");
}

// Why an item failed, as its log line says it; empty for an item that did not fail.
QString failureReason(BatchItemOutcome outcome)
{
    switch (outcome) {
    case BatchItemOutcome::Written:
    case BatchItemOutcome::Cancelled:
        return {};
    case BatchItemOutcome::NoOutputName:
        return noOutputNameReason();
    case BatchItemOutcome::NoPicture:
        return QStringLiteral("图片无法读取");
    case BatchItemOutcome::TooLargeToHold:
        return QStringLiteral("图片过大");
    case BatchItemOutcome::TooLarge:
        return QStringLiteral("宽度和高度不正确");
    case BatchItemOutcome::ReplacesPicture:
        return QStringLiteral("不能覆盖原图片");
    case BatchItemOutcome::NameTaken:
        return QStringLiteral("不能覆盖同名图片");
    case BatchItemOutcome::WriteFailed:
        return QStringLiteral("文件写入失败");
    }
    return {};
}

// The item's mark and log lines once its task is over, on the item it was handed over for
// (found by its serial, wherever deletions moved it). GUI thread. An outcome of an earlier
// run finds a different generation and is dropped.
void recordItem(std::uint64_t generation, quint64 serial, int position, const QString& name,
                const BatchItemResult& result)
{
    CropPage* page = JobRun::page<CropPage>(generation);
    if (!page)
        return;
    const bool written = result.outcome == BatchItemOutcome::Written;
    const int at = page->listModel().positionOf(serial, position);
    if (at != -1)
        page->list().setText(at, cropcol::Mark, written ? successMark() : failureMark());
    if (written) {
        QString piece;
        firstDotPiece(name, piece);
        page->appendLog(currentStamp() + QStringLiteral(" 裁剪：") + displayName(piece));
        page->appendLog(currentStamp() + QStringLiteral(" 保存图片：") + displayName(result.output));
    } else {
        page->appendLog(currentStamp() + QStringLiteral(" 修改失败：") + displayName(name) + QLatin1Char(' ') + failureReason(result.outcome));
    }
    JobRun::advance();
}

// Hands one item to the pool with the size and folder the boxes hold now, so a change during
// a run applies to the items handed over afterwards; false when the pool refused it (the
// item stays pending).
bool handOver(CropPage& page, int position)
{
    const CropList list = page.list();
    const QString path = list.text(position, cropcol::Path);
    const QString name = list.text(position, cropcol::Name);
    const QString folder = page.outputFolder();
    // An item whose name names no file fails at once and claims no output. Of two items of
    // one name, the first handed over writes the output and the other fails at once instead
    // of replacing it.
    const bool named = servesAsOutputName(name);
    if (!named || !currentOutputs()->claim(folder, name)) {
        page.appendLog(currentStamp() + QStringLiteral(" 正在执行：") + displayName(name));
        recordItem(JobRun::latestGeneration(), page.listModel().serialAt(position), position, name,
                   named ? BatchItemResult{BatchItemOutcome::NameTaken, batchOutputPath(folder, name)}
                         : BatchItemResult{BatchItemOutcome::NoOutputName, {}});
        return true;
    }
    const std::int32_t number = parcel::open();
    parcel::writeText(number, path);
    parcel::writeText(number, name);
    parcel::writeText(number, folder);
    const QSize size = page.targetSize();
    parcel::writeText(number, QString::number(size.width()));
    parcel::writeText(number, QString::number(size.height()));
    parcel::writeText(number, QString::number(page.listModel().serialAt(position)));
    parcel::setGeneration(number, JobRun::latestGeneration());
    page.appendLog(currentStamp() + QStringLiteral(" 正在执行：") + displayName(name));
    if (!gPool->post(resizeTask, position, number)) {
        parcel::close(number); // never handed over: nobody else will release it
        return false;
    }
    list.setText(position, cropcol::Mark, inProgressMark());
    return true;
}

} // namespace

int countPendingItems(const CropPage& page)
{
    return page.listModel().emptyMarkCount();
}

void CropPage::chooseResizeFolder()
{
    const QString folder = dialogs.chooseFolder(&host, QStringLiteral("选择目标目录"));
    if (!folder.isEmpty())
        resizeFolder.choose(folder);
}

void resizeTask(std::int32_t position, std::int32_t parcelNumber)
{
    parcel::rewind(parcelNumber);
    BatchItem item;
    item.path = parcel::readText(parcelNumber);
    item.name = parcel::readText(parcelNumber);
    item.folder = parcel::readText(parcelNumber);
    item.width = parcel::readText(parcelNumber).toInt();
    item.height = parcel::readText(parcelNumber).toInt();
    const quint64 serial = parcel::readText(parcelNumber).toULongLong();
    const std::uint64_t generation = parcel::generation(parcelNumber);
    parcel::close(parcelNumber);

    if (!gPool->waitUntilRunning())
        return;
    gPool->signalProgress();
    const std::shared_ptr<BatchOutputs> outputs = currentOutputs();
    if (!outputs)
        return;

    // The whole item (decode, stretch, write) runs in parallel with the others, outside the
    // lock; the window hears of it once, with its mark and its log lines together.
    const BatchItemResult result = resizeItem(item, *outputs);
    if (result.outcome == BatchItemOutcome::Cancelled)
        return;
    gLock->enter();
    runOnGui([generation, serial, position, name = item.name, result] {
        recordItem(generation, serial, position, name, result);
    });
    gLock->leave();
}

void runBatchResize(CropPage& page)
{
    // The click is refused until the run under way has ended, and leaves its log alone.
    if (JobRun::underWay())
        return;
    page.clearLog();
    if (page.outputFolder().isEmpty()) {
        page.showMessage(QStringLiteral("请选择需要保存的路径"));
        return;
    }
    const QSize size = page.targetSize();
    if (!batchSizeAccepted(size.width(), size.height())) {
        page.showMessage(QStringLiteral("请输入正确的宽度和高度"));
        return;
    }
    JobRun run(page, *gPool);
    if (!run.startPool(20))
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
    steps.countPending = [&page] { return countPendingItems(page); };
    // The next item without a mark, from the top.
    steps.handOverNext = [&page](int) {
        const int position = page.listModel().firstEmptyMark();
        return position >= 0 && handOver(page, position);
    };
    steps.handedOver = [&page] { page.appendLog(currentStamp() + QStringLiteral(" 执行分辨率修改完成")); };
    steps.finished = [&page] {
        page.appendLog(currentStamp() + QStringLiteral(" 任务已完成"));
        gTools->trimWorkingSet();
    };
    run.run(page.window(), steps);
}
