#include "picture/budgeted_decode.h"

#include "picture/decoder_limits.h"
#include "picture/decode_budget.h"
#include "picture/exif_orientation.h"
#include "picture/icon_bitmap.h"
#include "picture/icon_check.h"
#include "picture/jpeg_check.h"
#include "picture/picture_device.h"
#include "picture/tiff_decode.h"

#include <QImageReader>

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// Row buffers, tables and the like beside the picture itself.
constexpr qint64 workingBytes = qint64(1) << 20;

// What Qt's reader takes for a picture of this size and pixel format. The GIF reader keeps a
// second canvas for frames that restore what lay beneath them; libtiff may read a strip
// beside the picture. Unknown sizes count as the most one picture may take.
qint64 decodeNeed(QSize size, QImage::Format pixelFormat, PictureFormat format, QSize box)
{
    if (!size.isValid() || size.isEmpty())
        return qint64(QImageReader::allocationLimit()) << 20;
    const int depth = pixelFormat == QImage::Format_Invalid ? 32 : QImage::toPixelFormat(pixelFormat).bitsPerPixel();
    const qint64 bytesPerPixel = std::max(4, depth / 8);
    const qint64 copies = format == PictureFormat::Gif || format == PictureFormat::Tiff ? 2 : 1;
    const qint64 picture = pictureBytes(size.width(), size.height(), bytesPerPixel);
    return saturatingSum(saturatingSum(saturatingProduct(picture, copies), workingBytes),
                         pictureBytes(box.width(), box.height(), 4));
}

// The picture at `box` by smooth resampling, from 8 bits a channel whatever its storage.
QImage shrunkInColour(QImage image, QSize box)
{
    switch (image.format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        image.convertTo(image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    }
    return image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// Icons are a few kilobytes; a larger one is left to Qt's reader as it stands.
constexpr qint64 iconCap = qint64(16) << 20;

// The icon's bytes as Qt's reader should see them: in `copy`, with the directory fitted to
// the first image (icon_check.h), or as they are.
PictureBytes fittedIcon(const PictureBytes& bytes, QByteArray& copy)
{
    if (bytes.size() > iconCap)
        return bytes;
    copy.resize(bytes.size());
    if (bytes.readAt(0, copy.data(), copy.size()) != copy.size() || !fitIconDirectoryToItsImage(copy)) {
        copy = QByteArray();
        return bytes;
    }
    return PictureBytes{&copy, nullptr};
}

} // namespace

BudgetedDecode decodeWithinBudget(const PictureBytes& bytes, PictureFormat format, QSize box, std::stop_token stop,
                                  bool ahead, qint64 extraBytes, bool keepShare, bool upright)
{
    if (format == PictureFormat::Tiff) {
        // libtiff reads more kinds than Qt's reader and says when the data is broken; what it
        // does not read (floating-point samples) is left to Qt's reader.
        if (std::optional<BudgetedDecode> tiff
            = decodeTiffWithinBudget(bytes, box, stop, ahead, extraBytes, keepShare, upright))
            return std::move(*tiff);
    }
    // The reader decodes the picture as stored, so a box for the upright picture is turned back.
    const int orientation = upright ? pictureOrientation(bytes) : 1;
    box = uprightSize(box, orientation);
    std::shared_ptr<BudgetShare> share; // outlives the reader, so its memory is gone first
    QByteArray icon;
    const PictureBytes source = format == PictureFormat::Ico ? fittedIcon(bytes, icon) : bytes;
    PictureDevice device(source, stop);
    // Qt's BMP reader takes a bitmap without file header when told; nothing in it says so.
    const bool dib = format == PictureFormat::Dib;
    QImageReader reader(&device, dib ? QByteArray("dib") : QByteArray());
    reader.setDecideFormatFromContent(!dib);
    reader.setAutoTransform(false); // turned here, where the budget knows of it
    QSize size = reader.size();
    // A BMP stored top-down has a negative height, which Qt hands on as it is.
    if ((format == PictureFormat::Bmp || dib) && size.height() < 0 && size.height() != INT_MIN)
        size.setHeight(-size.height());
    const bool shrink = box.isValid() && !box.isEmpty() && size.isValid()
        && (size.width() > box.width() || size.height() > box.height());
    const QSize shown = shrink ? box : QSize();
    // The JPEG reader shrinks while decoding, in colour; the others (PNG's included, which offers
    // to) scale the picture in its stored format, dithering a 1-bit palette (blue came out black
    // with white dots), so their pictures are shrunk here from 32 bits a pixel.
    const bool readerShrinks = format == PictureFormat::Jpeg;
    // The decoder's limit is on what it makes: a JPEG it shrinks makes only the box.
    const QSize made = shrink && readerShrinks ? box : size;
    if (size.isValid() && !withinAllocationLimit(pictureBytes(made.width(), made.height(), 4)))
        return {BudgetedDecode::Outcome::TooLarge, {}};
    qint64 need = format == PictureFormat::Jpeg
        ? jpegDisplayNeed(bytes, shown)
        : saturatingSum(decodeNeed(size, reader.imageFormat(), format, shown), icon.size());
    if (need < 0)
        return {BudgetedDecode::Outcome::Refused, {}};
    if (uprightTurns(orientation)) // the turned picture beside the decoded one
        need = saturatingSum(need, shrink ? pictureBytes(box.width(), box.height(), 4) : pictureBytes(size.width(), size.height(), 4));
    share = std::make_shared<BudgetShare>(saturatingSum(need, std::max<qint64>(extraBytes, 0)), stop, ahead);
    if (share->outcome() == BudgetShare::Outcome::TooLarge)
        return {BudgetedDecode::Outcome::TooLarge, {}};
    if (share->outcome() == BudgetShare::Outcome::Cancelled)
        return {BudgetedDecode::Outcome::Cancelled, {}};
    // The reader goes on from where measuring left it; it knows its own way back.
    if (shrink && readerShrinks)
        reader.setScaledSize(box);
    QImage image = reader.read();
    if (image.isNull() && !icon.isEmpty())
        image = readIconBitmap(icon);
    if (stop.stop_requested())
        return {BudgetedDecode::Outcome::Cancelled, {}};
    if (image.isNull())
        return {BudgetedDecode::Outcome::Refused, {}};
    if (shrink && !readerShrinks)
        image = shrunkInColour(std::move(image), box);
    image = uprightPicture(std::move(image), orientation);
    return {BudgetedDecode::Outcome::Decoded, std::move(image), keepShare ? std::move(share) : nullptr};
}
