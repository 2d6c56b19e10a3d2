#pragma once
// Shows the file of the grid's current row on the right of the verification page: its
// number, the picture (or the placeholder for a file that is none), a caption and its size.
#include <QByteArray>
#include <QString>

class VerificationPage;

// The user moved the grid's current cell to another cell.
void inspectCurrentRow(VerificationPage& page);
void showRowPicture(VerificationPage& page, const QString& path, const QString& name);

// The picture shown for a file that is no picture, from the program's own resources.
QByteArray placeholderBytes();
// Where the placeholder is also written: the program's folder + "/tmp.jpg".
QString scratchFilePath();
