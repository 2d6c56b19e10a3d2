// One picture cropped by its face: the frame is the stage's own drawing of the picture placed
// where the face put it, whichever way the picture was decoded (a JPEG in part and reduced,
// upright from its EXIF orientation; a PNG whole), and input that is no picture frames nothing.
#include "crop/drawn_picture.h"
#include "crop/face_crop.h"
#include "crop/stage.h"
#include "face_photos.h"
#include "picture_fixtures.h"
#include "qt_print.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

const QColor background(239, 239, 239);

// The picture as the stage holds it: decoded whole and upright by Qt's reader, in levels.
StagePicture stagePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    return {image.size(), pictureLevels(image), true};
}

QImage stageFrame(const StagePicture& picture, const FacePlacement& placement)
{
    QImage frame(Stage::stageWidth, Stage::stageHeight, QImage::Format_RGB32);
    frame.fill(background);
    QPainter painter(&frame);
    drawPicture(painter, picture, placement.corner, 0, placement.zoom);
    return frame;
}

// Mean and largest difference of any channel over two pictures of one size.
std::pair<double, int> difference(const QImage& a, const QImage& b)
{
    double sum = 0;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            for (const int d : {qRed(p) - qRed(q), qGreen(p) - qGreen(q), qBlue(p) - qBlue(q)}) {
                sum += std::abs(d);
                largest = std::max(largest, std::abs(d));
            }
        }
    return {sum / (3.0 * a.width() * a.height()), largest};
}

TEST(FaceCrop, TheFrameIsTheStagesDrawingOfThePicturePlacedByItsFace)
{
    const QImage portrait = samplePicture(QStringLiteral(SAMPLE_PICTURES), "astronaut.png");
    ASSERT_FALSE(portrait.isNull());
    const QImage camera = composedPhoto({1500, 1000}, sceneBackground({1500, 1000}, 3), portrait, {520, 40, 900, 900});
    // Faces large enough that the stage draws them from a half and from a quarter of the photo.
    const QImage near = composedPhoto({3200, 2400}, sceneBackground({3200, 2400}, 4), portrait, {1000, 200, 1600, 1600});
    const QImage nearer = composedPhoto({4200, 4200}, sceneBackground({4200, 4200}, 6), portrait, {600, 600, 3000, 3000});
    // Near the left edge: the face centred shows the background beside the picture.
    const QImage edge = composedPhoto({1200, 900}, sceneBackground({1200, 900}, 5), portrait, {-250, 60, 840, 840});
    // Half-figure shots: faces of a sixteenth of the longer side, too small for the first search.
    const QImage far = composedPhoto({6000, 4000}, sceneBackground({6000, 4000}, 8), portrait, {3000, 800, 2100, 2100});
    const QImage farther = composedPhoto({3600, 2400}, sceneBackground({3600, 2400}, 10), portrait, {400, 300, 1260, 1260});
    const QImage farPng = composedPhoto({3200, 2400}, sceneBackground({3200, 2400}, 9), portrait, {500, 900, 1150, 1150});
    const struct {
        const char* what;
        QByteArray bytes;
        // Drawn from the whole photo, the frame is the stage's pixel for pixel; from a reduction
        // libjpeg makes, not from halvings of the whole, it differs by a few levels at most.
        double meanWithin;
        int largestWithin;
    } rows[] = {
        {"a camera JPEG, face off centre", jpegStoredWithOrientation(camera, 1), 0, 0},
        {"the same stored on its side (orientation 6)", jpegStoredWithOrientation(camera, 6), 0, 0},
        {"upside down (orientation 3)", jpegStoredWithOrientation(camera, 3), 0, 0},
        {"a PNG whose face is at its edge", pngWithQt(edge), 0, 0},
        {"drawn from a half, turned a quarter clockwise (orientation 8)", jpegStoredWithOrientation(near, 8), 1.0, 8},
        {"drawn from a quarter", jpegStoredWithOrientation(nearer, 1), 1.0, 8},
        {"a JPEG whose face is a sixteenth of it, found by the closer search", jpegStoredWithOrientation(far, 1), 1.0, 8},
        // Its 1/4, which the first search had, is short of the closer side: searched at 1/2.
        {"a 3600-pixel JPEG whose face is a sixteenth of it", jpegStoredWithOrientation(farther, 1), 1.0, 8},
        {"a PNG whose face is a sixteenth of it", pngWithQt(farPng), 0, 0},
    };
    for (const auto& r : rows) {
        const PictureBytes bytes{&r.bytes, nullptr};
        const FaceFrame framed = faceFrame(bytes, background, {});
        ASSERT_EQ(framed.outcome, FaceFrame::Outcome::Framed) << r.what;
        ASSERT_EQ(framed.frame.size(), QSize(Stage::stageWidth, Stage::stageHeight)) << r.what;
        const StagePicture shown = stagePicture(r.bytes);
        ASSERT_FALSE(shown.isNull()) << r.what;
        const auto [mean, largest] = difference(framed.frame, stageFrame(shown, framed.placement));
        EXPECT_LE(mean, r.meanWithin) << r.what;
        EXPECT_LE(largest, r.largestWithin) << r.what;
    }
    // The orientation is the stored picture's own: upright, the frame is the same photo's.
    const FaceFrame upright = faceFrame({&rows[0].bytes, nullptr}, background, {});
    const FaceFrame sideways = faceFrame({&rows[1].bytes, nullptr}, background, {});
    EXPECT_LE(difference(upright.frame, sideways.frame).first, 1.5);
    // At its edge the stage's background shows beside the picture.
    const FaceFrame atEdge = faceFrame({&rows[3].bytes, nullptr}, background, {});
    EXPECT_GT(atEdge.placement.corner.x(), 0);
    EXPECT_EQ(atEdge.frame.pixel(0, Stage::stageHeight / 2), background.rgb());
}

TEST(FaceCrop, WhatHasNoFaceOrIsNoPictureFramesNothing)
{
    const QImage cat = samplePicture(QStringLiteral(SAMPLE_PICTURES), "chelsea.png");
    ASSERT_FALSE(cat.isNull());
    const QByteArray jpeg = jpegStoredWithOrientation(cat, 1);
    const struct {
        const char* what;
        QByteArray bytes;
        FaceFrame::Outcome outcome;
    } rows[] = {
        {"a cat, as PNG", pngWithQt(cat), FaceFrame::Outcome::NoFace},
        {"a cat, as JPEG", jpeg, FaceFrame::Outcome::NoFace},
        // Searched closer too, and still no face.
        {"a cat, as a large JPEG", jpegStoredWithOrientation(cat.scaled(3600, 2400), 1), FaceFrame::Outcome::NoFace},
        {"a cat, as a large PNG", pngWithQt(cat.scaled(2400, 1600)), FaceFrame::Outcome::NoFace},
        {"text", QByteArray("no picture at all\n"), FaceFrame::Outcome::NoPicture},
        {"empty", QByteArray(), FaceFrame::Outcome::NoPicture},
        {"a JPEG's first bytes", jpeg.left(300), FaceFrame::Outcome::NoPicture},
    };
    for (const auto& r : rows) {
        const FaceFrame framed = faceFrame({&r.bytes, nullptr}, background, {});
        EXPECT_EQ(framed.outcome, r.outcome) << r.what;
        EXPECT_TRUE(framed.frame.isNull()) << r.what;
    }
}

} // namespace
