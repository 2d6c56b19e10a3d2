#include "crop/picture_decode.h"

#include "base/decoder_limits.h"
#include "verify/check/budgeted_decode.h"
#include "verify/check/decode_budget.h"
#include "verify/check/jpeg_check.h"
#include "verify/check/picture_device.h"
#include "verify/check/picture_format.h"

#include <QBuffer>
#include <QImageReader>

#include <optional>

namespace {

PictureFormat formatOf(const PictureBytes& bytes, CancelHook cancelled)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), 64)), Qt::Uninitialized);
    head.resize(qsizetype(bytes.readAt(0, head.data(), head.size())));
    PictureDevice device(bytes, cancelled);
    return sniffPictureFormat(head, &device);
}

QSize headerSize(const PictureBytes& bytes, CancelHook cancelled)
{
    PictureDevice device(bytes, cancelled);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    return reader.size();
}

// A JPEG at 1/`reduction` of `size`, which the decoder makes from the coefficients without the
// whole picture; its share of the budget is what jpegDisplayNeed says Qt's reader takes.
QImage jpegAtReduction(const PictureBytes& bytes, QSize size, int reduction, CancelHook cancelled)
{
    const QSize box(std::max(1, size.width() / reduction), std::max(1, size.height() / reduction));
    const qint64 need = jpegDisplayNeed(bytes, reduction == 1 ? QSize() : box);
    if (need < 0)
        return {};
    std::optional<BudgetShare> share(std::in_place, need, cancelled, true); // outlives the reader
    if (!share->granted())
        return {};
    PictureDevice device(bytes, cancelled);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (reduction > 1)
        reader.setScaledSize(box);
    QImage image = reader.read();
    if (cancelled && cancelled())
        return {};
    return image;
}

// True when the JPEG at 1/`reduction` fits in the whole budget (it may still wait for room).
bool fitsBudget(const PictureBytes& bytes, QSize size, int reduction)
{
    const QSize box(std::max(1, size.width() / reduction), std::max(1, size.height() / reduction));
    const qint64 need = jpegDisplayNeed(bytes, reduction == 1 ? QSize() : box);
    return need >= 0 && need <= decodeBudget::total();
}

StagePicture pictureOf(QSize size, std::vector<QImage> levels, bool whole)
{
    if (levels.empty() || levels.front().isNull() || size.isEmpty())
        return {};
    return {size, std::move(levels), whole};
}

} // namespace

int reductionFor(int zoom)
{
    int reduction = 1;
    while (reduction < 8 && qint64(zoom) * reduction * 2 <= 1000)
        reduction *= 2;
    return reduction;
}

StagePicture decodeFirstPicture(const PictureBytes& bytes, int reduction, CancelHook cancelled)
{
    if (reduction <= 1 || formatOf(bytes, cancelled) != PictureFormat::Jpeg)
        return {};
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    const QImage first = jpegAtReduction(bytes, size, std::min(reduction, 8), cancelled);
    return pictureOf(size, {paintablePicture(first)}, false);
}

StagePicture decodeWholePicture(const PictureBytes& bytes, CancelHook cancelled)
{
    const PictureFormat format = formatOf(bytes, cancelled);
    if (format == PictureFormat::None)
        return {};
    if (format != PictureFormat::Jpeg) {
        BudgetedDecode decoded = decodeWithinBudget(bytes, format, QSize(), cancelled, true);
        if (decoded.outcome != BudgetedDecode::Outcome::Decoded)
            return {};
        const QSize size = decoded.image.size();
        return pictureOf(size, pictureLevels(decoded.image, 256, cancelled), true);
    }
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    // Too large for the whole budget at full size: the largest of the decoder's scales that fits.
    // One that fits but has to wait for room waits here, on the worker.
    for (int reduction = 1; reduction <= 8; reduction *= 2) {
        if (!fitsBudget(bytes, size, reduction))
            continue;
        const QImage image = jpegAtReduction(bytes, size, reduction, cancelled);
        return pictureOf(size, pictureLevels(image, 256, cancelled), true);
    }
    return {};
}
