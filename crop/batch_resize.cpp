#include "crop/batch_resize.h"

#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <memory>

#include "app/globals.h"
#include "base/canvas.h"
#include "base/dialogs.h"
#include "base/files.h"
#include "base/gui_call.h"
#include "base/job_driver.h"
#include "base/integer_input.h"
#include "base/run_guard.h"
#include "base/run_progress.h"
#include "base/task_parcel.h"
#include "base/text_bytes.h"
#include "base/waits.h"
#include "crop/bmp_bytes.h"
#include "crop/crop_page.h"
#include "crop/name_cut.h"
#include "crop/resize_picture.h"
#include "pool/section_lock.h"
#include "pool/system_tools.h"
#include "pool/worker_pool.h"

namespace {
// The page whose list and log the tasks of the current run use, and the run's progress.
// GUI thread only: tasks reach them inside runOnGui; a page that is gone leaves it null.
QPointer<CropPage> runPage;
RunProgress* runProgress = nullptr;

// A work canvas larger than this many pixels is not made: an item asking for it fails.
constexpr qint64 canvasPixelLimit = qint64(256) << 20;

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

struct Settings {
    int width;
    int height;
    QString folder;
};

// A picture with transparency laid on the canvas's white: drawn as it is, the item the
// canvas held before would show through its clear parts and land in this item's file.
QImage onWhite(const QImage& picture)
{
    if (picture.isNull() || !picture.hasAlphaChannel())
        return picture;
    QImage flat(picture.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter(&flat).drawImage(0, 0, picture);
    return flat;
}

// Hands one item to the pool; false when the pool refused it (the item stays pending).
bool handOver(CropPage& page, int position)
{
    const CropList list = page.list();
    const QString path = list.text(position, cropcol::Path);
    const QString name = list.text(position, cropcol::Name);
    const std::int32_t number = parcel::open();
    parcel::writeText(number, path);
    parcel::writeText(number, name);
    page.appendLog(currentStamp() + QStringLiteral(" 正在执行：") + name);
    if (!gPool->post(resizeTask, position, number)) {
        parcel::close(number); // never handed over: nobody else will release it
        return false;
    }
    list.setText(position, cropcol::Mark, inProgressMark());
    return true;
}

// Every idle worker not yet fed gets the next item without a mark, from the top.
int feedIdleWorkers(CropPage& page)
{
    int pending = countPendingItems(page);
    for (int free = gPool->getIdleThreadCount() - gPool->getQueuedTaskCount(); free > 0 && pending > 0; --free) {
        const int position = page.listModel->firstEmptyMark();
        if (position < 0 || !handOver(page, position))
            break;
        pending = countPendingItems(page);
    }
    return pending;
}

// The item's mark and log line once its task is over. GUI thread.
void recordItem(CropPage& page, const QString& name, bool succeeded, const QString& logLine)
{
    const CropList list = page.list();
    const int q = list.find(name, cropcol::Name);
    if (q != -1)
        list.setText(q, cropcol::Mark, succeeded ? successMark() : failureMark());
    page.appendLog(logLine);
    if (runProgress)
        runProgress->advance();
}
} // namespace

int countPendingItems(const CropPage& page)
{
    return page.listModel->emptyMarkCount();
}

void chooseResizeOutputFolder(CropPage& page)
{
    const QString folder = files::recoverChosenPath(page.dialogs.chooseFolder(&page.window, QStringLiteral("选择目标目录")));
    if (!folder.isEmpty())
        page.resizeFolderBox->setText(displayName(folder));
}

void resizeTask(std::int32_t, std::int32_t parcelNumber)
{
    parcel::rewind(parcelNumber);
    const QString path = parcel::readText(parcelNumber);
    const QString name = parcel::readText(parcelNumber);
    parcel::close(parcelNumber);

    if (!gPool->waitUntilRunning())
        return;
    gPool->signalProgress();

    // The size and the folder are read when the task runs, so a change during a run
    // applies to the items handled afterwards.
    gLock->enter();
    const std::optional<Settings> settings = readOnGui([] {
        CropPage* page = runPage.data();
        if (!page)
            return Settings{0, 0, QString()};
        return Settings{readInteger(page->widthBox->text()), readInteger(page->heightBox->text()),
                        files::recoverChosenPath(page->resizeFolderBox->text())};
    });
    gLock->leave();
    if (!settings)
        return;

    // Decoding and scaling are the heavy part: they run in parallel, outside the lock.
    const QSize target(settings->width, settings->height);
    const bool sizeUsable = target.width() > 0 && target.height() > 0
        && qint64(target.width()) * target.height() <= canvasPixelLimit;
    const QImage picture = sizeUsable ? onWhite(decodeStretched(path, target)) : QImage();
    const QString output = settings->folder + QLatin1Char('/') + name + QStringLiteral(".jpg");
    QString piece;
    firstDotPiece(name, piece);

    // One item at a time on the work canvas, then into its file; the output never takes
    // the place of the item's own picture.
    gLock->enter();
    // The canvas's whole drawing once this item is on it; null when it could not be drawn.
    const std::optional<QImage> drawing = readOnGui([picture, target, piece, output] {
        CropPage* page = runPage.data();
        // An output named like a listed picture would replace that picture: the item fails.
        if (!page || picture.isNull() || page->listModel->find(output, cropcol::Path) != -1
            || !page->workCanvas->setDrawingSize(target.width(), target.height(), canvasPixelLimit))
            return QImage();
        page->workCanvas->drawPicture(picture, 0, 0, target.width(), target.height());
        page->appendLog(currentStamp() + QStringLiteral(" 裁剪：") + piece);
        return page->workCanvas->image();
    });
    bool written = false;
    if (drawing && !drawing->isNull() && !settings->folder.isEmpty() && !files::sameFile(output, path)) {
        const QByteArray bytes = bmp24Bytes(*drawing);
        written = !bytes.isEmpty() && files::writeWhole(output, bytes);
    }
    gLock->leave();
    if (!drawing)
        return;

    gLock->enter();
    runOnGui([name, written, output] {
        if (CropPage* page = runPage.data()) {
            const QString line = written ? currentStamp() + QStringLiteral(" 保存图片：") + output
                                         : currentStamp() + QStringLiteral(" 修改失败：") + name;
            recordItem(*page, name, written, line);
        }
    });
    gLock->leave();
}

void runBatchResize(CropPage& page)
{
    // Tasks of a running job wait for this thread; a second driver would stop the pool
    // under them. The click is refused until the run has ended, and leaves its log alone.
    if (RunGuard::active())
        return;
    page.clearLog();
    if (page.resizeFolderBox->text().isEmpty()) {
        page.showMessage(QStringLiteral("请选择需要保存的路径"));
        return;
    }
    RunGuard guard;
    runPage = &page;

    gPool->stop();
    if (!gPool->start({}, 20, {}, 1, {}))
        return;

    int pending = countPendingItems(page);
    RunProgress progress(page.window, pending);
    runProgress = &progress;
    struct Reset {
        ~Reset() { runProgress = nullptr; }
    } reset;

    if (feedPool(*gPool, pending, [&] { return feedIdleWorkers(page); }) == RunEnd::WindowClosed)
        return;
    page.appendLog(currentStamp() + QStringLiteral(" 执行分辨率修改完成"));

    if (drainPool(*gPool) != RunEnd::Finished)
        return;

    page.appendLog(currentStamp() + QStringLiteral(" 任务已完成"));
    gTools->trimWorkingSet();
}
