// "人脸定位" on the crop page: ticked, each picture put on the stage (a clicked item, a dropped
// file) is placed by its face as soon as the face is found, as on an ID photo. The search runs
// on a worker, on the picture the stage already shows (and, where that finds no face in a
// larger picture, once more closer, on the whole picture once it has come); a face found after
// the user has started a drag, a zoom or a turn, or after another picture was asked for, is
// dropped.
#include <QCheckBox>

#include <algorithm>
#include <optional>

#include "files/text_bytes.h"
#include "base/waits.h"
#include "crop/crop_page.h"
#include "crop/face_placement.h"
#include "crop/face_seeker.h"
#include "crop/stage.h"
#include "crop/stage_geometry.h"
#include "picture/face_finder.h"

namespace {

int longSide(QSize size)
{
    return std::max(size.width(), size.height());
}

// Of the picture's levels (largest first), the smallest that still has the searched `side`,
// else the largest: what is searched, reduced further on the pool.
const QImage& levelToSearch(const std::vector<QImage>& levels, int side)
{
    const QImage* chosen = &levels.front();
    for (const QImage& level : levels)
        if (longSide(level.size()) >= side)
            chosen = &level;
    return *chosen;
}

// A first picture is searched when it has the pixels the search at `side` would look at; one
// with fewer (a small stand-in) waits for the next, the whole picture at the latest.
bool searchable(const StagePicture& picture, int side)
{
    return picture.whole || longSide(picture.levels.front().size()) >= std::min(side, longSide(picture.size));
}

// Where a picture turned clockwise by `angle` (0..359, a quarter turn) goes so that its face
// sits as on an ID photo: the face's box and the picture's size are turned first, since the
// stage places the turned picture's corner.
std::optional<FacePlacement> turnedPlacement(const QRectF& face, QSize picture, int angle)
{
    const double w = picture.width();
    const double h = picture.height();
    switch (angle) {
    case 0:
        return facePlacement(face, picture);
    case 90:
        return facePlacement({h - face.bottom(), face.left(), face.height(), face.width()}, picture.transposed());
    case 180:
        return facePlacement({w - face.right(), h - face.bottom(), face.width(), face.height()}, picture);
    case 270:
        return facePlacement({face.top(), w - face.right(), face.height(), face.width()}, picture.transposed());
    }
    return std::nullopt; // the stage turns by quarters only
}

} // namespace

void CropPage::bindFaceHandlers()
{
    faceSeeker->setObjectName(QStringLiteral("人脸定位"));
    connect(facePlacingBox, &QCheckBox::toggled, this, &CropPage::facePlacingToggled);
    connect(stage, &Stage::pictureArrived, this, &CropPage::seekWantedFace);
    connect(faceSeeker, &FaceSeeker::faceSought, this, &CropPage::placeByFace);
}

void CropPage::wantFace()
{
    faceSeeker->cancel();
    faceWanted = facePlacingBox->isChecked();
    faceEpoch = stage->placementEpoch();
    faceSide = faceSearchSide;
}

void CropPage::facePlacingToggled(bool on)
{
    if (!on) {
        faceSeeker->cancel();
        faceWanted = false;
        return;
    }
    // The detector takes a few milliseconds to build: built now, the first picture does not
    // wait for it.
    faceSeeker->prepare();
    // A picture already shown is placed too: ticking the box asks for it.
    if (shownPath.isEmpty())
        return;
    wantFace();
    seekWantedFace();
}

void CropPage::seekWantedFace()
{
    if (!faceWanted)
        return;
    if (stage->placementEpoch() != faceEpoch) {
        faceWanted = false; // taken in hand, or another picture asked for, before this one came
        return;
    }
    const StagePicture& shown = stage->shownPicture();
    if (shown.isNull()) {
        if (stage->pictureWhole())
            faceWanted = false; // nothing to search: the stage says it cannot show the picture
        return;
    }
    if (!searchable(shown, faceSide))
        return;
    faceWanted = false;
    faceSeeker->seek(levelToSearch(shown.levels, faceSide), shown.size, faceSide);
}

void CropPage::placeByFace(const QRectF& face)
{
    if (stage->placementEpoch() != faceEpoch || !facePlacingBox->isChecked())
        return;
    if (face.isEmpty()) {
        // A face too small for the first search (a half-figure shot) is looked for closer in a
        // larger picture, on the stage's whole picture when only a stand-in is there yet.
        if (faceSide == faceSearchSide && longSide(stage->shownPicture().size) > faceSearchSide) {
            faceSide = closerFaceSearchSide;
            faceWanted = true;
            seekWantedFace();
            return;
        }
        appendLog(currentStamp() + QStringLiteral(" 未找到人脸：") + displayName(shownName));
        return;
    }
    const std::optional<FacePlacement> placement = turnedPlacement(
        face, stage->shownPicture().size, stage_geometry::reduceAngle(stage->currentAngle()));
    if (placement)
        stage->placePicture(placement->zoom, placement->corner);
}
