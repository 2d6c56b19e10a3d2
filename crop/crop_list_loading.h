#pragma once
// How items get into and out of the crop list: a whole folder ("选择图片路径"), one chosen
// file ("单个处理"), the rows that failed on resolution, the pop-up menu "裁剪" and
// "清除标识"; and showing the clicked item on the stage.
#include <QPoint>
#include <QString>

class CropPage;

// The shared append: lets pending messages through once, then appends one numbered item.
// Column 4 stays empty.
void appendCropItem(CropPage& page, const QString& path, const QString& name, const QString& resolution);
// The folder visitor of "选择图片路径": one numbered item with the file's measured size.
void addCropItemFromFolder(CropPage& page, const QString& folder, const QString& name);

void chooseCropFolder(CropPage& page);      // "选择图片路径"
void chooseSingleCropFile(CropPage& page);  // "单个处理"
void clearCropMarks(CropPage& page);        // "清除标识"
// Right click in the list: the menu "裁剪", "删除选中" enabled only with a selection.
void popUpCropMenu(CropPage& page, const QPoint& screenPos);
void deleteSelectedCropItem(CropPage& page); // "删除选中"
void deleteAllCropItems(CropPage& page);     // "删除全部"

// A left click in the list: the selected item on the stage, its name and path beside it.
void showCropItem(CropPage& page);

// The filter of "单个处理": .jpg, .jpeg and .bmp in any case.
QString singleFileFilter();
