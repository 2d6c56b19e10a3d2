#pragma once
// The crop stage's handlers on the crop page: its three buttons, the message of a refused
// zoom step, dropped files, and the working set after each whole picture. The stage keeps
// its own state; these only connect it to the page.
#include <QString>

class CropPage;

// Binds the stage's buttons and signals to the page.
void bindStageHandlers(CropPage& page);

// Files dropped on the stage. One file becomes the picture, and the name and path boxes then
// describe it, so that "裁剪图片" names its output after what the stage shows and
// "删除原路径图片" removes that file, not the last clicked item's. Several files (a text of
// CR LF-ended paths) leave the stage without a picture and the boxes empty: nothing is shown,
// so nothing is to be named or removed.
void onFilesDropped(CropPage& page, const QString& text);
