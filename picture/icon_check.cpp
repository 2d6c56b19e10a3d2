#include "picture/icon_check.h"

#include "base/icon_directory.h"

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
