#pragma once
// The directory at the start of an icon or cursor file. Qt's icon reader claims every file
// that begins 00 00 01 00 or 00 00 02 00, a TGA picture among them; only a directory whose
// entries hold up, with a bitmap or PNG where the first entry points, makes the file an icon.
#include <QIODevice>
#include <vector>

struct IconEntry {
    qint64 offset; // of the entry's image data
    qint64 size;
};

// Reads the directory from the device's start (the position is restored). False when the
// file is no icon or cursor; else `entries` holds every entry.
bool readIconDirectory(QIODevice* device, std::vector<IconEntry>& entries);
