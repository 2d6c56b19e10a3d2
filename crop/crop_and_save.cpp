#include "crop/crop_and_save.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTimer>

#include "base/dialogs.h"
#include "files/files.h"
#include "base/gui_call.h"
#include "files/leftover_temporaries.h"
#include "files/text_bytes.h"
#include "files/trash.h"
#include "base/waits.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/name_cut.h"
#include "crop/stage.h"

namespace {
// A file that will not go (locked, or a folder by the same name) is tried this often,
// 5 ms apart, instead of for ever.
constexpr int removalTries = 400;

// Lets messages through until the stage's picture is whole, so that the file holds the whole
// picture and never the first one shown while it was decoded. False when the window closes
// first.
bool awaitWholePicture(Stage& stage)
{
    const auto done = [&stage] { return stage.pictureWhole() || windowClosing(); };
    if (!done()) {
        QEventLoop loop;
        const auto quitWhenDone = [&loop, done] {
            if (done())
                loop.quit();
        };
        QObject::connect(&stage, &Stage::pictureArrived, &loop, quitWhenDone);
        // A load can also end without a picture arriving (several files dropped meanwhile clear
        // the stage), and the closing flag sends no signal: look again now and then.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, &loop, quitWhenDone);
        look.start(20);
        loop.exec();
    }
    return stage.pictureWhole() && !windowClosing();
}
} // namespace

// The ids of the listed pictures, looked up only when something is at `output`: nothing that
// is not there yet can be a listed picture.
files::FileIdSet listedPictures(const CropListModel& list, const QString& output)
{
    files::FileIdSet ids;
    if (!files::entryId(output))
        return ids;
    for (int i = 0; i < list.count(); ++i)
        ids.add(list.text(i, cropcol::Path));
    return ids;
}

QString cropOutputPath(const QString& folder, const QString& name)
{
    QString piece;
    if (!servesAsOutputName(name) || !firstDotPiece(name, piece))
        return {};
    return folder + QLatin1Char('/') + piece + QStringLiteral(".jpg");
}

CropOutcome cropAndSave(const CropRequest& request)
{
    if (request.folder.isEmpty())
        return {CropOutcome::NoFolder, {}};
    if (!servesAsOutputName(request.name))
        return {CropOutcome::NoOutputName, {}, request.name};
    const QString output = cropOutputPath(request.folder, request.name);
    if (output.isEmpty())
        return {CropOutcome::NoName, {}};
    // Only the item's whole picture is saved: a stage without it would save its background,
    // or a picture coarser than the item, and report a success for a crop never made.
    switch (request.shown) {
    case StageHolding::Whole:
        break;
    case StageHolding::Reduced:
    case StageHolding::TooLarge:
        return {CropOutcome::TooLarge, output, request.name};
    case StageHolding::Unreadable:
    case StageHolding::Nothing:
        return {CropOutcome::Unreadable, output, request.name};
    }
    // A crop never takes the place of a picture: the shown one's own file, or any listed one,
    // however the folder is written ("/out/", "/out/./", a link to the listed folder) and
    // whether a link at the output name leads to it.
    if (files::sameFile(output, request.source) || (request.isListedPicture && request.isListedPicture(output)))
        return {CropOutcome::WouldReplaceSource, output};
    files::removeLeftoverTemporaries(request.folder);
    if (!files::writeWhole(output, request.picture))
        return {CropOutcome::WriteFailed, output};
    if (!request.removeSource)
        return {CropOutcome::Saved, output};
    if (request.source.isEmpty())
        return {CropOutcome::NoSourcePath, output};
    if (files::isArchiveMember(request.source))
        return {CropOutcome::SourceInArchive, output, request.name};
    if (!files::pathExists(request.source))
        return {CropOutcome::SourceMissing, output};
    TrashOutcome removed = TrashOutcome::Failed;
    for (int attempt = 0; attempt < removalTries && files::pathExists(request.source); ++attempt) {
        removed = moveToTrash(request.source);
        if (removed != TrashOutcome::Failed)
            break;
        timerWait(5);
    }
    if (files::pathExists(request.source) && removed == TrashOutcome::Failed)
        return {CropOutcome::SourceKept, output};
    return {removed == TrashOutcome::Deleted ? CropOutcome::SourceDeleted : CropOutcome::SourceTrashed, output};
}

