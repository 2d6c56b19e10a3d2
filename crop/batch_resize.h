#pragma once
// "修改分辨率": every crop-list item without a mark is stretched to the size in the width
// and height boxes and written into the chosen folder as its whole name + ".jpg" (24-bit
// BMP bytes). The driver on the GUI thread feeds the pool; each task decodes and scales
// its picture outside the lock, then draws it on the work canvas and writes it under
// gLock, one item at a time. "▲" chooses the folder.
#include <cstdint>

class CropPage;

void chooseResizeOutputFolder(CropPage& page); // "▲"
void runBatchResize(CropPage& page);           // "修改分辨率"; refused while a job runs

// Items whose mark is empty.
int countPendingItems(const CropPage& page);

// The task: the item's position when posted (not used: items are found by name) and the
// parcel holding the item's path, then its name.
void resizeTask(std::int32_t position, std::int32_t parcelNumber);
