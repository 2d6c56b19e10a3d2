/*
 * Reads an icon or cursor directory and what the first entry's image data says of itself.
 * readIconDirectory checks the six-byte head, reads the sixteen-byte entries, demands that each
 * entry's data lie past the table and not be empty, and accepts the file only if a bitmap header
 * or PNG signature starts the first entry's data. readIconImage then reads that data's own header.
 * Both read at absolute offsets and seek back, so callers keep their position.
 */
#include "picture/icon_directory.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

quint32 le32(const uchar* p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

quint32 be32(const uchar* p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

bool readAt(QIODevice* device, qint64 offset, uchar* data, qint64 count)
{
    // A short read fails as a seek failure does, so a header cut by the file's end is never read.
    return device->seek(offset) && device->read(reinterpret_cast<char*>(data), count) == count;
}

bool isPng(const uchar* p)
{
    static const uchar png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return std::equal(png, png + 8, p);
}

// A bitmap information header (core, version 3 to 5) or a PNG signature.
bool imageDataStart(const uchar* p)
{
    const quint32 headerSize = le32(p);
    return headerSize == 12 || headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108
        || headerSize == 124 || isPng(p);
}

constexpr qint64 directorySize = 6;
constexpr qint64 entrySize = 16;

} // namespace

bool readIconDirectory(QIODevice* device, std::vector<IconEntry>& entries)
{
    entries.clear();
    const qint64 start = device->pos();
    const qint64 fileSize = device->size();
    uchar head[directorySize];
    bool ok = readAt(device, 0, head, directorySize) && le16(head) == 0 && (le16(head + 2) == 1 || le16(head + 2) == 2);
    const qint64 count = ok ? le16(head + 4) : 0;
    // The data can begin no earlier than the table's end: three entries give 6 + 3 × 16 = 54.
    const qint64 dataStart = directorySize + entrySize * count;
    ok = ok && count > 0 && dataStart <= fileSize;
    std::vector<uchar> table(size_t(ok ? entrySize * count : 0));
    // When the checks above failed, the table is empty and the short-circuit skips this read.
    ok = ok && readAt(device, directorySize, table.data(), qint64(table.size()));
    for (qint64 i = 0; ok && i < count; ++i) {
        const uchar* entry = table.data() + entrySize * i;
        const IconEntry e{le32(entry + 12), le32(entry + 8)};
        ok = e.offset >= dataStart && e.size > 0;
        // Entries are kept even when one fails its check; the failure clears them all below.
        entries.push_back(e);
    }
    uchar first[8];
    // entries.front() is reached only when ok holds, which needs count > 0 and every entry pushed.
    ok = ok && readAt(device, entries.front().offset, first, sizeof first) && imageDataStart(first);
    // Restored whether or not the reads succeeded.
    device->seek(start);
    if (!ok)
        entries.clear();
    return ok;
}

IconImage readIconImage(QIODevice* device, const IconEntry& entry)
{
    // A PNG's signature and header chunk, or a bitmap's information header.
    uchar head[24];
    const qint64 start = device->pos();
    const bool read = readAt(device, entry.offset, head, sizeof head);
    device->seek(start);
    if (!read)
        return {};
    if (isPng(head)) {
        const quint32 width = be32(head + 16), height = be32(head + 20);
        if (width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
            return {};
        return {QSize(int(width), int(height)), 32, true};
    }
    if (le32(head) == 12) // the old core header: 16-bit width and height
        return {QSize(le16(head + 4), le16(head + 6) / 2), le16(head + 10), false};
    const qint64 width = qint32(le32(head + 4));
    // A negative height marks rows stored top-down: -64 gives 32, as 64 does.
    const qint64 height = std::abs(qint64(qint32(le32(head + 8)))) / 2;
    if (width <= 0 || height <= 0)
        return {};
    return {QSize(int(width), int(height)), le16(head + 14), false};
}
