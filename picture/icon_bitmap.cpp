#include "picture/icon_bitmap.h"

#include "picture/icon_directory.h"

#include "files/little_endian.h"

#include <QBuffer>
#include <QImageReader>

QImage readIconBitmap(const QByteArray& bytes)
{
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    std::vector<IconEntry> entries;
    if (!readIconDirectory(&buffer, entries))
        return {};
    const IconEntry& entry = entries.front();
    const IconImage image = readIconImage(&buffer, entry);
    if (image.size.isEmpty() || image.png || entry.offset + entry.size > bytes.size())
        return {};
    // The bitmap's header counts the mask's rows too: halved, it describes the colours alone,
    // and the mask that follows them is left over for Qt's reader.
    QByteArray bitmap = bytes.mid(entry.offset, entry.size);
    const bool core = le32(bitmap, 0) == 12;
    const int width = image.size.width(), height = image.size.height();
    const bool topDown = !core && qint32(le32(bitmap, 8)) < 0;
    if (core) {
        bitmap[6] = char(height & 0xFF);
        bitmap[7] = char(height >> 8);
    } else {
        for (int i = 0; i < 4; ++i)
            bitmap[8 + i] = char(quint32(topDown ? -height : height) >> (8 * i));
    }
    QBuffer colours(&bitmap);
    colours.open(QIODevice::ReadOnly);
    QImage picture = QImageReader(&colours, "dib").read();
    if (picture.size() != image.size)
        return {};
    picture.convertTo(QImage::Format_ARGB32);
    // The mask, one bit a pixel, follows the colour table and the colours' rows, stored in
    // their order (bottom row first unless the height is negative).
    const int bits = image.bitCount;
    const qint64 headerSize = le32(bitmap, 0);
    const qint64 listed = core ? 0 : le32(bitmap, 32);
    const qint64 colourCount = bits <= 8 ? (listed != 0 ? listed : qint64(1) << bits) : 0;
    const qint64 table = colourCount * (core ? 3 : 4);
    const qint64 colourStride = (qint64(width) * bits + 31) / 32 * 4;
    const qint64 maskStart = headerSize + table + colourStride * height;
    const qint64 maskStride = (qint64(width) + 31) / 32 * 4;
    if (bits == 32 || maskStart + maskStride * height > bitmap.size())
        return picture; // colours with alpha of their own, or no mask stored
    for (int y = 0; y < height; ++y) {
        const uchar* mask = reinterpret_cast<const uchar*>(bitmap.constData()) + maskStart + maskStride * (topDown ? y : height - 1 - y);
        auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
            if (mask[x / 8] & (0x80 >> (x % 8)))
                row[x] = 0;
        }
    }
    return picture;
}
