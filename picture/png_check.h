#pragma once
// The PNG check: libpng reads every row of the picture, one at a time, and keeps none of
// them, so a picture of any size is judged within a few rows of memory and a share of the
// decode budget for them.
#include "picture/picture_bytes.h"
#include "picture/picture_check.h"

#include <stop_token>

// Picture when every row and the image data's checksums are there and sound (what follows
// the image data, the end chunk included, is not looked at: the pixels are complete without
// it); Damaged when a row's data is cut short or corrupt, or the chunks before it cannot be
// read after a sound header; NoPicture without a readable header, or once `stop` is requested;
// TooLargeToJudge when even one row needs more than the whole budget.
PictureVerdict checkPng(const PictureBytes& bytes, std::stop_token stop);
