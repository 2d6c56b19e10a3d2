#include "crop/batch_item.h"

#include <QPainter>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "crop/bmp_bytes.h"
#include "crop/name_cut.h"
#include "picture/decode_budget.h"
#include "picture/display_decode.h"

namespace {

// Rows are flattened, drawn and written in pieces of about this many bytes.
constexpr qint64 pieceBytes = qint64(4) << 20;

int rowsPerPiece(int width, int bytesPerRow)
{
    return int(std::clamp<qint64>(pieceBytes / std::max<qint64>(1, qint64(width) * bytesPerRow), 1, INT_MAX));
}

// A picture with transparency laid on the work canvas's white, in place and a piece at a
// time, so no second picture of the output's size is made. Unflattened, the clear parts
// would keep whatever colour the decoder left there.
void flattenOnWhite(QImage& image)
{
    if (!image.hasAlphaChannel()) {
        if (image.format() != QImage::Format_RGB32)
            image.convertTo(QImage::Format_RGB32);
        return;
    }
    if (image.format() != QImage::Format_ARGB32_Premultiplied && image.format() != QImage::Format_ARGB32)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int width = image.width();
    const int rows = rowsPerPiece(width, 4);
    QImage piece(width, std::min(rows, image.height()), QImage::Format_RGB32);
    for (int top = 0; top < image.height(); top += rows) {
        const int count = std::min(rows, image.height() - top);
        piece.fill(Qt::white);
        {
            QPainter painter(&piece);
            painter.drawImage(QPoint(0, 0), image, QRect(0, top, width, count));
        }
        for (int y = 0; y < count; ++y)
            std::memcpy(image.scanLine(top + y), piece.constScanLine(y), size_t(width) * 4);
    }
    image.reinterpretAsFormat(QImage::Format_RGB32);
}

// The BMP rows of an RGB32 picture, bottom row first, into the file a piece at a time.
bool writeRows(files::SaveFile& file, const QImage& picture, std::stop_token stop)
{
    const qint64 stride = bmpRowStride(picture.width(), 24);
    const int rows = rowsPerPiece(picture.width(), 3);
    QByteArray piece(int(stride * std::min(rows, picture.height())), '\0');
    for (int bottom = picture.height(); bottom > 0; bottom -= rows) {
        if (stop.stop_requested())
            return false;
        const int count = std::min(rows, bottom);
        for (int i = 0; i < count; ++i)
            bmpRow(reinterpret_cast<const QRgb*>(picture.constScanLine(bottom - 1 - i)), picture.width(), 24,
                   piece.data() + i * stride);
        if (!file.write(piece.constData(), count * stride))
            return false;
    }
    return true;
}

// A target too large to hold whole: each piece of rows is drawn from the picture (smooth
// resampling, on white) and written at once, from the bottom row up.
bool drawAndWriteRows(files::SaveFile& file, const QImage& picture, QSize target, std::stop_token stop)
{
    const qint64 stride = bmpRowStride(target.width(), 24);
    const int rows = rowsPerPiece(target.width(), 4);
    QImage piece(target.width(), std::min(rows, target.height()), QImage::Format_RGB32);
    QByteArray out(int(stride * piece.height()), '\0');
    if (piece.isNull())
        return false;
    for (int bottom = target.height(); bottom > 0; bottom -= rows) {
        if (stop.stop_requested())
            return false;
        const int top = std::max(0, bottom - rows);
        const int count = bottom - top;
        piece.fill(Qt::white);
        {
            QPainter painter(&piece);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(0, -top, target.width(), target.height()), picture);
        }
        for (int i = 0; i < count; ++i)
            bmpRow(reinterpret_cast<const QRgb*>(piece.constScanLine(count - 1 - i)), target.width(), 24,
                   out.data() + i * stride);
        if (!file.write(out.constData(), count * stride))
            return false;
    }
    return true;
}

