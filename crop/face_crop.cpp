#include "crop/face_crop.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <optional>
#include <vector>

#include "files/files.h"
#include "crop/batch_item.h"
#include "crop/bmp_bytes.h"
#include "crop/crop_and_save.h"
#include "crop/drawn_picture.h"
#include "crop/face_placement.h"
#include "crop/name_cut.h"
#include "crop/stage.h"
#include "crop/stage_geometry.h"
#include "picture/display_decode.h"
#include "picture/exif_orientation.h"
#include "picture/face_finder.h"
#include "picture/jpeg_part_decode.h"
#include "picture/largest_face.h"
#include "picture/picture_device.h"
#include "picture/picture_format.h"
#include "picture/read_buffer.h"

namespace sg = stage_geometry;

namespace {

using FO = FaceFrame::Outcome;

// The face finder searches at most faceSearchSide pixels; a copy of at least this long side
// keeps faces of a tenth of the picture findable, and JPEG reductions give no finer choice.
// Smaller faces are looked for again, closer, only in a picture where none was found.
constexpr int searchedAtLeast = 600;
// Level pixels around the frame's part, so that smooth sampling at its edges reads the
// picture's own neighbours.
constexpr int partMargin = 4;

QImage blankFrame(const QColor& background)
{
    QImage frame(Stage::stageWidth, Stage::stageHeight, QImage::Format_RGB32);
    frame.fill(background);
    return frame;
}

// The stored pixels to the upright ones of a picture of `stored` size, in pixel-edge terms:
// what uprightPicture does to the pixels.
QTransform toUpright(QSize stored, int orientation)
{
    const qreal w = stored.width();
    const qreal h = stored.height();
    switch (orientation) {
    case 2:
        return QTransform(-1, 0, 0, 1, w, 0);
    case 3:
        return QTransform(-1, 0, 0, -1, w, h);
    case 4:
        return QTransform(1, 0, 0, -1, 0, h);
    case 5:
        return QTransform(0, 1, 1, 0, 0, 0);
    case 6:
        return QTransform(0, 1, -1, 0, h, 0);
    case 7:
        return QTransform(0, -1, -1, 0, h, w);
    case 8:
        return QTransform(0, -1, 1, 0, 0, w);
    default:
        return {};
    }
}

int longSide(QSize size)
{
    return std::max(size.width(), size.height());
}

// The largest JPEG reduction whose picture keeps searchedAtLeast pixels on its long side.
int searchReduction(QSize stored)
{
    int reduction = 8;
    while (reduction > 1 && longSide(jpegReducedSize(stored, reduction)) < searchedAtLeast)
        reduction /= 2;
    return reduction;
}

// The reduction of the closer search, made only when the first found no face: the smallest
// whose picture has at most closerFaceSearchSide pixels on its long side (the largest libjpeg
// makes, 1/8, when none has), never coarser than the first search's `searchedAt`. Where that
// is the first search's own and short of the closer side (a 3600-pixel photo's 1/4 has 900),
// the next finer one, which the finder reduces to the closer side.
int closerSearchReduction(QSize stored, int searchedAt)
{
    int reduction = 1;
    while (reduction < searchedAt && longSide(jpegReducedSize(stored, reduction)) > closerFaceSearchSide)
        reduction *= 2;
    if (reduction == searchedAt && reduction > 1 && longSide(jpegReducedSize(stored, reduction)) < closerFaceSearchSide)
        reduction /= 2;
    return reduction;
}

FO outcomeOf(JpegPart::Outcome outcome)
{
    switch (outcome) {
    case JpegPart::Outcome::Decoded:
        return FO::Framed;
    case JpegPart::Outcome::NoPicture:
        return FO::NoPicture;
    case JpegPart::Outcome::TooLarge:
        return FO::TooLarge;
    case JpegPart::Outcome::Cancelled:
        return FO::Cancelled;
    }
    return FO::NoPicture;
}

std::optional<FacePlacement> placementIn(const QImage& searched, QSize upright, int side = faceSearchSide)
{
    const std::optional<QRect> face = largestFace(findFaces(searched, side), searched.size());
    if (!face)
        return std::nullopt;
    return facePlacement(boxInPicture(*face, searched.size(), upright), upright);
}

// The frame drawn from a whole picture, as the stage draws it from the levels it keeps.
QImage frameOf(const StagePicture& picture, const FacePlacement& placement, const QColor& background)
{
    QImage frame = blankFrame(background);
    QPainter painter(&frame);
    drawPicture(painter, picture, placement.corner, 0, placement.zoom);
    return frame;
}

// A JPEG: searched at a reduction, then drawn from the one level the stage would draw it from,
// which libjpeg makes at 1/2, 1/4 or 1/8 by itself, and only where the frame shows it. Nothing
// when libjpeg does not take the file (a colour space it cannot turn into RGB): Qt's reader
// gets it then.
std::optional<FaceFrame> jpegFrame(const PictureBytes& bytes, int orientation, const QColor& background,
                                   std::stop_token stop)
{
    const QSize stored = jpegStoredSize(bytes);
    if (stored.isEmpty())
        return std::nullopt;
    const QSize upright = uprightSize(stored, orientation);
    int searchedAt = searchReduction(stored);
    // Kept while the frame may be drawn from the same reduction: a close-up's frame is, and
    // decoding the file again would take as long as the search's decode.
    JpegPart searched = decodeJpegPart(bytes, searchedAt, {}, stop);
    if (searched.outcome == JpegPart::Outcome::NoPicture)
        return std::nullopt;
    if (searched.outcome != JpegPart::Outcome::Decoded)
        return FaceFrame{outcomeOf(searched.outcome), {}};
    std::optional<FacePlacement> placement = placementIn(uprightPicture(searched.image, orientation), upright);
    if (!placement) {
        // A face too small for the first search (a half-figure shot) is looked for closer, on a
        // finer reduction when there is one; a picture the first search saw whole has no more.
        const int closerAt = closerSearchReduction(stored, searchedAt);
        if (closerAt == searchedAt && longSide(searched.image.size()) <= faceSearchSide)
            return FaceFrame{FO::NoFace, {}};
        if (closerAt != searchedAt) {
            searched = {};
            searched = decodeJpegPart(bytes, closerAt, {}, stop);
            if (searched.outcome != JpegPart::Outcome::Decoded)
                return FaceFrame{outcomeOf(searched.outcome), {}};
            searchedAt = closerAt;
        }
        placement = placementIn(uprightPicture(searched.image, orientation), upright, closerFaceSearchSide);
        if (!placement)
            return FaceFrame{FO::NoFace, {}};
    }
    // The picture's pixels at `reduction` where `part` asks: cut from the search's decode when
    // that is at the same reduction, else decoded anew, the search's let go first.
    const auto decodedAt = [&](int reduction, QRect part) {
        if (reduction == searchedAt)
            return jpegPartOf(searched, part);
        searched = {};
        return decodeJpegPart(bytes, reduction, part, stop);
    };

    const QSize rendered = sg::renderedSize(upright, 0, true, placement->zoom, placement->zoom);
    if (rendered.isEmpty())
        return FaceFrame{FO::Framed, blankFrame(background), *placement};
    const std::vector<QSize> levels = levelSizes(upright);
    const int index = levelIndexFor(levels, rendered);
    if (index > 3) {
        // Finer than libjpeg reduces (a zoom below the stage's): halved on from its 1/8.
        const JpegPart eighth = decodedAt(8, {});
        if (eighth.outcome != JpegPart::Outcome::Decoded)
            return FaceFrame{outcomeOf(eighth.outcome), {}};
        const StagePicture picture{upright, pictureLevels(uprightPicture(eighth.image, orientation)), true};
        return FaceFrame{FO::Framed, frameOf(picture, *placement, background), *placement};
    }
    const int reduction = 1 << index;
    const QSize level = levels[size_t(index)];
    const QTransform toStage = levelToStage(upright, level, placement->corner, 0, placement->zoom);
    const QRect shown = toStage.inverted()
                            .mapRect(QRectF(0, 0, Stage::stageWidth, Stage::stageHeight))
                            .toAlignedRect()
                            .adjusted(-partMargin, -partMargin, partMargin, partMargin)
                            .intersected(QRect(QPoint(0, 0), level));
    QImage frame = blankFrame(background);
    if (shown.isEmpty())
        return FaceFrame{FO::Framed, frame, *placement};
    const QTransform turn = toUpright(jpegReducedSize(stored, reduction), orientation);
    const QRect storedPart = turn.inverted().mapRect(QRectF(shown)).toAlignedRect();
    const JpegPart part = decodedAt(reduction, storedPart);
    if (part.outcome != JpegPart::Outcome::Decoded)
        return FaceFrame{outcomeOf(part.outcome), {}};
    const QImage piece = uprightPicture(part.image, orientation);
    const QPoint at = turn.mapRect(QRectF(part.at)).toAlignedRect().topLeft();
    {
        QPainter painter(&frame);
        painter.setTransform(toStage);
        // As the stage: a level shown at its own size is copied, pixel for pixel.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, level != rendered);
        painter.drawImage(at, piece);
    }
    return FaceFrame{FO::Framed, frame, *placement};
}

// Any other picture: decoded whole and upright by the display decode, kept in levels as the
// stage keeps it (the share has room for them), searched on the smallest level that is still
// large enough.
FaceFrame wholeFrame(const PictureBytes& bytes, const QColor& background, std::stop_token stop)
{
    DisplayRequest request;
    request.ahead = false; // in line with the other workers
    request.keepShare = true;
    request.levelRoom = true;
    DisplayPicture decoded = decodeForDisplay(bytes, request, stop);
    const std::shared_ptr<BudgetShare> share = std::move(decoded.share); // held until the frame is drawn
    if (stop.stop_requested())
        return {FO::Cancelled, {}};
    switch (decoded.outcome) {
    case DisplayPicture::Outcome::Decoded:
        break;
    case DisplayPicture::Outcome::NoPicture:
        return {FO::NoPicture, {}};
    case DisplayPicture::Outcome::TooLarge:
        return {FO::TooLarge, {}};
    case DisplayPicture::Outcome::Cancelled:
        return {FO::Cancelled, {}};
    }
    QImage image = std::move(decoded.image);
    const QSize upright = image.size();
    StagePicture picture{upright, pictureLevels(std::move(image)), true};
    if (picture.isNull())
        return {FO::TooLarge, {}};
    const QImage* searched = &picture.levels.front();
    for (const QImage& level : picture.levels)
        if (std::max(level.width(), level.height()) >= searchedAtLeast)
            searched = &level;
    std::optional<FacePlacement> placement = placementIn(*searched, upright);
    if (!placement && longSide(upright) > faceSearchSide) {
        // Looked for closer, as a JPEG is: on the smallest level with the closer side.
        const QImage* closer = &picture.levels.front();
        for (const QImage& level : picture.levels)
            if (longSide(level.size()) >= std::min(closerFaceSearchSide, longSide(upright)))
                closer = &level;
        placement = placementIn(*closer, upright, closerFaceSearchSide);
    }
    if (!placement)
        return {FO::NoFace, {}};
    return {FO::Framed, frameOf(picture, *placement, background), *placement};
}

} // namespace

