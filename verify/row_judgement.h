#pragma once
// The outcome of one file as the grid and the command line show it: its resolution text,
// "成功" or "失败" and the reason, from the check's verdict and the limit in force.
#include <QString>

#include "picture/picture_check.h"

struct RowOutcome {
    QString resolution;
    QString result;
    QString reason;
    bool failed = false;
};

// The first matching case wins: no picture, damaged, encrypted, too large to judge (failing as over the
// limit when it is), over the limit (when on), within it, or a sound picture with the limit
// off.
RowOutcome judgeRow(const PictureFacts& facts, bool limitOn, int limitWidth, int limitHeight);
