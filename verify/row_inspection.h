#pragma once
// Shows the file of the grid's current row on the right of the verification page: its
// number at once, then, once decoded off the GUI thread (verify/row_picture_loader), the
// picture (or the placeholder for a file that is none), a caption and its size.
#include <QByteArray>
#include <QSize>
#include <QString>

class VerificationPage;
struct RowPicture;

// The canvas's size, which every picture is stretched to.
constexpr QSize rowPictureSize(183, 208);

// The user moved the grid's current cell to another cell.
void inspectCurrentRow(VerificationPage& page);
// The loaded row picture of the newest row asked for.
void showRowPicture(VerificationPage& page, const RowPicture& shown);

// The picture shown for a file that is no picture, from the program's own resources.
QByteArray placeholderBytes();
// Where the placeholder is also written: the program's folder + "/tmp.jpg".
QString scratchFilePath();