void CropPage::chooseCropFolder()
{
    const QString folder = dialogs.chooseFolder(&host, QStringLiteral("选择裁剪图片存放路径"));
    if (!folder.isEmpty())
        cropFolder.choose(folder);
}

CropRequest CropPage::cropRequest() const
{
    const CropListModel* listed = model;
    return {shownName, shownPath, cropFolder.path(), deleteSourceBox->isChecked(), {},
            [listed](const QString& path) { return listedPictures(*listed, path).holds(path); }};
}

void CropPage::cropClicked()
{
    if (cropUnderWay)
        return;
    cropUnderWay = true;
    const auto underWay = qScopeGuard([this] { cropUnderWay = false; });
    clearLog();
    const QString folder = cropFolder.path();
    if (!folder.isEmpty() && !cropOutputPath(folder, shownName).isEmpty() && !awaitWholePicture(*stage))
        return;
    // Read after the wait: another item clicked meanwhile is what the stage shows now.
    CropRequest request = cropRequest();
    request.shown = stage->holding();
    if (!request.folder.isEmpty() && !cropOutputPath(request.folder, request.name).isEmpty()
        && request.shown == StageHolding::Whole)
        request.picture = stage->snapshotArea(0, 0, Stage::stageWidth, Stage::stageHeight);
    reportCropOutcome(*this, cropAndSave(request));
}

void reportCropOutcome(CropPage& page, const CropOutcome& outcome)
{
    const auto log = [&page](const char* suffix) { page.appendLog(currentStamp() + QString::fromUtf8(suffix)); };
    // Every outcome is named here, and none by a default: a new one must be given its words.
    switch (outcome.step) {
    case CropOutcome::NoFolder:
        return page.showMessage(QStringLiteral("请选择存放路径"));
    case CropOutcome::NoName:
        return page.showMessage(QStringLiteral("请先在列表中点选要裁剪的图片"));
    case CropOutcome::NoOutputName:
        log(" 修改图片失败");
        return page.showMessage(noOutputNameReason() + QStringLiteral("：") + displayName(outcome.name));
    case CropOutcome::Unreadable:
        log(" 修改图片失败");
        return page.showMessage(QStringLiteral("图片无法读取，未裁剪：") + displayName(outcome.name));
    case CropOutcome::TooLarge:
        log(" 修改图片失败");
        return page.showMessage(QStringLiteral("图片过大，未裁剪：") + displayName(outcome.name));
    case CropOutcome::WouldReplaceSource:
        log(" 修改图片失败");
        return page.showMessage(QStringLiteral("不能覆盖原图片：") + displayName(outcome.output));
    case CropOutcome::WriteFailed:
        log(" 修改图片失败");
        return page.showMessage(QStringLiteral("文件写入失败：") + displayName(outcome.output));
    case CropOutcome::Saved:
        log(" 修改图片成功");
        return page.showMessage(QStringLiteral("保存成功"));
    case CropOutcome::NoSourcePath:
        log(" 修改图片成功");
        return page.showMessage(QStringLiteral("没有删除路径"));
    case CropOutcome::SourceMissing:
        log(" 修改图片成功");
        return page.showMessage(QStringLiteral("文件不存在，删除失败"));
    case CropOutcome::SourceInArchive: {
        // Said, not refused: the crop is made, only the archive stays as it is.
        const QString kept = QStringLiteral("压缩包内的图片不会被删除：") + displayName(outcome.name);
        log(" 修改图片成功");
        page.appendLog(currentStamp() + QLatin1Char(' ') + kept);
        return page.showMessage(kept);
    }
    case CropOutcome::SourceKept:
        log(" 修改图片成功");
        log(" 文件删除失败");
        return page.showMessage(QStringLiteral("文件删除失败"));
    case CropOutcome::SourceTrashed:
    case CropOutcome::SourceDeleted:
        log(" 修改图片成功");
        log(" 文件已删除");
        return page.showMessage(QStringLiteral("文件已删除"));
    }
}
