#pragma once
// The verification grid's columns and the fixed texts its rows and labels carry, named once
// for every handler and task of the page.
#include <QString>

namespace col {
enum GridColumn {
    Number = 0,     // "编号"
    Path = 1,       // "文件路径"
    Name = 2,       // "文件名"
    Status = 3,     // "状态": empty while pending
    Resolution = 4, // "分辨率"
    Result = 5,     // "结果"
    Reason = 6,     // "失败原因"
    Time = 7,       // "验证时间"
    Count = 8,
};
} // namespace col

namespace vtext {
// Status
inline QString inProgress() { return QStringLiteral("正在执行"); }
inline QString done() { return QStringLiteral("已完成"); }
// Result
inline QString success() { return QStringLiteral("成功"); }
inline QString failure() { return QStringLiteral("失败"); }
// Reasons
inline QString noPicture() { return QStringLiteral("非图片文件，或者图片不存在"); }
inline QString damaged() { return QStringLiteral("图片已损坏"); }
// A sound header whose data could not be read within the program's memory, even in pieces.
inline QString tooLargeToJudge() { return QStringLiteral("图片过大，无法验证"); }
// A member of an archive whose data is encrypted: the program has no password to read it.
inline QString encrypted() { return QStringLiteral("加密的文件，无法读取"); }
inline QString tooLarge() { return QStringLiteral("分辨率过高"); }
inline QString withinLimit() { return QStringLiteral("分辨率正常"); }
inline QString pictureSound() { return QStringLiteral("图片正常"); }
// The row standing for the members of a broken archive that could not be reached; the
// archive's reader says why after it.
inline QString brokenArchive() { return QStringLiteral("压缩包已损坏，其余文件无法读取："); }
// Run state and summary
inline QString checking() { return QStringLiteral("正在执行检测....."); }
inline QString finished() { return QStringLiteral("任务完成"); }
inline QString summaryPrefix() { return QStringLiteral("验证结果："); }
} // namespace vtext
