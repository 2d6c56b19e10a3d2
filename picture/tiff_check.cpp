#include "picture/tiff_check.h"

#include <algorithm>
#include <vector>

namespace {

enum Tag { StripOffsets = 273, StripByteCounts = 279, TileOffsets = 324, TileByteCounts = 325 };
enum Type { Short = 3, Long = 4 };

struct Reader {
    const PictureBytes& bytes;
    bool bigEndian;

    bool read(qint64 offset, uchar* out, qint64 count) const
    {
        return offset >= 0 && bytes.readAt(offset, reinterpret_cast<char*>(out), count) == count;
    }
    quint32 number(const uchar* p, int width) const
    {
        quint32 value = 0;
        for (int i = 0; i < width; ++i)
            value |= quint32(p[i]) << (8 * (bigEndian ? width - 1 - i : i));
        return value;
    }
};

// A directory's arrays hold a few numbers per strip; more than this is not worth judging.
constexpr qint64 arrayCap = qint64(64) << 20;

struct Entry {
    quint16 type = 0;
    quint32 count = 0;
    uchar value[4] = {};
};

// The values of an array entry (offsets or byte counts); false when they cannot be read,
// which for an entry whose values lie past the end is itself a cut file.
bool values(const Reader& r, const Entry& e, std::vector<quint32>& out, bool& beyondEnd)
{
    const int width = e.type == Short ? 2 : e.type == Long ? 4 : 0;
    if (width == 0 || e.count == 0)
        return false;
    const qint64 size = qint64(e.count) * width;
    const qint64 at = r.number(e.value, 4);
    if (size > 4 && at + size > r.bytes.size()) {
        beyondEnd = true;
        return false;
    }
    if (size > arrayCap)
        return false;
    std::vector<uchar> raw(static_cast<size_t>(size));
    if (size <= 4)
        std::copy(e.value, e.value + size, raw.begin());
    else if (!r.read(at, raw.data(), size))
        return false;
    out.resize(e.count);
    for (quint32 i = 0; i < e.count; ++i)
        out[i] = r.number(raw.data() + i * width, width);
    return true;
}

} // namespace

bool tiffDataBeyondEnd(const PictureBytes& bytes)
{
    uchar header[8];
    Reader r{bytes, false};
    if (!r.read(0, header, 8))
        return false;
    r.bigEndian = header[0] == 'M';
    if (r.number(header + 2, 2) != 42)
        return false; // BigTIFF and others: not judged here
    const qint64 directory = r.number(header + 4, 4);
    uchar countBytes[2];
    if (!r.read(directory, countBytes, 2))
        return false;
    const int count = int(r.number(countBytes, 2));
    std::vector<uchar> table(size_t(count) * 12);
    if (!r.read(directory + 2, table.data(), qint64(table.size())))
        return false; // the directory itself is cut: nothing can be judged, not even the size
    Entry offsets, byteCounts;
    for (int i = 0; i < count; ++i) {
        const uchar* p = table.data() + 12 * i;
        Entry e;
        e.type = quint16(r.number(p + 2, 2));
        e.count = r.number(p + 4, 4);
        std::copy(p + 8, p + 12, e.value);
        const quint32 tag = r.number(p, 2);
        if (tag == StripOffsets || tag == TileOffsets)
            offsets = e;
        else if (tag == StripByteCounts || tag == TileByteCounts)
            byteCounts = e;
    }
    std::vector<quint32> starts, lengths;
    bool beyondEnd = false;
    if (!values(r, offsets, starts, beyondEnd) || !values(r, byteCounts, lengths, beyondEnd))
        return beyondEnd;
    for (size_t i = 0; i < std::min(starts.size(), lengths.size()); ++i) {
        if (qint64(starts[i]) + lengths[i] > bytes.size())
            return true;
    }
    return false;
}
