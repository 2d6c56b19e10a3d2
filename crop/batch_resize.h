#pragma once
// "修改分辨率": every crop-list item without a mark is stretched to the size in the width
// and height boxes and written into the chosen folder as its whole name + ".jpg" (24-bit
// BMP bytes). It runs over the list as "人脸裁剪" does (crop/list_run): each task decodes,
// stretches and writes its item outside the lock and hands its outcome back once.
#include <cstdint>

class CropPage;

// "修改分辨率"; refused while a job runs. "▲" is the page's own (CropPage::chooseResizeFolder).
void runBatchResize(CropPage& page);

// Items whose mark is empty.
int countPendingItems(const CropPage& page);

// The task: the item's position when posted (not used: items are found by name) and the
// parcel holding the item's path, then its name.
void resizeTask(std::int32_t position, std::int32_t parcelNumber);
