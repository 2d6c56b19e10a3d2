#include "crop/picture_decode.h"

#include "base/decoder_limits.h"
#include "picture/budgeted_decode.h"
#include "picture/decode_budget.h"
#include "picture/exif_orientation.h"
#include "picture/exif_thumbnail.h"
#include "picture/jpeg_check.h"
#include "picture/jpeg_first_scan.h"
#include "picture/picture_device.h"
#include "picture/picture_format.h"
#include "picture/png_reduced_decode.h"

#include <QImageReader>

#include <algorithm>
#include <climits>

namespace {

// Row buffers, tables and the like beside the picture itself.
constexpr qint64 workingBytes = qint64(1) << 20;
// The largest reduction of a PNG read in rows.
constexpr int largestPngReduction = 256;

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
    QSize size = reader.size();
    // A BMP stored top-down has a negative height, which Qt hands on as it is.
    if (size.height() < 0 && size.height() != INT_MIN)
        size.setHeight(-size.height());
    return size;
}

QSize reducedBox(QSize size, int reduction)
{
    return {std::max(1, size.width() / reduction), std::max(1, size.height() / reduction)};
}

// A quarter, a sixteenth, ... of a level of `bytes`.
qint64 halvingsOf(qint64 bytes)
{
    return bytes / 3 + 1;
}

StagePicture tooLarge()
{
    StagePicture none;
    none.tooLarge = true;
    return none;
}

// What Qt's reader takes for the JPEG at 1/`reduction`; -1 for a header it cannot read or one
// claiming far more than the data holds.
qint64 needAt(const PictureBytes& bytes, QSize size, int reduction)
{
    return jpegDisplayNeed(bytes, reduction == 1 ? QSize() : reducedBox(size, reduction));
}

// A JPEG at 1/`reduction` of `size` (as stored), which the decoder makes from the coefficients
// without the whole picture, under `share`: what the decode takes, the picture turned upright
// by `orientation` and `extraBytes` more. The share outlives the reader, whose memory goes first.
QImage jpegAtReduction(const PictureBytes& bytes, QSize size, int reduction, int orientation, CancelHook cancelled,
                       qint64 extraBytes, std::shared_ptr<BudgetShare>& share)
{
    qint64 need = needAt(bytes, size, reduction);
    if (need < 0)
        return {};
    const QSize box = reduction == 1 ? size : reducedBox(size, reduction);
    if (uprightTurns(orientation))
        need = saturatingSum(need, pictureBytes(box.width(), box.height(), 4));
    share = std::make_shared<BudgetShare>(saturatingSum(need, extraBytes), cancelled, true);
    if (!share->granted())
        return {};
    QImage image;
    {
        PictureDevice device(bytes, cancelled);
        QImageReader reader(&device);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(false);
        if (reduction > 1)
            reader.setScaledSize(box);
        image = reader.read();
    }
    if (cancelled && cancelled())
        return {};
    return uprightPicture(std::move(image), orientation);
}

// The picture as the stage keeps it: with its halvings when they were given room, the share
// then lowered to what the levels take. Without halvings the picture is drawn from itself at
// every zoom.
StagePicture keptPicture(QSize size, QImage image, std::shared_ptr<BudgetShare> share, bool withHalvings,
                         CancelHook cancelled)
{
    if (image.isNull() || size.isEmpty())
        return {};
    std::vector<QImage> levels;
    if (withHalvings)
        levels = pictureLevels(std::move(image), 256, cancelled);
    else
        levels.push_back(paintablePicture(std::move(image)));
    if (levels.empty() || levels.front().isNull())
        return {};
    if (share)
        share->keep(levelBytes(levels));
    StagePicture kept{size, std::move(levels), true};
    kept.share = std::move(share);
    return kept;
}

// A JPEG at the largest of the decoder's scales whose decode fits the stage's part. `size` is
// as stored; the picture is kept upright.
StagePicture wholeJpeg(const PictureBytes& bytes, QSize size, CancelHook cancelled)
{
    const int orientation = pictureOrientation(bytes);
    for (int reduction = 1; reduction <= 8; reduction *= 2) {
        qint64 need = needAt(bytes, size, reduction);
        if (need < 0)
            return {};
        const QSize box = reduction == 1 ? size : reducedBox(size, reduction);
        if (uprightTurns(orientation))
            need = saturatingSum(need, pictureBytes(box.width(), box.height(), 4));
        if (need > stageShareCap())
            continue;
        const qint64 halvings = halvingsOf(pictureBytes(box.width(), box.height(), 4));
        const bool withHalvings = saturatingSum(need, halvings) <= stageShareCap();
        std::shared_ptr<BudgetShare> share;
        QImage image = jpegAtReduction(bytes, size, reduction, orientation, cancelled, withHalvings ? halvings : 0, share);
        return keptPicture(uprightSize(size, orientation), std::move(image), std::move(share), withHalvings, cancelled);
    }
    return tooLarge();
}

