#pragma once
// "人脸裁剪": every crop-list item without a mark is cropped by its face into the crop's output
// folder, as "人脸定位" and "裁剪图片" would save it (crop/face_crop). It runs over the list as
// the batch resize does (crop/list_run): each task decodes, places and writes its item outside
// the lock and hands its outcome back once.
// Sources are never removed.
#include <cstdint>

class CropPage;

// "人脸裁剪"; refused while a job runs.
void runFaceCrop(CropPage& page);

// The task: the item's position when posted and the parcel holding the item's path, name,
// the output folder, the item's serial and the stage's background.
void faceCropTask(std::int32_t position, std::int32_t parcelNumber);
