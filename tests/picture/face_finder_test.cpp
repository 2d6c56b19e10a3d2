// Faces found in a picture, and the one that places it.
#include "picture/face_finder.h"
#include "picture/face_model.h"
#include "picture/largest_face.h"
#include "face_photos.h"
#include "qt_print.h"

#include <QImage>
#include <dlib/image_processing/frontal_face_detector.h>
#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <thread>

namespace {

QImage samplePicture(const char* name)
{
    const QImage image(QStringLiteral(SAMPLE_PICTURES "/") + QLatin1String(name));
    EXPECT_FALSE(image.isNull()) << name;
    return image;
}

TEST(LargestFace, theLargestWinsAndOfEqualOnesTheMostCentral)
{
    const QSize picture(400, 300); // centre (200, 150)
    const struct {
        const char* what;
        std::vector<QRect> faces;
        std::optional<QRect> chosen;
    } rows[] = {
        {"none", {}, std::nullopt},
        {"one", {{10, 10, 80, 80}}, QRect(10, 10, 80, 80)},
        {"the larger, off centre", {{160, 110, 80, 80}, {0, 0, 96, 96}}, QRect(0, 0, 96, 96)},
        {"larger by area, not by height", {{0, 0, 90, 100}, {300, 200, 96, 96}}, QRect(300, 200, 96, 96)},
        {"equal: the nearer the centre", {{0, 0, 80, 80}, {170, 100, 80, 80}, {300, 200, 80, 80}}, QRect(170, 100, 80, 80)},
        {"equal and as central: the first", {{150, 110, 80, 80}, {170, 110, 80, 80}}, QRect(150, 110, 80, 80)},
        {"past the picture's edge", {{-60, -60, 120, 120}, {100, 100, 80, 80}}, QRect(-60, -60, 120, 120)},
    };
    for (const auto& r : rows)
        EXPECT_EQ(largestFace(r.faces, picture), r.chosen) << r.what;
}

// What a detector finds on a picture in grey, weak candidates too, with their scores.
std::vector<std::pair<double, dlib::rectangle>> candidates(dlib::frontal_face_detector& detector, const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    dlib::array2d<unsigned char> pixels(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(&pixels[y][0], grey.constScanLine(y), size_t(grey.width()));
    std::vector<std::pair<double, dlib::rectangle>> found;
    // Well below the searches' threshold, so that the suit's badges and the cat's weak
    // candidates are compared as well.
    detector(pixels, found, -1.0);
    return found;
}

// The model stored in the program is dlib's own: read back, it finds exactly what dlib's
// unpacked model finds, each box with the same score.
TEST(FaceModel, findsWhatDlibsOwnModelFinds)
{
    dlib::frontal_face_detector stored;
    std::istringstream in{std::string(faceModelBytes())};
    dlib::deserialize(stored, in);
    dlib::frontal_face_detector own = dlib::get_frontal_face_detector();
    for (const char* name : {"astronaut.png", "chelsea.png"}) {
        const QImage picture = samplePicture(name);
        const auto expected = candidates(own, picture);
        const auto found = candidates(stored, picture);
        EXPECT_FALSE(expected.empty()) << name;
        ASSERT_EQ(found.size(), expected.size()) << name;
        for (size_t i = 0; i < found.size(); ++i) {
            EXPECT_EQ(found[i].first, expected[i].first) << name << " " << i;
            EXPECT_EQ(found[i].second, expected[i].second) << name << " " << i;
        }
    }
}

TEST(FaceFinder, findsThePortraitsFaceAndNoneOnTheCat)
{
    const std::vector<QRect> portrait = findFaces(samplePicture("astronaut.png"));
    ASSERT_EQ(portrait.size(), 1u);
    // The face lies in the upper middle of the 512 × 512 portrait, about a sixth of its height.
    EXPECT_TRUE(QRect(150, 50, 160, 160).contains(portrait[0])) << portrait[0].x() << "," << portrait[0].y();
    EXPECT_TRUE(findFaces(samplePicture("chelsea.png")).empty());
    EXPECT_TRUE(findFaces(QImage()).empty());
}

// A picture above the searched side is searched reduced; the box comes back in its own pixels.
TEST(FaceFinder, boxesOfALargePictureAreInItsOwnPixels)
{
    const QImage portrait = samplePicture("astronaut.png");
    const std::vector<QRect> small = findFaces(portrait);
    ASSERT_EQ(small.size(), 1u);
    const QImage large = portrait.scaled(1600, 1600, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const std::vector<QRect> found = findFaces(large);
    ASSERT_EQ(found.size(), 1u);
    // The same face, 3.125 times as large; the detector sizes its boxes in steps of a sixth.
    const double scale = 1600.0 / 512;
    const QPointF expectedCentre = QRectF(small[0]).center() * scale;
    const double expectedSide = small[0].height() * scale;
    EXPECT_NEAR(QRectF(found[0]).center().x(), expectedCentre.x(), 0.1 * expectedSide);
    EXPECT_NEAR(QRectF(found[0]).center().y(), expectedCentre.y(), 0.1 * expectedSide);
    EXPECT_NEAR(found[0].height(), expectedSide, 0.2 * expectedSide);
}

// A half-figure shot: the face, a sixteenth of the photo's longer side, is too small for the
// detector on the 800-pixel copy and found on the closer search's, in the photo's own pixels.
TEST(FaceFinder, aSmallFaceIsFoundOnlyByTheCloserSearch)
{
    const QImage portrait = samplePicture("astronaut.png").convertToFormat(QImage::Format_RGB32);
    const std::vector<QRect> own = findFaces(portrait);
    ASSERT_EQ(own.size(), 1u);
    const QRect drawn(3000, 800, 2100, 2100);
    const QImage photo = composedPhoto({6000, 4000}, sceneBackground({6000, 4000}, 8), portrait, drawn);
    EXPECT_TRUE(findFaces(photo).empty());
    const std::vector<QRect> found = findFaces(photo, closerFaceSearchSide);
    ASSERT_EQ(found.size(), 1u);
    const double scale = double(drawn.width()) / portrait.width();
    const QPointF expectedCentre = QPointF(drawn.topLeft()) + QRectF(own[0]).center() * scale;
    const double expectedSide = own[0].height() * scale;
    EXPECT_NEAR(QRectF(found[0]).center().x(), expectedCentre.x(), 0.1 * expectedSide);
    EXPECT_NEAR(QRectF(found[0]).center().y(), expectedCentre.y(), 0.1 * expectedSide);
    EXPECT_NEAR(found[0].height(), expectedSide, 0.25 * expectedSide);
}

// Workers search at once, each with its own detector: every search finds what one alone finds.
TEST(FaceFinder, searchesFromSeveralThreadsAtOnceAgree)
{
    const QImage portrait = samplePicture("astronaut.png");
    const QImage cat = samplePicture("chelsea.png");
    const std::vector<QRect> alone = findFaces(portrait);
    ASSERT_EQ(alone.size(), 1u);
    constexpr int threads = 4;
    std::vector<std::vector<QRect>> faces(threads * 2);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t, portrait, cat, &faces] {
            // Searches of other pictures in between must leave nothing behind.
            faces[2 * t] = findFaces(t % 2 ? cat : portrait);
            faces[2 * t + 1] = findFaces(portrait);
        });
    }
    for (std::thread& w : workers)
        w.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(faces[2 * t], t % 2 ? std::vector<QRect>{} : alone) << t;
        EXPECT_EQ(faces[2 * t + 1], alone) << t;
    }
}

} // namespace
