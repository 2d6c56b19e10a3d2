#include "picture/display_decode.h"

#include "picture/decoder_limits.h"
#include "files/files.h"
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

using Outcome = DisplayPicture::Outcome;

// Row buffers, tables and the like beside the picture itself.
constexpr qint64 workingBytes = qint64(1) << 20;
// The largest reduction of a PNG read in rows.
constexpr int largestPngReduction = 256;

PictureFormat formatOf(const PictureBytes& bytes, std::stop_token stop)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), 64)), Qt::Uninitialized);
    head.resize(qsizetype(std::max<qint64>(bytes.readAt(0, head.data(), head.size()), 0)));
    PictureDevice device(bytes, stop);
    return sniffPictureFormat(head, &device);
}

// The size as stored, from the header.
QSize headerSize(const PictureBytes& bytes, std::stop_token stop)
{
    PictureDevice device(bytes, stop);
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

// A quarter, a sixteenth, ... of a picture of `bytes`.
qint64 halvingsOf(qint64 bytes)
{
    return bytes / 3 + 1;
}

DisplayPicture outcomeOnly(Outcome outcome)
{
    DisplayPicture none;
    none.outcome = outcome;
    return none;
}

Outcome outcomeOf(BudgetedDecode::Outcome outcome)
{
    switch (outcome) {
    case BudgetedDecode::Outcome::Decoded:
        return Outcome::Decoded;
    case BudgetedDecode::Outcome::Refused:
    case BudgetedDecode::Outcome::Broken:
        return Outcome::NoPicture;
    case BudgetedDecode::Outcome::TooLarge:
        return Outcome::TooLarge;
    case BudgetedDecode::Outcome::Cancelled:
        return Outcome::Cancelled;
    }
    return Outcome::NoPicture;
}

// Qt's decode (libtiff's for a TIFF) within the budget, upright, shrunk to a valid `box`.
DisplayPicture budgeted(const PictureBytes& bytes, PictureFormat format, QSize box, QSize whole, qint64 extraBytes,
                        bool levelRoom, const DisplayRequest& request, std::stop_token stop)
{
    BudgetedDecode decoded = decodeWithinBudget(bytes, format, box, stop, request.ahead, extraBytes,
                                                request.keepShare, true);
    DisplayPicture shown = outcomeOnly(outcomeOf(decoded.outcome));
    if (!shown.decoded())
        return shown;
    shown.image = std::move(decoded.image);
    shown.size = whole.isValid() && !whole.isEmpty() ? whole : shown.image.size();
    shown.share = std::move(decoded.share);
    shown.levelRoom = levelRoom && shown.share;
    return shown;
}

// A JPEG at 1/`reduction` of `stored`, which the decoder makes from the coefficients without
// the whole picture, upright by `orientation`.
DisplayPicture jpegAtReduction(const PictureBytes& bytes, QSize stored, int reduction, int orientation,
                               qint64 extraBytes, bool levelRoom, const DisplayRequest& request, std::stop_token stop)
{
    const QSize box = reduction == 1 ? QSize() : uprightSize(reducedBox(stored, reduction), orientation);
    return budgeted(bytes, PictureFormat::Jpeg, box, uprightSize(stored, orientation), extraBytes, levelRoom, request,
                    stop);
}

// What the JPEG's decode at 1/`reduction` takes, with the turned copy; -1 for a header that
// cannot be read or one claiming far more than the data holds.
qint64 jpegNeedAt(const PictureBytes& bytes, QSize stored, int reduction, int orientation)
{
    const QSize box = reduction == 1 ? stored : reducedBox(stored, reduction);
    const qint64 need = jpegDisplayNeed(bytes, reduction == 1 ? QSize() : box);
    if (need < 0 || !uprightTurns(orientation))
        return need;
    return saturatingSum(need, pictureBytes(box.width(), box.height(), 4));
}

// A JPEG at the largest of the decoder's scales whose decode fits `cap`.
DisplayPicture jpegWithinCap(const PictureBytes& bytes, QSize stored, const DisplayRequest& request,
                             std::stop_token stop)
{
    const int orientation = pictureOrientation(bytes);
    for (int reduction = 1; reduction <= 8; reduction *= 2) {
        const qint64 need = jpegNeedAt(bytes, stored, reduction, orientation);
        if (need < 0)
            return outcomeOnly(Outcome::NoPicture);
        if (saturatingSum(need, request.extraBytes) > request.cap)
            continue;
        const QSize box = reduction == 1 ? stored : reducedBox(stored, reduction);
        const qint64 halvings = halvingsOf(pictureBytes(box.width(), box.height(), 4));
        const bool levels = request.levelRoom && saturatingSum(saturatingSum(need, request.extraBytes), halvings) <= request.cap;
        return jpegAtReduction(bytes, stored, reduction, orientation,
                               saturatingSum(request.extraBytes, levels ? halvings : 0), levels, request, stop);
    }
    return outcomeOnly(Outcome::TooLarge);
}

// A PNG too large for `cap`, shrunk by the smallest power of two that fits it as its rows are
// read.
DisplayPicture pngWithinCap(const PictureBytes& bytes, QSize stored, const DisplayRequest& request,
                            std::stop_token stop)
{
    if (!pngReadableInRows(bytes))
        return outcomeOnly(Outcome::TooLarge);
    for (int reduction = 2; reduction <= largestPngReduction; reduction *= 2) {
        const qint64 width = (qint64(stored.width()) + reduction - 1) / reduction;
        const qint64 height = (qint64(stored.height()) + reduction - 1) / reduction;
        const qint64 kept = pictureBytes(width, height, 4);
        // The result, one row as read and the sums of one band of rows.
        const qint64 need = saturatingSum(saturatingSum(saturatingSum(kept, pictureBytes(stored.width(), 1, 4)),
                                                        saturatingSum(pictureBytes(width, 1, 16), workingBytes)),
                                          request.extraBytes);
        if (need > request.cap)
            continue;
        const bool levels = request.levelRoom && saturatingSum(need, halvingsOf(kept)) <= request.cap;
        auto share = std::make_shared<BudgetShare>(need + (levels ? halvingsOf(kept) : 0), stop, request.ahead);
        if (!share->granted())
            return outcomeOnly(share->outcome() == BudgetShare::Outcome::TooLarge ? Outcome::TooLarge : Outcome::Cancelled);
        // A PNG carries no Exif orientation that this reads; 1 leaves it as it is.
        const int orientation = pictureOrientation(bytes);
        DisplayPicture shown;
        shown.image = uprightPicture(decodePngReduced(bytes, reduction, stop), orientation);
        if (stop.stop_requested())
            return outcomeOnly(Outcome::Cancelled);
        if (shown.image.isNull())
            return outcomeOnly(Outcome::NoPicture);
        shown.outcome = Outcome::Decoded;
        shown.size = uprightSize(stored, orientation);
        shown.levelRoom = levels && request.keepShare;
        if (request.keepShare)
            shown.share = std::move(share);
        return shown;
    }
    return outcomeOnly(Outcome::TooLarge);
}

// The picture at most `cap` of the budget takes, reduced where the whole does not fit.
DisplayPicture withinCap(const PictureBytes& bytes, PictureFormat format, QSize stored, const DisplayRequest& request,
                         std::stop_token stop)
{
    const bool known = stored.isValid() && !stored.isEmpty();
    if (format == PictureFormat::Jpeg)
        return known ? jpegWithinCap(bytes, stored, request, stop) : outcomeOnly(Outcome::NoPicture);
    // What the picture takes decoded: Qt's GIF reader keeps a second canvas, libtiff may read a
    // strip beside it. A size the header does not give is left to the decode to find out.
    qint64 whole = 0;
    if (known) {
        const qint64 copies = format == PictureFormat::Gif || format == PictureFormat::Tiff ? 2 : 1;
        whole = saturatingSum(saturatingProduct(pictureBytes(stored.width(), stored.height(), 4), copies), workingBytes);
        if (saturatingSum(whole, request.extraBytes) > request.cap)
            return format == PictureFormat::Png ? pngWithinCap(bytes, stored, request, stop)
                                                : outcomeOnly(Outcome::TooLarge);
    }
    const qint64 halvings = halvingsOf(pictureBytes(stored.width(), stored.height(), 4));
    const bool levels = request.levelRoom && whole > 0
        && saturatingSum(saturatingSum(whole, request.extraBytes), halvings) <= request.cap;
    return budgeted(bytes, format, QSize(), QSize(), saturatingSum(request.extraBytes, levels ? halvings : 0), levels,
                    request, stop);
}

} // namespace

