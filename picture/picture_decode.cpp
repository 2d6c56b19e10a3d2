#include "picture/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

#include "base/decoder_limits.h"
#include "base/gui_call.h"
#include "base/image_probe.h"
#include "picture/decode_budget.h"
#include "picture/icon_check.h"
#include "picture/picture_format.h"
#include "picture/tiff_decode.h"

QImage decodePictureBytes(const QByteArray& bytes, qint64 byteLimit)
{
    if (bytes.isEmpty())
        return {};
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    const PictureFormat format = sniffPictureFormat(bytes, nullptr);
    // Qt's icon reader goes by the directory; the icon is read as its first image says.
    if (format == PictureFormat::Ico)
        fitIconDirectoryToItsImage(shared);
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    if (format == PictureFormat::Tiff) {
        // libtiff measures and reads a TIFF, as everywhere, quietly; it reads kinds that Qt's
        // reader declines.
        const QSize size = measurePicture(&buffer);
        if (!size.isEmpty() && pictureBytes(size.width(), size.height(), 4) > byteLimit)
            return {};
        if (std::optional<BudgetedDecode> tiff
            = decodeTiffWithinBudget(PictureBytes{&bytes, nullptr}, QSize(), windowClosing, true))
            return std::move(tiff->image);
    }
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    qint64 need = 0;
    if (size.isValid()) {
        // A forged 60000 × 60000 header is refused here, before the reader allocates.
        need = pictureBytes(size.width(), size.height(), 4);
        if (size.width() <= 0 || size.height() <= 0 || need > byteLimit)
            return {};
    } else if (QImageReader::allocationLimit() <= 0) {
        return {}; // no size to check and no limit of Qt's own behind it
    }
    // The stage's picture counts against the same memory budget as the workers' decodes, so a
    // batch running meanwhile and the picture on screen together stay within it. It goes first.
    BudgetShare share(need, windowClosing, true);
    if (!share.granted())
        return {};
    return reader.read();
}
