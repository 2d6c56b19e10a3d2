#pragma once
// The icon and cursor check: the image data that the directory promises is present.
#include <QByteArray>
#include <QIODevice>

// True when the file has an icon's directory and an entry's data runs past its end.
bool iconDataBeyondEnd(QIODevice* device);

// Rewrites the icon or cursor in `bytes` for Qt's icon reader, which reads the first image by
// what the directory claims: a cursor becomes an icon, and the first entry takes its image's
// own size and bit count, so a PNG entry is read whatever bits it claims and a bitmap by its
// own rows. False, with the bytes as they were, when they are no icon that can be so fitted.
bool fitIconDirectoryToItsImage(QByteArray& bytes);
