#include "crop/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

#include "base/decoder_limits.h"

QImage decodePictureBytes(const QByteArray& bytes, qint64 byteLimit)
{
    if (bytes.isEmpty())
        return {};
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (size.isValid()) {
        // A forged 60000 × 60000 header is refused here, before the reader allocates.
        if (size.width() <= 0 || size.height() <= 0 || pictureBytes(size.width(), size.height(), 4) > byteLimit)
            return {};
    } else if (QImageReader::allocationLimit() <= 0) {
        return {}; // no size to check and no limit of Qt's own behind it
    }
    return reader.read();
}
