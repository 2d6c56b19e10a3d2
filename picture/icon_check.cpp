#include "picture/icon_check.h"

#include "picture/icon_directory.h"

#include <QBuffer>

#include <algorithm>

bool iconDataBeyondEnd(QIODevice* device)
{
    std::vector<IconEntry> entries;
    if (!readIconDirectory(device, entries))
        return false;
    for (const IconEntry& e : entries) {
        if (e.offset + e.size > device->size())
            return true;
    }
    return false;
}

bool fitIconDirectoryToItsImage(QByteArray& bytes)
{
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly))
        return false;
    std::vector<IconEntry> entries;
    if (!readIconDirectory(&buffer, entries))
        return false;
    const IconImage image = readIconImage(&buffer, entries.front());
    buffer.close();
    // A directory has one byte a side, 0 standing for 256; Qt's reader takes nothing larger.
    if (image.size.isEmpty() || image.size.width() > 256 || image.size.height() > 256)
        return false;
    auto* p = reinterpret_cast<uchar*>(bytes.data());
    p[2] = 1; // an icon: a cursor's hot spot, where an icon keeps planes and bits, is not needed
    uchar* entry = p + 6;
    entry[0] = uchar(image.size.width() & 0xFF);
    entry[1] = uchar(image.size.height() & 0xFF);
    entry[4] = 1;
    entry[5] = 0;
    entry[6] = uchar(std::min(image.bitCount, 32));
    entry[7] = 0;
    return true;
}
