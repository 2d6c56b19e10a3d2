// The verification's judgment of files: the fixture table, and files that must neither be
// read whole nor block a worker.
#include "base/files.h"
#include "base/image_probe.h"
#include "picture_fixtures.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* verdictName(PictureVerdict v)
{
    switch (v) {
    case PictureVerdict::Picture: return "Picture";
    case PictureVerdict::Damaged: return "Damaged";
    case PictureVerdict::NoPicture: return "NoPicture";
    }
    return "?";
}

class PictureCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { configureImageDecoding(); }
    void TearDown() override { files::faults::clear(); }
    QString path(const QString& name) const { return dir.path() + "/" + name; }
    QTemporaryDir dir;
    ReadBuffer buffer;
};

TEST_F(PictureCheck, everyFixtureGetsItsVerdictAndSize)
{
    for (const PictureFixture& f : pictureFixtures()) {
        ASSERT_TRUE(files::writeWhole(path(f.name), f.bytes));
        const PictureFacts facts = examinePictureFile(path(f.name), buffer);
        EXPECT_STREQ(verdictName(facts.verdict), verdictName(f.verdict)) << f.name.toStdString();
        EXPECT_EQ(QSize(facts.width, facts.height), f.probed) << f.name.toStdString();
        // Measuring alone, from the header, gives the same figures.
        EXPECT_EQ(probePictureFile(path(f.name)), f.probed) << f.name.toStdString();
    }
}

TEST_F(PictureCheck, workersJudgeAtTheSameTimeWithBuffersOfTheirOwn)
{
    const std::vector<PictureFixture> table = pictureFixtures();
    for (const PictureFixture& f : table)
        ASSERT_TRUE(files::writeWhole(path(f.name), f.bytes));
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&, w] {
            ReadBuffer own;
            for (const PictureFixture& f : table)
                wrong[w] += examinePictureFile(path(f.name), own).verdict != f.verdict;
        });
    }
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(PictureCheck, entriesThatAreNoReadableFileAreNoPictureAtOnce)
{
    ASSERT_EQ(::mkfifo(path("pipe.jpg").toUtf8().constData(), 0644), 0);
    ASSERT_TRUE(files::writeWhole(path("denied.jpg"), encodeJpeg(photoLikeImage(8, 8, 1), false)));
    files::faults::deny(path("denied.jpg"));
    for (const char* name : {"pipe.jpg", "denied.jpg", "missing.jpg", ""}) {
        const PictureFacts facts = examinePictureFile(path(name), buffer);
        EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture) << name;
        EXPECT_EQ(QSize(facts.width, facts.height), QSize(0, 0)) << name;
    }
    EXPECT_TRUE(decodePictureForDisplay(path("pipe.jpg")).isNull());
}

TEST_F(PictureCheck, hugeFilesAreStreamedNotReadWhole)
{
    // Sparse files: 10 GB of nothing, and a sound JPEG followed by a tail past the read cap.
    const QByteArray nothing = files::nameToBytes(path("ten-gigabytes-of-zeros.jpg"));
    int fd = ::open(nothing.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, qint64(10) << 30), 0);
    ::close(fd);
    PictureFacts facts = examinePictureFile(path("ten-gigabytes-of-zeros.jpg"), buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture);
    EXPECT_EQ(buffer.bytes().capacity(), 0);

    const QByteArray jpeg = encodeJpeg(photoLikeImage(40, 30, 3), false);
    ASSERT_TRUE(files::writeWhole(path("jpeg-with-long-tail.jpg"), jpeg));
    fd = ::open(files::nameToBytes(path("jpeg-with-long-tail.jpg")).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, ReadBuffer::readCap + 1), 0);
    ::close(fd);
    facts = examinePictureFile(path("jpeg-with-long-tail.jpg"), buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::Picture);
    EXPECT_EQ(QSize(facts.width, facts.height), QSize(40, 30));
    EXPECT_EQ(buffer.bytes().capacity(), 0);
}

TEST_F(PictureCheck, bufferIsReusedAndReleasedWhenItGrewPastItsCap)
{
    const QByteArray jpeg = encodeJpeg(photoLikeImage(40, 30, 3), false);
    ASSERT_TRUE(files::writeWhole(path("a.jpg"), jpeg));
    ASSERT_TRUE(files::writeWhole(path("large.bin"), QByteArray(ReadBuffer::keepCap + 1, 'x')));
    examinePictureFile(path("a.jpg"), buffer);
    const qsizetype kept = buffer.bytes().capacity();
    EXPECT_GT(kept, jpeg.size());
    EXPECT_TRUE(buffer.bytes().isEmpty());
    examinePictureFile(path("a.jpg"), buffer);
    EXPECT_EQ(buffer.bytes().capacity(), kept);
    EXPECT_EQ(examinePictureFile(path("large.bin"), buffer).verdict, PictureVerdict::NoPicture);
    EXPECT_EQ(buffer.bytes().capacity(), 0);
}

TEST_F(PictureCheck, displayDecodeGivesThePictureOrNothing)
{
    ASSERT_TRUE(files::writeWhole(path("a.png"), encodeWithQt(photoLikeImage(21, 13, 3), "png")));
    ASSERT_TRUE(files::writeWhole(path("a.txt"), "text"));
    EXPECT_EQ(decodePictureForDisplay(path("a.png")).size(), QSize(21, 13));
    EXPECT_TRUE(decodePictureForDisplay(path("a.txt")).isNull());
    EXPECT_TRUE(decodePictureForDisplay(path("missing")).isNull());
}

} // namespace