// The output's place whatever way its folder is written: the folder's real path and the
// name's bytes.
QByteArray outputKey(const QString& folder, const QString& name)
{
    const QByteArray bytes = files::nameToBytes(folder);
    QByteArray key = bytes;
    if (char* real = ::realpath(bytes.constData(), nullptr)) {
        key = QByteArray(real);
        std::free(real);
    }
    return key + '/' + files::nameToBytes(name);
}

} // namespace

bool batchSizeAccepted(int width, int height)
{
    return width >= 1 && width <= batchSideLimit && height >= 1 && height <= batchSideLimit
        && qint64(width) * height <= batchPixelLimit;
}

QString batchOutputPath(const QString& folder, const QString& name)
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".jpg");
}

BatchOutputs::BatchOutputs(QStringList listed)
    : listed_(std::move(listed))
{
}

void BatchOutputs::addListed(const QString& path)
{
    std::lock_guard guard(lock_);
    if (idsRead_)
        ids_.add(path);
    else
        listed_ << path;
}

bool BatchOutputs::replacesListed(const QString& output)
{
    // Nothing that is not there yet can be a listed picture; the ids are read at most once.
    if (!files::entryId(output))
        return false;
    std::lock_guard guard(lock_);
    if (!idsRead_) {
        for (const QString& path : std::as_const(listed_))
            ids_.add(path);
        listed_.clear();
        idsRead_ = true;
    }
    return ids_.holds(output);
}

bool BatchOutputs::claim(const QString& folder, const QString& name)
{
    const QByteArray key = outputKey(folder, name);
    std::lock_guard guard(lock_);
    if (claimed_.contains(key))
        return false;
    claimed_.insert(key);
    return true;
}

ItemResult resizeItem(const BatchItem& item, BatchOutputs& outputs, std::stop_token stop)
{
    if (!servesAsOutputName(item.name))
        return {ItemOutcome::NoOutputName, {}};
    const QString output = batchOutputPath(item.folder, item.name);
    const QSize target(item.width, item.height);
    if (!batchSizeAccepted(item.width, item.height))
        return {ItemOutcome::TooLarge, output};
    // The output never takes the place of the item's own picture or of any listed one.
    if (files::sameFile(output, item.path) || outputs.replacesListed(output))
        return {ItemOutcome::ReplacesPicture, output};

    // The stretched picture is held whole when it is a modest part of the budget; a larger
    // one is drawn and written a piece at a time. Either way the decode's share covers it.
    const qint64 whole = qint64(item.width) * item.height * 4;
    const bool inPieces = whole > decodeBudget::total() / 4;
    const qint64 rowsWritten = bmpRowStride(item.width, 24) * item.height;
    const qint64 pieces = std::min(whole, pieceBytes) + std::min(rowsWritten, pieceBytes + bmpRowStride(item.width, 24));
    DisplayRequest request;
    request.box = target;
    request.ahead = false; // in line with the other workers
    request.keepShare = true;
    request.extraBytes = (inPieces ? 0 : whole) + pieces;
    DisplayPicture decoded = decodeFileForDisplay(item.path, request, stop);
    const std::shared_ptr<BudgetShare> share = std::move(decoded.share);
    QImage picture = std::move(decoded.image);
    if (stop.stop_requested())
        return {ItemOutcome::Cancelled, output};
    if (picture.isNull())
        return {decoded.outcome == DisplayPicture::Outcome::TooLarge ? ItemOutcome::TooLargeToHold
                                                                     : ItemOutcome::NoPicture,
                output};

    outputs.sweepLeftovers(item.folder);
    files::SaveFile file(output);
    bool written = file.write(bmpHeader(item.width, item.height, 24));
    if (inPieces) {
        if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied)
            picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        written = written && drawAndWriteRows(file, picture, target, stop);
    } else {
        if (picture.size() != target)
            picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        flattenOnWhite(picture);
        written = written && !picture.isNull() && writeRows(file, picture, stop);
    }
    picture = QImage();
    if (stop.stop_requested())
        return {ItemOutcome::Cancelled, output};
    if (!written)
        return {ItemOutcome::WriteFailed, output};
    return {file.commit() ? ItemOutcome::Written : ItemOutcome::WriteFailed, output};
}
