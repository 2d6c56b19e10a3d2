#include "picture/exif_block.h"

#include <algorithm>

TiffFields::TiffFields(QByteArrayView bytes) : bytes_(bytes)
{
    if (bytes.size() < 8)
        return;
    if (bytes.startsWith(QByteArrayView("II*\0", 4)))
        bigEndian_ = false;
    else if (bytes.startsWith(QByteArrayView("MM\0*", 4)))
        bigEndian_ = true;
    else
        return;
    valid_ = true;
}

qint64 TiffFields::firstDirectory() const
{
    if (!valid_)
        return -1;
    const qint64 at = u32(4);
    return has(at, 2) ? at : -1;
}

qint64 TiffFields::nextDirectory(qint64 directory) const
{
    if (!has(directory, 2))
        return -1;
    const qint64 link = directory + 2 + qint64(u16(directory)) * 12;
    if (!has(link, 4))
        return -1;
    const qint64 next = u32(link);
    // A link back to itself or before it would go round for ever.
    return next > directory && has(next, 2) ? next : -1;
}

qint64 TiffFields::value(qint64 directory, quint16 tag) const
{
    if (!has(directory, 2))
        return -1;
    const int entries = u16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + qint64(i) * 12;
        if (!has(entry, 12))
            return -1;
        if (u16(entry) != tag)
            continue;
        // A SHORT or a LONG; either fits in the entry's four value bytes, left-aligned.
        const quint16 type = u16(entry + 2);
        return type == 3 ? qint64(u16(entry + 8)) : type == 4 ? qint64(u32(entry + 8)) : -1;
    }
    return -1;
}

QByteArrayView jpegExifBlock(QByteArrayView jpeg)
{
    if (jpeg.size() < 2 || quint8(jpeg[0]) != 0xFF || quint8(jpeg[1]) != 0xD8)
        return {};
    qint64 at = 2; // after SOI
    while (at + 4 <= jpeg.size()) {
        if (quint8(jpeg[at]) != 0xFF)
            return {};
        const quint8 marker = quint8(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end: no Exif before it
            return {};
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            at += 2;
            continue;
        }
        const qint64 length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (length < 2)
            return {};
        const QByteArrayView body = jpeg.sliced(at + 4, std::min<qint64>(length - 2, jpeg.size() - at - 4));
        if (marker == 0xE1 && body.startsWith(QByteArrayView("Exif\0\0", 6)))
            return body.sliced(6);
        at += 2 + length;
    }
    return {};
}