FaceFrame faceFrame(const PictureBytes& bytes, const QColor& background, std::stop_token stop)
{
    QByteArray head(qsizetype(std::min<qint64>(bytes.size(), orientationHeadSize)), Qt::Uninitialized);
    head.resize(qsizetype(std::max<qint64>(0, bytes.readAt(0, head.data(), head.size()))));
    PictureDevice device(bytes, stop);
    const PictureFormat format = sniffPictureFormat(head.left(64), &device);
    if (format == PictureFormat::None)
        return {FO::NoPicture, {}};
    if (format == PictureFormat::Jpeg) {
        if (std::optional<FaceFrame> framed = jpegFrame(bytes, exifOrientation(head), background, stop))
            return std::move(*framed);
    }
    return wholeFrame(bytes, background, stop);
}

QColor stageBackgroundColour()
{
    return QColor(239, 239, 239);
}

QString faceCropOutputPath(const QString& folder, const QString& name)
{
    return cropOutputPath(folder, name);
}

ItemResult faceCropItem(const FaceCropItem& item, BatchOutputs& outputs, std::stop_token stop)
{
    if (!servesAsOutputName(item.name))
        return {ItemOutcome::NoOutputName, {}};
    const QString output = faceCropOutputPath(item.folder, item.name);
    if (output.isEmpty())
        return {ItemOutcome::WriteFailed, output};
    // The output never takes the place of the item's own picture or of any listed one.
    if (files::sameFile(output, item.path) || outputs.replacesListed(output))
        return {ItemOutcome::ReplacesPicture, output};

    files::ReadFile file;
    if (!file.open(item.path))
        return {ItemOutcome::NoPicture, output};
    QByteArray whole;
    const bool inMemory = file.size() <= ReadBuffer::readCap && file.readAll(whole, ReadBuffer::readCap);
    const PictureBytes bytes = inMemory ? PictureBytes{&whole, nullptr} : PictureBytes{nullptr, &file};
    const FaceFrame framed = faceFrame(bytes, item.background, stop);
    whole = QByteArray();
    if (stop.stop_requested())
        return {ItemOutcome::Cancelled, output};
    switch (framed.outcome) {
    case FO::Framed:
        break;
    case FO::NoFace:
        return {ItemOutcome::NoFace, output};
    case FO::NoPicture:
        return {ItemOutcome::NoPicture, output};
    case FO::TooLarge:
        return {ItemOutcome::TooLargeToHold, output};
    case FO::Cancelled:
        return {ItemOutcome::Cancelled, output};
    }
    outputs.sweepLeftovers(item.folder);
    if (!files::writeWhole(output, bmp32Bytes(framed.frame)))
        return {ItemOutcome::WriteFailed, output};
    return {ItemOutcome::Written, output};
}
