/*
 * Folds each detailed outcome of an item into one of three ends (written, no face or failed) and
 * gives each failure the reason text that the log line shows. A cancel counts as failed but
 * carries no reason.
 */
#include "crop/item_outcome.h"

#include "crop/name_cut.h"

ItemEnd itemEnd(ItemOutcome outcome)
{
    switch (outcome) {
    case ItemOutcome::Written:
        return ItemEnd::Written;
    case ItemOutcome::NoFace:
        return ItemEnd::NoFace;
    case ItemOutcome::NoOutputName:
    case ItemOutcome::NoPicture:
    case ItemOutcome::TooLargeToHold:
    case ItemOutcome::TooLarge:
    case ItemOutcome::ReplacesPicture:
    case ItemOutcome::NameTaken:
    case ItemOutcome::WriteFailed:
    case ItemOutcome::Cancelled:
        return ItemEnd::Failed;
    }
    // Reached only by a value outside the listed enumerators, which also counts as a failure.
    return ItemEnd::Failed;
}

QString itemFailure(ItemOutcome outcome)
{
    switch (outcome) {
    case ItemOutcome::Written:
    case ItemOutcome::NoFace:
    case ItemOutcome::Cancelled:
        return {};
    case ItemOutcome::NoOutputName:
        return noOutputNameReason();
    case ItemOutcome::NoPicture:
        return QStringLiteral("图片无法读取");
    case ItemOutcome::TooLargeToHold:
        return QStringLiteral("图片过大");
    case ItemOutcome::TooLarge:
        return QStringLiteral("宽度和高度不正确");
    case ItemOutcome::ReplacesPicture:
        return QStringLiteral("不能覆盖原图片");
    case ItemOutcome::NameTaken:
        return QStringLiteral("不能覆盖同名图片");
    case ItemOutcome::WriteFailed:
        return QStringLiteral("文件写入失败");
    }
    // A value outside the enumerators gets no reason, as do the outcomes that are not failures.
    return {};
}