DisplayPicture decodeForDisplay(const PictureBytes& bytes, const DisplayRequest& request, std::stop_token stop)
{
    const PictureFormat format = formatOf(bytes, stop);
    if (format == PictureFormat::None)
        return outcomeOnly(Outcome::NoPicture);
    if (request.cap > 0)
        return withinCap(bytes, format, headerSize(bytes, stop), request, stop);
    if (request.reduction > 1) {
        if (format != PictureFormat::Jpeg)
            return outcomeOnly(Outcome::NoPicture);
        const QSize stored = headerSize(bytes, stop);
        if (!stored.isValid() || stored.isEmpty())
            return outcomeOnly(Outcome::NoPicture);
        return jpegAtReduction(bytes, stored, std::min(request.reduction, 8), pictureOrientation(bytes),
                               request.extraBytes, false, request, stop);
    }
    // Whole, or shrunk to the box; the levels' room counted from the header's size.
    qint64 extra = request.extraBytes;
    bool levels = false;
    const bool boxed = request.box.isValid() && !request.box.isEmpty();
    if (request.levelRoom && !boxed) {
        const QSize stored = headerSize(bytes, stop);
        if (stored.isValid() && !stored.isEmpty()) {
            extra = saturatingSum(extra, halvingsOf(pictureBytes(stored.width(), stored.height(), 4)));
            levels = true;
        }
    }
    return budgeted(bytes, format, request.box, QSize(), extra, levels, request, stop);
}

