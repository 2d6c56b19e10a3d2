#pragma once
// How items get into and out of the crop list: a whole folder ("选择图片路径"), one chosen
// file ("单个处理"), the rows that failed on resolution, the pop-up menu "裁剪" and
// "清除标识"; and showing the clicked item on the stage. The handlers are the crop page's
// own (crop_page.h); what the window hands over comes in through appendCropItem.
#include <QString>

class CropPage;

// The shared append: lets pending messages through once, then appends one numbered item.
// Column 4 stays empty.
void appendCropItem(const CropPage& page, const QString& path, const QString& name, const QString& resolution);

// The filter of "单个处理": .jpg, .jpeg and .bmp in any case.
QString singleFileFilter();
