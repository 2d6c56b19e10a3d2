/*
 * Ties the face crop to the list runner. faceCropRun supplies the runner's pieces: a check that
 * refuses the run without an output folder, the folder, the stage's background carried as an item
 * detail, the output naming, the crop of one item and the line it logs. faceCropTask and
 * runFaceCrop both hand that same table to the runner.
 */
#include "crop/face_crop_run.h"

#include <QColor>

#include "files/text_bytes.h"
#include "crop/crop_page.h"
#include "crop/face_crop.h"
#include "crop/list_run.h"

namespace {

ItemReport faceCropReport(const QString& name, const ItemResult& result)
{
    switch (itemEnd(result.outcome)) {
    case ItemEnd::Written:
        return {QStringLiteral("裁剪成功"), {QStringLiteral(" 保存图片：") + displayName(result.output)}};
    case ItemEnd::NoFace:
        return {QStringLiteral("未找到人脸"), {QStringLiteral(" 未找到人脸：") + displayName(name)}};
    case ItemEnd::Failed:
        break;
    }
    // Every other end, a cancel included, is logged as a failure with itemFailure's reason, which
    // is empty for a cancel.
    return {QStringLiteral("裁剪失败"),
            {QStringLiteral(" 裁剪失败：") + displayName(name) + QLatin1Char(' ') + itemFailure(result.outcome)}};
}

const ListRun faceCropRun{
    faceCropTask,
    [](const CropPage& page) {
        // An empty output folder refuses the run with this message; an empty string lets it run.
        return page.cropOutputFolder().isEmpty() ? QStringLiteral("请选择存放路径") : QString();
    },
    [](const CropPage& page) { return page.cropOutputFolder(); },
    // The colour the stage paints behind its picture, behind the crop where the picture does
    // not reach.
    [](const CropPage& page) { return QStringList{page.stageBackground().name(QColor::HexArgb)}; },
    faceCropOutputPath,
    [](const ListItem& item, BatchOutputs& outputs) {
        // The background comes back from its HexArgb name in the first detail, so its alpha
        // survives the trip through the parcel.
        return faceCropItem({item.path, item.name, item.folder, QColor::fromString(item.details.value(0))}, outputs);
    },
    faceCropReport,
    {},
};

} // namespace

void faceCropTask(std::int32_t position, std::int32_t parcelNumber)
{
    runListTask(faceCropRun, position, parcelNumber);
}

void runFaceCrop(CropPage& page)
{
    runOverList(page, faceCropRun);
}
