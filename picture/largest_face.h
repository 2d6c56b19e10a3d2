#pragma once
// Which of the faces found in a picture places it: the largest, as the applicant's own face is
// the one nearest the camera.
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

// The box of largest area among `faces`; of equal ones the one whose centre lies nearest the
// centre of a picture of `picture` size, and of those the first. Nothing when `faces` is empty.
std::optional<QRect> largestFace(const std::vector<QRect>& faces, QSize picture);
