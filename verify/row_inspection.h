#pragma once
// Shows the file of the grid's current row on the right of the verification page: its
// number, the picture (or the placeholder for a file that is none), a caption and its size.
#include <QImage>
#include <QString>

class MainWindow;

// The grid's current cell moved to another cell.
void onGridCurrentCellChanged(MainWindow& window);
void showRowPicture(MainWindow& window, const QString& path, const QString& name);

// The picture shown for a file that is no picture, from the program's own resources.
QByteArray placeholderBytes();
// Where the placeholder is also written: the program's folder + "/tmp.jpg".
QString scratchFilePath();
