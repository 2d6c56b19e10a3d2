// A part of a JPEG cut from a whole decode at the same reduction, against libjpeg's own decode
// of that part: the same rectangle, block columns and all, and the same pixels inside it.
#include "picture/jpeg_part_decode.h"
#include "picture_fixtures.h"
#include "qt_print.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>


#include <string>

namespace {

// Colour that changes from pixel to pixel, so that any column or row out of place shows.
QImage noisyPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 3 + int(random.bounded(60))) & 255, (y * 5 + int(random.bounded(60))) & 255, int(random.bounded(256))));
    return image;
}

TEST(JpegPart, aPartCutFromTheWholeDecodeIsLibjpegsDecodeOfThatPart)
{
    const QImage picture = noisyPicture({1001, 703});
    const struct {
        const char* what;
        bool grey;
        int sampling;
    } kinds[] = {{"4:2:0", false, 2}, {"4:4:4", false, 1}, {"grey", true, 1}};
    const QRect parts[] = {
        {},                     // all of it
        {37, 21, 90, 61},       // left edge between block columns
        {0, 0, 64, 40},         // at the corner
        {48, 10, 5000, 30},     // to the right edge and past it
        {0, 5, 5000, 5},        // full rows
        {77, 690, 13, 40},      // past the bottom, and below the reduced pictures
    };
    for (const auto& kind : kinds) {
        const QByteArray jpeg = encodeJpeg(picture, {.grey = kind.grey, .sampling = kind.sampling});
        const PictureBytes bytes{&jpeg, nullptr};
        for (const int reduction : {1, 2, 4, 8}) {
            const JpegPart whole = decodeJpegPart(bytes, reduction, {}, {});
            ASSERT_EQ(whole.outcome, JpegPart::Outcome::Decoded) << kind.what;
            for (const QRect& part : parts) {
                const std::string where = std::string(kind.what) + " 1/" + std::to_string(reduction) + " " + testing::PrintToString(part);
                const JpegPart decoded = decodeJpegPart(bytes, reduction, part, {});
                const JpegPart cut = jpegPartOf(whole, part);
                ASSERT_EQ(cut.outcome, decoded.outcome) << where;
                EXPECT_EQ(cut.at, decoded.at) << where;
                if (decoded.outcome != JpegPart::Outcome::Decoded)
                    continue; // a part below the reduced picture
                ASSERT_EQ(cut.image.size(), decoded.image.size()) << where;
                // A part narrower than the picture: libjpeg upsamples its outermost columns without
                // the neighbours beyond them, so only the columns inside are the picture's own.
                const bool cropped = decoded.at.width() < whole.image.width();
                const QRect inside = cropped ? cut.image.rect().adjusted(1, 0, -1, 0) : cut.image.rect();
                EXPECT_EQ(cut.image.copy(inside), decoded.image.copy(inside)) << where;
                EXPECT_EQ(cut.image, whole.image.copy(cut.at)) << where;
            }
        }
    }
}

} // namespace