// A PNG too large for the stage's part, shrunk by the smallest power of two that fits it as
// its rows are read.
StagePicture reducedPng(const PictureBytes& bytes, QSize size, CancelHook cancelled)
{
    if (!pngReadableInRows(bytes))
        return tooLarge();
    for (int reduction = 2; reduction <= largestPngReduction; reduction *= 2) {
        const qint64 width = (qint64(size.width()) + reduction - 1) / reduction;
        const qint64 height = (qint64(size.height()) + reduction - 1) / reduction;
        const qint64 kept = pictureBytes(width, height, 4);
        // The result, one row as read and the sums of one band of rows.
        const qint64 need = saturatingSum(saturatingSum(kept, pictureBytes(size.width(), 1, 4)),
                                          saturatingSum(pictureBytes(width, 1, 16), workingBytes));
        if (need > stageShareCap())
            continue;
        const bool withHalvings = saturatingSum(need, halvingsOf(kept)) <= stageShareCap();
        auto share = std::make_shared<BudgetShare>(need + (withHalvings ? halvingsOf(kept) : 0), cancelled, true);
        if (!share->granted())
            return {};
        // A PNG carries no Exif orientation that this reads; 1 leaves it as it is.
        const int orientation = pictureOrientation(bytes);
        QImage image = uprightPicture(decodePngReduced(bytes, reduction, cancelled), orientation);
        return keptPicture(uprightSize(size, orientation), std::move(image), std::move(share), withHalvings, cancelled);
    }
    return tooLarge();
}

} // namespace

qint64 stageShareCap()
{
    return decodeBudget::total() / 2;
}

int reductionFor(int zoom)
{
    int reduction = 1;
    while (reduction < 8 && qint64(zoom) * reduction * 2 <= 1000)
        reduction *= 2;
    return reduction;
}

StagePicture decodeThumbnailPicture(const PictureBytes& bytes, CancelHook cancelled)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), orientationHeadSize)), Qt::Uninitialized);
    head.resize(qsizetype(std::max<qint64>(bytes.readAt(0, head.data(), head.size()), 0)));
    QImage thumbnail = exifThumbnail(head);
    if (thumbnail.isNull() || (cancelled && cancelled()))
        return {};
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    const int orientation = exifOrientation(head);
    StagePicture first{uprightSize(size, orientation), {paintablePicture(uprightPicture(std::move(thumbnail), orientation))}, false};
    return first;
}

StagePicture decodeFirstScanPicture(const PictureBytes& bytes, CancelHook cancelled)
{
    if (!bytes.whole)
        return {};
    const qint64 need = jpegFirstScanNeed(*bytes.whole);
    if (need < 0 || need > stageShareCap())
        return {};
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    const int orientation = pictureOrientation(bytes);
    const qint64 turned = uprightTurns(orientation) ? pictureBytes(size.width() / 8 + 1, size.height() / 8 + 1, 4) : 0;
    auto share = std::make_shared<BudgetShare>(saturatingSum(need, turned), cancelled, true);
    if (!share->granted())
        return {};
    QImage image = jpegFirstScan(*bytes.whole, cancelled);
    if (image.isNull() || (cancelled && cancelled()))
        return {};
    StagePicture first = keptPicture(uprightSize(size, orientation), uprightPicture(std::move(image), orientation),
                                     std::move(share), false, cancelled);
    first.whole = false;
    return first;
}

StagePicture decodeFirstPicture(const PictureBytes& bytes, int reduction, CancelHook cancelled)
{
    if (reduction <= 1 || formatOf(bytes, cancelled) != PictureFormat::Jpeg)
        return {};
    const QSize size = headerSize(bytes, cancelled);
    if (!size.isValid() || size.isEmpty())
        return {};
    const int orientation = pictureOrientation(bytes);
    std::shared_ptr<BudgetShare> share;
    QImage image = jpegAtReduction(bytes, size, std::min(reduction, 8), orientation, cancelled, 0, share);
    StagePicture first = keptPicture(uprightSize(size, orientation), std::move(image), std::move(share), false, cancelled);
    first.whole = false;
    return first;
}

StagePicture decodeWholePicture(const PictureBytes& bytes, CancelHook cancelled)
{
    const PictureFormat format = formatOf(bytes, cancelled);
    if (format == PictureFormat::None)
        return {};
    const QSize size = headerSize(bytes, cancelled);
    if (format == PictureFormat::Jpeg)
        return size.isValid() && !size.isEmpty() ? wholeJpeg(bytes, size, cancelled) : StagePicture{};
    // What the picture takes decoded: Qt's GIF reader keeps a second canvas, libtiff may read a
    // strip beside it. A size the header does not give is left to the decode to find out.
    qint64 whole = 0;
    if (size.isValid() && !size.isEmpty()) {
        const qint64 copies = format == PictureFormat::Gif || format == PictureFormat::Tiff ? 2 : 1;
        whole = saturatingSum(saturatingProduct(pictureBytes(size.width(), size.height(), 4), copies), workingBytes);
        if (whole > stageShareCap())
            return format == PictureFormat::Png ? reducedPng(bytes, size, cancelled) : tooLarge();
    }
    const qint64 halvings = halvingsOf(pictureBytes(size.width(), size.height(), 4));
    const bool withHalvings = whole > 0 && saturatingSum(whole, halvings) <= stageShareCap();
    BudgetedDecode decoded
        = decodeWithinBudget(bytes, format, QSize(), cancelled, true, withHalvings ? halvings : 0, true, true);
    switch (decoded.outcome) {
    case BudgetedDecode::Outcome::Decoded: {
        const QSize decodedSize = decoded.image.size();
        return keptPicture(decodedSize, std::move(decoded.image), std::move(decoded.share), withHalvings, cancelled);
    }
    case BudgetedDecode::Outcome::TooLarge:
        return tooLarge();
    case BudgetedDecode::Outcome::Refused:
    case BudgetedDecode::Outcome::Broken:
    case BudgetedDecode::Outcome::Cancelled:
        return {};
    }
    return {};
}
