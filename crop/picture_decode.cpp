#include "crop/picture_decode.h"

#include "base/decoder_limits.h"
#include "picture/budgeted_decode.h"
#include "picture/decode_budget.h"
#include "picture/jpeg_check.h"
#include "picture/picture_device.h"
#include "picture/picture_format.h"

#include <QImageReader>

#include <algorithm>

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

QSize reducedBox(QSize size, int reduction)
{
    return {std::max(1, size.width() / reduction), std::max(1, size.height() / reduction)};
}

// What Qt's reader takes for the JPEG at 1/`reduction`; -1 for a header it cannot read or one
// claiming far more than the data holds.
qint64 needAt(const PictureBytes& bytes, QSize size, int reduction)
{
    return jpegDisplayNeed(bytes, reduction == 1 ? QSize() : reducedBox(size, reduction));
}

// A JPEG at 1/`reduction` of `size`, which the decoder makes from the coefficients without the
// whole picture.
QImage jpegAtReduction(const PictureBytes& bytes, QSize size, int reduction, CancelHook cancelled)
{
    const qint64 need = needAt(bytes, size, reduction);
    if (need < 0)
        return {};
    const BudgetShare share(need, cancelled, true); // outlives the reader, whose memory goes first
    if (!share.granted())
        return {};
    PictureDevice device(bytes, cancelled);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    if (reduction > 1)
        reader.setScaledSize(reducedBox(size, reduction));
    QImage image = reader.read();
    if (cancelled && cancelled())
        return {};
    return image;
}

// True when the JPEG at 1/`reduction` fits in the whole budget (it may still wait for room).
bool fitsBudget(const PictureBytes& bytes, QSize size, int reduction)
{
    const qint64 need = needAt(bytes, size, reduction);
    return need >= 0 && need <= decodeBudget::total();
}

// The picture with its halvings when both fit in the whole budget together, so that what the
// stage keeps stays within it; the halvings take a share of their own while they are made.
// Without room for them the picture is drawn from itself at every zoom.
std::vector<QImage> levelsWithinBudget(QImage image, CancelHook cancelled)
{
    const qint64 halvings = image.sizeInBytes() / 3 + 1; // a quarter, a sixteenth, ... of it
    if (saturatingSum(image.sizeInBytes(), halvings) > decodeBudget::total())
        return {paintablePicture(std::move(image))};
    const BudgetShare share(halvings, cancelled, true);
    if (!share.granted())
        return {paintablePicture(std::move(image))};
    return pictureLevels(std::move(image), 256, cancelled);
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
    return pictureOf(size, {paintablePicture(jpegAtReduction(bytes, size, std::min(reduction, 8), cancelled))}, false);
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
        return pictureOf(size, levelsWithinBudget(std::move(decoded.image), cancelled), true);
    }
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    // Too large for the whole budget at full size: the largest of the decoder's scales that fits.
    // One that fits but has to wait for room waits here, on the worker.
    for (int reduction = 1; reduction <= 8; reduction *= 2) {
        if (!fitsBudget(bytes, size, reduction))
            continue;
        return pictureOf(size, levelsWithinBudget(jpegAtReduction(bytes, size, reduction, cancelled), cancelled), true);
    }
    return {};
}
