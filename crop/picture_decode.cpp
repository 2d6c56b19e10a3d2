/*
 * Turns picture bytes into the stage's pictures. Each decode gets a DisplayPicture from the
 * display decode, and keptPicture turns a decoded one into levels, lowering its budget share to
 * the bytes those levels take. The Exif thumbnail, the first scan and a reduced JPEG come back
 * marked not whole. Only decodeWholePicture marks its picture whole, and only it tells a picture
 * too large to hold from one that cannot be read.
 */
#include "crop/picture_decode.h"

#include "picture/decode_budget.h"
#include "picture/display_decode.h"

#include <algorithm>

namespace {

StagePicture tooLarge()
{
    StagePicture none;
    none.tooLarge = true;
    return none;
}

// The picture as the stage keeps it: with its halvings when they were given room, the share
// then lowered to what the levels take. Without halvings the picture is drawn from itself at
// every zoom.
StagePicture keptPicture(DisplayPicture shown, bool whole, std::stop_token stop)
{
    if (!shown.decoded() || shown.image.isNull() || shown.size.isEmpty())
        return {};
    std::vector<QImage> levels;
    if (shown.levelRoom)
        levels = pictureLevels(std::move(shown.image), 256, stop);
    else
        levels.push_back(paintablePicture(std::move(shown.image)));
    if (levels.empty() || levels.front().isNull())
        return {};
    // The share was sized for the decode; lowering it to the levels' bytes hands the rest of the
    // budget back.
    if (shown.share)
        shown.share->keep(levelBytes(levels));
    StagePicture kept{shown.size, std::move(levels), whole};
    kept.share = std::move(shown.share);
    return kept;
}

} // namespace

qint64 stageShareCap()
{
    return decodeBudget::total() / 2;
}

int reductionFor(int zoom)
{
    int reduction = 1;
    // The reduction doubles while the next one still keeps the pixels shown. Zoom 250 gives 2 (500
    // ≤ 1000), then 4 (1000 ≤ 1000), and stops before 8 (2000), so 4. Zoom 1000 stays at 1.
    while (reduction < 8 && qint64(zoom) * reduction * 2 <= 1000)
        reduction *= 2;
    return reduction;
}

StagePicture decodeThumbnailPicture(const PictureBytes& bytes, std::stop_token stop)
{
    DisplayPicture thumbnail = exifThumbnailForDisplay(bytes, stop);
    if (!thumbnail.decoded())
        return {};
    return StagePicture{thumbnail.size, {paintablePicture(std::move(thumbnail.image))}, false};
}

StagePicture decodeFirstScanPicture(const PictureBytes& bytes, std::stop_token stop)
{
    return keptPicture(firstScanForDisplay(bytes, stageShareCap(), stop), false, stop);
}

StagePicture decodeFirstPicture(const PictureBytes& bytes, int reduction, std::stop_token stop)
{
    if (reduction <= 1)
        return {};
    DisplayRequest request;
    request.reduction = std::min(reduction, 8);
    request.keepShare = true;
    return keptPicture(decodeForDisplay(bytes, request, stop), false, stop);
}

StagePicture decodeWholePicture(const PictureBytes& bytes, std::stop_token stop)
{
    DisplayRequest request;
    request.cap = stageShareCap();
    request.keepShare = true;
    request.levelRoom = true;
    DisplayPicture shown = decodeForDisplay(bytes, request, stop);
    switch (shown.outcome) {
    case DisplayPicture::Outcome::Decoded:
        return keptPicture(std::move(shown), true, stop);
    // Marked too large rather than left null, so the stage can tell this picture from an
    // unreadable one.
    case DisplayPicture::Outcome::TooLarge:
        return tooLarge();
    case DisplayPicture::Outcome::NoPicture:
    case DisplayPicture::Outcome::Cancelled:
        return {};
    }
    // Reached only for an outcome outside the listed ones.
    return {};
}
