#pragma once
// The icon and cursor check: the image data that the directory promises is present.
#include <QIODevice>

// True when the file has an icon's directory and an entry's data runs past its end.
bool iconDataBeyondEnd(QIODevice* device);
