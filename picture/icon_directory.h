#pragma once
// The directory at the start of an icon or cursor file. Qt's icon reader claims every file
// that begins 00 00 01 00 or 00 00 02 00, a TGA picture among them; only a directory whose
// entries hold up, with a bitmap or PNG where the first entry points, makes the file an icon.
#include <QIODevice>
#include <QSize>
#include <vector>

struct IconEntry {
    qint64 offset; // of the entry's image data
    qint64 size;
};

// Reads the directory from the device's start (the position is restored). False when the
// file is no icon or cursor; else `entries` holds every entry.
bool readIconDirectory(QIODevice* device, std::vector<IconEntry>& entries);

// What an entry's image data says of itself, whatever the directory claims: its width and
// height (a bitmap's header counts its mask's rows too), bits a pixel (32 for a PNG) and
// whether it is a PNG. A null size when the data cannot be read.
struct IconImage {
    QSize size;
    int bitCount = 0;
    bool png = false;
};
IconImage readIconImage(QIODevice* device, const IconEntry& entry);
