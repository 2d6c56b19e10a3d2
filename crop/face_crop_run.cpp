#include "crop/face_crop_run.h"

#include <QScopeGuard>
#include <memory>
#include <mutex>

#include "app/globals.h"
#include "base/gui_call.h"
#include "base/job_driver.h"
#include "base/task_parcel.h"
#include "base/text_bytes.h"
#include "base/waits.h"
#include "crop/batch_item.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/face_crop.h"
#include "crop/name_cut.h"
#include "pool/section_lock.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"

namespace {

// What the items of the current run share, read by the tasks: the outputs' guard and the
// stage's background, taken when the run starts.
struct FaceCropShared {
    FaceCropShared(QStringList listed, const QColor& colour) : outputs(std::move(listed)), background(colour) {}
    BatchOutputs outputs;
    const QColor background;
};

std::mutex sharedLock;
std::shared_ptr<FaceCropShared> runShared;

std::shared_ptr<FaceCropShared> currentShared()
{
    std::lock_guard guard(sharedLock);
    return runShared;
}

void setCurrentShared(std::shared_ptr<FaceCropShared> shared)
{
    std::lock_guard guard(sharedLock);
    runShared = std::move(shared);
}

QString markOf(FaceCropOutcome outcome)
{
    switch (outcome) {
    case FaceCropOutcome::Cropped:
        return QStringLiteral("裁剪成功");
    case FaceCropOutcome::NoFace:
        return QStringLiteral("未找到人脸");
    case FaceCropOutcome::NoOutputName:
    case FaceCropOutcome::NoPicture:
    case FaceCropOutcome::TooLargeToHold:
    case FaceCropOutcome::ReplacesPicture:
    case FaceCropOutcome::NameTaken:
    case FaceCropOutcome::WriteFailed:
    case FaceCropOutcome::Cancelled:
        return QStringLiteral("裁剪失败");
    }
    return {};
}

// The item's mark and log line once its task is over, on the item it was handed over for
// (found by its serial, wherever deletions moved it). GUI thread. An outcome of an earlier
// run finds a different generation and is dropped.
void recordItem(std::uint64_t generation, quint64 serial, int position, const QString& name,
                const FaceCropResult& result)
{
    CropPage* page = JobRun::page<CropPage>(generation);
    if (!page)
        return;
    const int at = page->listModel().positionOf(serial, position);
    if (at != -1)
        page->list().setText(at, cropcol::Mark, markOf(result.outcome));
    switch (result.outcome) {
    case FaceCropOutcome::Cropped:
        page->appendLog(currentStamp() + QStringLiteral(" 保存图片：") + displayName(result.output));
        break;
    case FaceCropOutcome::NoFace:
        page->appendLog(currentStamp() + QStringLiteral(" 未找到人脸：") + displayName(name));
        break;
    case FaceCropOutcome::NoOutputName:
    case FaceCropOutcome::NoPicture:
    case FaceCropOutcome::TooLargeToHold:
    case FaceCropOutcome::ReplacesPicture:
    case FaceCropOutcome::NameTaken:
    case FaceCropOutcome::WriteFailed:
    case FaceCropOutcome::Cancelled:
        page->appendLog(currentStamp() + QStringLiteral(" 裁剪失败：") + displayName(name) + QLatin1Char(' ')
                        + faceCropFailure(result.outcome));
        break;
    }
    JobRun::advance();
}

// Hands one item to the pool; false when the pool refused it (the item stays pending).
bool handOver(CropPage& page, int position)
{
    const CropList list = page.list();
    const QString path = list.text(position, cropcol::Path);
    const QString name = list.text(position, cropcol::Name);
    const QString folder = page.cropOutputFolder();
    page.appendLog(currentStamp() + QStringLiteral(" 正在执行：") + displayName(name));
    // An item whose name names no file fails at once and claims no output. Of two items of
    // one output name, the first handed over writes it and the other fails at once instead of
    // replacing it.
    QString piece;
    firstDotPiece(name, piece);
    const bool named = servesAsOutputName(name);
    if (!named || !currentShared()->outputs.claim(folder, piece + QStringLiteral(".jpg"))) {
        recordItem(JobRun::latestGeneration(), page.listModel().serialAt(position), position, name,
                   named ? FaceCropResult{FaceCropOutcome::NameTaken, faceCropOutputPath(folder, name)}
                         : FaceCropResult{FaceCropOutcome::NoOutputName, {}});
        return true;
    }
    const std::int32_t number = parcel::open();
    parcel::writeText(number, path);
    parcel::writeText(number, name);
    parcel::writeText(number, folder);
    parcel::writeText(number, QString::number(page.listModel().serialAt(position)));
    parcel::setGeneration(number, JobRun::latestGeneration());
    if (!gPool->post(faceCropTask, position, number)) {
        parcel::close(number); // never handed over: nobody else will release it
        return false;
    }
    list.setText(position, cropcol::Mark, QStringLiteral("正在执行"));
    return true;
}

} // namespace

void faceCropTask(std::int32_t position, std::int32_t parcelNumber)
{
    parcel::rewind(parcelNumber);
    FaceCropItem item;
    item.path = parcel::readText(parcelNumber);
    item.name = parcel::readText(parcelNumber);
    item.folder = parcel::readText(parcelNumber);
    const quint64 serial = parcel::readText(parcelNumber).toULongLong();
    const std::uint64_t generation = parcel::generation(parcelNumber);
    parcel::close(parcelNumber);

    if (!gPool->waitUntilRunning())
        return;
    gPool->signalProgress();
    const std::shared_ptr<FaceCropShared> shared = currentShared();
    if (!shared)
        return;
    item.background = shared->background;
    const FaceCropResult result = faceCropItem(item, shared->outputs);
    if (result.outcome == FaceCropOutcome::Cancelled)
        return;
    gLock->enter();
    runOnGui([generation, serial, position, name = item.name, result] {
        recordItem(generation, serial, position, name, result);
    });
    gLock->leave();
}

void runFaceCrop(CropPage& page)
{
    // The click is refused until the run under way has ended, and leaves its log alone.
    if (JobRun::underWay())
        return;
    page.clearLog();
    if (page.cropOutputFolder().isEmpty()) {
        page.showMessage(QStringLiteral("请选择存放路径"));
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
    const auto shared = std::make_shared<FaceCropShared>(std::move(listed), page.stageBackground());
    setCurrentShared(shared);
    const QMetaObject::Connection watch = QObject::connect(
        model, &CropListModel::dataChanged, &page, [shared, model](const QModelIndex& from, const QModelIndex& to) {
            if (from.column() <= cropcol::Path && to.column() >= cropcol::Path)
                for (int row = from.row(); row <= to.row(); ++row)
                    shared->outputs.addListed(model->text(row, cropcol::Path));
        });
    const auto forget = qScopeGuard([watch] {
        QObject::disconnect(watch);
        setCurrentShared(nullptr);
    });

    JobSteps steps;
    steps.countPending = [&page] { return page.listModel().emptyMarkCount(); };
    // The next item without a mark, from the top.
    steps.handOverNext = [&page](int) {
        const int position = page.listModel().firstEmptyMark();
        return position >= 0 && handOver(page, position);
    };
    steps.finished = [&page] {
        page.appendLog(currentStamp() + QStringLiteral(" 任务已完成"));
        gTools->trimWorkingSet();
    };
    run.run(page.window(), steps);
}
