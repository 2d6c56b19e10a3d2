#pragma once
// A check's share of the decode budget for reading a picture's data a piece at a time.
#include "picture/decode_budget.h"
#include "picture/picture_check.h"

#include <optional>
#include <stop_token>

// Asks for `need` bytes into `share`, which the check keeps while it reads. Picture when they
// are granted; TooLargeToJudge when they are more than the whole budget (the data cannot be
// read within it even in pieces); NoPicture once `stop` is requested while waiting.
PictureVerdict takeCheckShare(std::optional<BudgetShare>& share, qint64 need, std::stop_token stop);
