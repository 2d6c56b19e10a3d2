#include "picture/picture_decode.h"

#include <QBuffer>
#include <QImageReader>

#include "base/decoder_limits.h"
#include "base/gui_call.h"
#include "picture/decode_budget.h"
#include "picture/icon_check.h"
#include "picture/picture_format.h"
#include "picture/tiff_decode.h"

QImage decodePictureBytes(const QByteArray& bytes, qint64 byteLimit)
{
    if (bytes.isEmpty())
        return {};
    QByteArray shared = bytes; // shares the data; QBuffer needs a non-const array
    // Qt's icon reader goes by the directory; the icon is read as its first image says.
    if (sniffPictureFormat(bytes, nullptr) == PictureFormat::Ico)
        fitIconDirectoryToItsImage(shared);
    QBuffer buffer(&shared);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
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
    // A TIFF goes to libtiff first, as everywhere: it reads kinds that Qt's reader declines.
    if (sniffPictureFormat(bytes, nullptr) == PictureFormat::Tiff) {
        if (std::optional<BudgetedDecode> tiff
            = decodeTiffWithinBudget(PictureBytes{&bytes, nullptr}, QSize(), windowClosing, true))
            return std::move(tiff->image);
    }
    // The stage's picture counts against the same memory budget as the workers' decodes, so a
    // batch running meanwhile and the picture on screen together stay within it. It goes first.
    BudgetShare share(need, windowClosing, true);
    if (!share.granted())
        return {};
    return reader.read();
}
