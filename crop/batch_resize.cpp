/*
 * Plugs the resolution batch into the shared list runner. resizeRun bundles the pieces the runner
 * calls: the task, a pre-run check of the page that returns an empty string to let the run start,
 * the output folder, the size captured per item, the output naming, the per-item work and its
 * report line. resizeTask and runBatchResize both pass this same bundle on.
 */
#include "crop/batch_resize.h"

#include <QSize>

#include "base/dialogs.h"
#include "files/text_bytes.h"
#include "crop/batch_item.h"
#include "crop/crop_page.h"
#include "crop/list_run.h"
#include "crop/name_cut.h"

namespace {

ItemReport resizeReport(const QString& name, const ItemResult& result)
{
    // A stretch looks for no face: it writes its item or fails.
    if (result.outcome != ItemOutcome::Written)
        return {QStringLiteral("修改失败"),
                {QStringLiteral(" 修改失败：") + displayName(name) + QLatin1Char(' ') + itemFailure(result.outcome)}};
    // The success report names the first "." piece of the name as the crop, while the file itself
    // is named from the whole name by batchOutputPath.
    QString piece;
    firstDotPiece(name, piece);
    return {QStringLiteral("修改成功"),
            {QStringLiteral(" 裁剪：") + displayName(piece), QStringLiteral(" 保存图片：") + displayName(result.output)}};
}

const ListRun resizeRun{
    resizeTask,
    [](const CropPage& page) {
        // A missing folder is reported before the size is looked at. For the size, 20000 × 20000
        // is refused: its 400,000,000 pixels exceed 256 × 2^20 = 268,435,456.
        if (page.outputFolder().isEmpty())
            return QStringLiteral("请选择需要保存的路径");
        const QSize size = page.targetSize();
        return batchSizeAccepted(size.width(), size.height()) ? QString() : QStringLiteral("请输入正确的宽度和高度");
    },
    [](const CropPage& page) { return page.outputFolder(); },
    // The size the boxes hold when the item is handed over.
    [](const CropPage& page) {
        const QSize size = page.targetSize();
        // The size travels as text in the item's details. The resize lambda reads it back with
        // toInt, and a missing entry reads as 0.
        return QStringList{QString::number(size.width()), QString::number(size.height())};
    },
    batchOutputPath,
    [](const ListItem& item, BatchOutputs& outputs) {
        return resizeItem({item.path, item.name, item.folder, item.details.value(0).toInt(), item.details.value(1).toInt()},
                          outputs);
    },
    resizeReport,
    QStringLiteral(" 执行分辨率修改完成"),
};

} // namespace

int countPendingItems(const CropPage& page)
{
    // Read from the model's running count of empty marks, so no rows are scanned.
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
    runListTask(resizeRun, position, parcelNumber);
}

void runBatchResize(CropPage& page)
{
    runOverList(page, resizeRun);
}
