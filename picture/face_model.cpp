#include "picture/face_model.h"

// Placed by face_model.S around the model's bytes.
extern "C" const char faceModelStart[];
extern "C" const char faceModelEnd[];

std::string_view faceModelBytes()
{
    return std::string_view(faceModelStart, size_t(faceModelEnd - faceModelStart));
}
