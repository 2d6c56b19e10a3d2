// The probe: width and height from a file's bytes, or from the file the bytes name.
#include "files/files.h"
#include "scratch_folder.h"
#include "picture/image_probe.h"
#include "picture_fixtures.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// SetUpTestSuite runs once, before the suite's first test, so every probe below works under the
// decoding setup that configureImageDecoding makes.
class ImageProbe : public ::testing::Test {
protected:
    static void SetUpTestSuite() { configureImageDecoding(); }
};

TEST_F(ImageProbe, measuresEveryFixtureFromItsBytes)
{
    for (const PictureFixture& f : pictureFixtures()) {
        // A damaged fixture's probed size is not compared here, because its header still gives
        // figures that only the other checks account for.
        if (f.verdict == PictureVerdict::Damaged)
            continue; // damage past the header leaves the header's figures, checked elsewhere
        EXPECT_EQ(probeImageSize(f.bytes), f.probed) << f.name.toStdString();
        EXPECT_EQ(probeImageWidth(f.bytes), f.probed.width()) << f.name.toStdString();
        EXPECT_EQ(probeImageHeight(f.bytes), f.probed.height()) << f.name.toStdString();
    }
}

TEST_F(ImageProbe, bytesThatNameAnExistingFileMeasureThatFile)
{
    QTemporaryDir dir;
    // The file name is made with files::nameFromBytes, and each row turns the path back with
    // files::nameToBytes, so the probe is handed exactly those bytes as a name.
    const QString picture = dir.path() + "/" + files::nameFromBytes("\xb2\xe2.png");
    ASSERT_TRUE(files::writeWhole(picture, encodeWithQt(photoLikeImage(31, 17, 1), "png")));
    // The FIFO has no writer; its row expects 0 × 0, so the probe must answer without waiting on
    // the pipe.
    ASSERT_EQ(::mkfifo(files::nameToBytes(dir.path() + "/pipe").constData(), 0644), 0);

    const struct {
        QByteArray bytes;
        QSize expected;
    } rows[] = {
        {files::nameToBytes(picture), QSize(31, 17)},
        {files::nameToBytes(picture) + '\0' + "anything after the zero", QSize(31, 17)},
        {files::nameToBytes(dir.path()) + '\0', QSize(0, 0)},          // a folder
        {files::nameToBytes(dir.path() + "/pipe") + '\0', QSize(0, 0)}, // a FIFO, at once
        {files::nameToBytes(dir.path() + "/missing.png") + '\0', QSize(0, 0)},
    };
    for (const auto& row : rows)
        EXPECT_EQ(probeImageSize(row.bytes), row.expected) << row.bytes.constData();
    emptyFolder(dir.path());
}

TEST_F(ImageProbe, allocationLimitHoldsAHundredMegapixelPicture)
{
    // Qt's allocation limit is counted in megabytes, so after the suite's setup the reader may
    // take 1024 MB, more than the 400 MB that a hundred megapixels take at four bytes a pixel.
    EXPECT_EQ(QImageReader::allocationLimit(), 1024);
}

} // namespace
