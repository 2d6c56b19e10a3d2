/*
 * Recognises a bare BMP info header, one with no file header before it, and builds the 14-byte
 * file header that lets it be read as a BMP file.
 */
#include "picture/dib_header.h"

#include "files/little_endian.h"

#include <algorithm>
#include <cstdint>

namespace {

enum Compression { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, AlphaBitFields = 6 };

constexpr qsizetype fileHeaderSize = 14;

void putLe32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

} // namespace

bool looksLikeDib(const QByteArray& head)
{
    if (head.size() < 40)
        return false;
    const quint32 infoSize = le32(head, 0);
    if (infoSize != 40 && infoSize != 108 && infoSize != 124)
        return false;
    const qint32 width = qint32(le32(head, 4));
    const qint32 height = qint32(le32(head, 8));
    const int bits = le16(head, 14);
    const quint32 compression = le32(head, 16);
    const quint32 colours = le32(head, 32);
    const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // Compression must suit the depth: RLE8 only at 8 bits, RLE4 only at 4, bit fields at 16 or
    // 32.
    const bool coding = compression == Rgb || (compression == Rle8 && bits == 8) || (compression == Rle4 && bits == 4)
        || ((compression == BitFields || compression == AlphaBitFields) && (bits == 16 || bits == 32));
    // Planes at offset 12 must be 1; a palette depth may list no more than 2^bits colours, higher
    // depths no more than 65536.
    return width > 0 && height != 0 && height != INT32_MIN && le16(head, 12) == 1 && depth && coding
        && colours <= (bits <= 8 ? 1u << bits : 1u << 16);
}

QByteArray bmpFileHeaderForDib(const QByteArray& head, qint64 size)
{
    const quint32 infoSize = le32(head, 0);
    const int bits = le16(head, 14);
    const quint32 compression = le32(head, 16);
    const quint32 used = le32(head, 32);
    // A version 3 header is followed by its colour masks; later versions hold them.
    quint32 masks = 0;
    if (infoSize == 40 && compression == BitFields)
        masks = 12;
    else if (infoSize == 40 && compression == AlphaBitFields)
        masks = 16;
    // An unstated count means a full palette up to 8 bits: 8 bits gives 256 entries of 4 bytes.
    const quint32 colours = used != 0 ? used : bits <= 8 ? 1u << bits : 0;
    QByteArray header(fileHeaderSize, '\0');
    header[0] = 'B';
    header[1] = 'M';
    // The size field caps at 32 bits; bytes 6 to 9 stay zero.
    putLe32(header, 2, quint32(std::min<qint64>(size + fileHeaderSize, 0xFFFFFFFF)));
    // For example, a 40-byte header at 8 bits with a full palette gives 14 + 40 + 0 + 1024 = 1078.
    putLe32(header, 10, quint32(fileHeaderSize) + infoSize + masks + 4 * colours);
    return header;
}
