// A picture placed on the stage by its face, as on an ID photo: the rule, then real portraits
// placed by the faces found in them and searched again in the frame the stage shows.
#include "crop/drawn_picture.h"
#include "crop/face_placement.h"
#include "crop/stage.h"
#include "picture/face_finder.h"
#include "picture/largest_face.h"
#include "face_photos.h"
#include "qt_print.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

TEST(FacePlacement, faceCentredAThirdOfTheFrameHighItsCentreJustBelowTheMiddle)
{
    // Frame 316 × 372: the box's centre goes to (158, 193.44), its height to 133.92 stage pixels.
    const struct {
        const char* what;
        QRectF face;
        QSize picture;
        int zoom;
        QPoint corner;
    } rows[] = {
        {"at its own size", {400, 300, 133.92, 133.92}, {1000, 1000}, 1000, {-309, -174}},
        {"halved", {1000, 500, 267.84, 267.84}, {2000, 1500}, 500, {-409, -124}},
        {"a zoom between the buttons' steps", {1200, 400, 360, 360}, {3000, 2000}, 372, {-355, -22}},
        // Drawn 501 × 501 at 500 per mille: pixels scale by 501/1001, not by a half.
        {"the drawn size's rounding", {900, 900, 267.84, 267.84}, {1001, 1001}, 500, {-359, -324}},
        {"too large for 100: shown larger, still centred", {2000, 1000, 3000, 3000}, {6000, 4000}, 100, {-192, -57}},
        {"too small for 2000: shown smaller, still centred", {100, 100, 40, 40}, {400, 300}, 2000, {-82, -47}},
        {"at the picture's edge: background beside it", {-50, 600, 300, 300}, {1000, 800}, 446, {113, -141}},
        {"a picture that draws nothing at 100", {-1000, -1000, 2000, 2000}, {4, 4}, 100, {158, 193}},
    };
    for (const auto& r : rows) {
        const std::optional<FacePlacement> p = facePlacement(r.face, r.picture);
        ASSERT_TRUE(p) << r.what;
        EXPECT_EQ(p->zoom, r.zoom) << r.what;
        EXPECT_EQ(p->corner, r.corner) << r.what;
    }
    EXPECT_FALSE(facePlacement({10, 10, 0, 50}, {100, 100}));
    EXPECT_FALSE(facePlacement({10, 10, 50, 50}, {0, 100}));
}

TEST(FacePlacement, aBoxFoundOnAReducedCopyScalesToTheWholePicture)
{
    EXPECT_EQ(boxInPicture({100, 50, 80, 90}, {800, 600}, {4000, 3000}), QRectF(500, 250, 400, 450));
    EXPECT_EQ(boxInPicture({100, 50, 80, 90}, {800, 400}, {800, 600}), QRectF(100, 75, 80, 135));
    EXPECT_EQ(boxInPicture({100, 50, 80, 90}, {0, 0}, {800, 600}), QRectF());
}

// The frame the stage shows with the picture placed: drawn as the stage draws it.
QImage stageFrame(const QImage& picture, const FacePlacement& placement)
{
    QImage frame(Stage::stageWidth, Stage::stageHeight, QImage::Format_RGB32);
    frame.fill(Qt::white);
    const StagePicture shown{picture.size(), pictureLevels(picture), true};
    QPainter painter(&frame);
    drawPicture(painter, shown, placement.corner, 0, placement.zoom);
    return frame;
}

// A photo as the program meets it: searched at the side the stage shows it, placed by the face
// found there, and the face found again in the frame.
TEST(FacePlacement, aPortraitsFaceLandsWhereAnIdPhotoHasIt)
{
    const QImage portrait(QStringLiteral(SAMPLE_PICTURES "/astronaut.png"));
    ASSERT_FALSE(portrait.isNull());
    const QImage camera = cameraPhoto(portrait);
    const struct {
        const char* what;
        QImage photo;
    } rows[] = {
        {"a camera photo, face off centre", camera},
        // Its face would need more than 2000 per mille: it stays smaller, and centred.
        {"the bare portrait", portrait},
    };
    for (const auto& r : rows) {
        const QImage searched = r.photo.width() > faceSearchSide || r.photo.height() > faceSearchSide
            ? r.photo.scaled(faceSearchSide, faceSearchSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : r.photo;
        const std::optional<QRect> face = largestFace(findFaces(searched), searched.size());
        ASSERT_TRUE(face) << r.what;
        const QRectF box = boxInPicture(*face, searched.size(), r.photo.size());
        const std::optional<FacePlacement> placed = facePlacement(box, r.photo.size());
        ASSERT_TRUE(placed) << r.what;
        // 36 % of the frame's height, unless that needs more than 2000 per mille.
        const double height = std::min(0.36, 2.0 * box.height() / Stage::stageHeight);

        const QImage frame = stageFrame(r.photo, *placed);
        const std::vector<QRect> inFrame = findFaces(frame);
        ASSERT_EQ(inFrame.size(), 1u) << r.what;
        const QRectF shown(inFrame[0]);
        // The detector sizes its boxes in steps of about a sixth, once for the placement and once
        // here: a size agrees within one such step, a centre within a few per cent.
        EXPECT_NEAR(shown.center().x() / Stage::stageWidth, 0.5, 0.04) << r.what;
        EXPECT_NEAR(shown.center().y() / Stage::stageHeight, 0.52, 0.04) << r.what;
        EXPECT_NEAR(shown.height() / Stage::stageHeight, height, height / 6) << r.what;
    }
}

} // namespace
