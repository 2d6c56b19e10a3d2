#pragma once
// "验证图片": the driver on the GUI thread hands the pending rows to the worker pool, as many
// per pass as there are idle workers; each task judges its file and writes its row in one
// trip to the GUI thread. "清除验证" makes every row pending again.
#include <QString>
#include <cstdint>

#include "verify/row_judgement.h"

class VerificationGrid;
class VerificationPage;

// Click on "验证图片". Refused while a job is already running.
void runVerification(VerificationPage& page);
// Click on "清除验证".
void clearVerification(VerificationPage& page);

// Data rows whose status cell is empty.
int countPendingRows(const VerificationGrid& grid);
// "成功：" S " 失败：" F, where F counts every data row whose result is not "成功".
QString summariseResults(const VerificationGrid& grid);

// The task: row number and parcel number (the parcel holds the path, then the name).
void verifyRow(std::int32_t row, std::int32_t parcelNumber);
