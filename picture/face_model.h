#pragma once
// The face detector's model as dlib serialises it, plain: made from dlib's own model when the
// program is built and stored in the program, so that a process builds its detector in
// milliseconds instead of unpacking dlib's compressed copy for most of a second.
#include <string_view>

std::string_view faceModelBytes();