DisplayPicture decodeFileForDisplay(const QString& path, const DisplayRequest& request, std::stop_token stop)
{
    files::ReadFile file;
    if (!file.open(path))
        return outcomeOnly(Outcome::NoPicture);
    return decodeForDisplay(PictureBytes{nullptr, &file}, request, stop);
}

DisplayPicture exifThumbnailForDisplay(const PictureBytes& bytes, std::stop_token stop)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), orientationHeadSize)), Qt::Uninitialized);
    head.resize(qsizetype(std::max<qint64>(bytes.readAt(0, head.data(), head.size()), 0)));
    QImage thumbnail = exifThumbnail(head);
    if (thumbnail.isNull())
        return outcomeOnly(Outcome::NoPicture);
    if (stop.stop_requested())
        return outcomeOnly(Outcome::Cancelled);
    const QSize stored = headerSize(bytes, stop);
    if (!stored.isValid() || stored.isEmpty())
        return outcomeOnly(Outcome::NoPicture);
    const int orientation = exifOrientation(head);
    DisplayPicture shown;
    shown.outcome = Outcome::Decoded;
    shown.image = uprightPicture(std::move(thumbnail), orientation);
    shown.size = uprightSize(stored, orientation);
    return shown;
}

DisplayPicture firstScanForDisplay(const PictureBytes& bytes, qint64 cap, std::stop_token stop)
{
    if (!bytes.whole)
        return outcomeOnly(Outcome::NoPicture);
    const qint64 need = jpegFirstScanNeed(*bytes.whole);
    if (need < 0)
        return outcomeOnly(Outcome::NoPicture);
    if (need > cap)
        return outcomeOnly(Outcome::TooLarge);
    const QSize stored = headerSize(bytes, stop);
    if (!stored.isValid() || stored.isEmpty())
        return outcomeOnly(Outcome::NoPicture);
    const int orientation = pictureOrientation(bytes);
    const qint64 turned
        = uprightTurns(orientation) ? pictureBytes(stored.width() / 8 + 1, stored.height() / 8 + 1, 4) : 0;
    auto share = std::make_shared<BudgetShare>(saturatingSum(need, turned), stop, true);
    if (!share->granted())
        return outcomeOnly(share->outcome() == BudgetShare::Outcome::TooLarge ? Outcome::TooLarge : Outcome::Cancelled);
    QImage image = jpegFirstScan(*bytes.whole, stop);
    if (stop.stop_requested())
        return outcomeOnly(Outcome::Cancelled);
    if (image.isNull())
        return outcomeOnly(Outcome::NoPicture);
    DisplayPicture shown;
    shown.outcome = Outcome::Decoded;
    shown.image = uprightPicture(std::move(image), orientation);
    shown.size = uprightSize(stored, orientation);
    shown.share = std::move(share);
    return shown;
}
