#pragma once
// The stage's picture until the user chooses one: a plain white 819 × 460 baseline JPEG,
// stored in the program (assets/stage_picture.jpg, drawn by assets/make_stage_picture).
#include <QByteArray>

QByteArray defaultStagePicture();
