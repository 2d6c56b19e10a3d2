// The verification's judgment of files: the fixture table, files that must neither be read
// whole nor block a worker, checks that end once the window is closing, and the picture
// decoded for the screen.
#include "files/files.h"
#include "picture/image_probe.h"
#include "crop/picture_decode.h"
#include "picture_fixtures.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each verdict a readable name, so that a failed EXPECT_STREQ shows both verdicts by name
// rather than as numbers.
const char* verdictName(PictureVerdict v)
{
    switch (v) {
    case PictureVerdict::Picture: return "Picture";
    case PictureVerdict::Damaged: return "Damaged";
    case PictureVerdict::NoPicture: return "NoPicture";
    case PictureVerdict::TooLargeToJudge: return "TooLargeToJudge";
    case PictureVerdict::Encrypted: return "Encrypted";
    }
    // Reached only by a value outside the named verdicts.
    return "?";
}

// A file judged without being read whole leaves no more than its first bytes in the buffer.
constexpr qsizetype headRoom = 64 * 1024;

// gtest builds a new fixture for each test, so every test gets a fresh temporary folder and a
// fresh ReadBuffer.
class PictureCheck : public ::testing::Test {
protected:
    static void SetUpTestSuite() { configureImageDecoding(); }
    // Faults set in one test, such as the denied file below, are cleared here so that they never
    // reach the next test.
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

// Four threads judge the whole table at once, each through a ReadBuffer of its own; each thread
// counts its own wrong verdicts in its own slot of `wrong`.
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
    // All four counts must be zero, so a mistake shows which worker made it.
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(PictureCheck, entriesThatAreNoReadableFileAreNoPictureAtOnce)
{
    ASSERT_EQ(::mkfifo(path("pipe.jpg").toUtf8().constData(), 0644), 0);
    ASSERT_TRUE(files::writeWhole(path("denied.jpg"), encodeJpeg(photoLikeImage(8, 8, 1), false)));
    // The file holds a sound JPEG, so its NoPicture verdict can come only from the denied read.
    files::faults::deny(path("denied.jpg"));
    // The empty name makes the path the test folder itself followed by a slash, so a folder is
    // judged here too.
    for (const char* name : {"pipe.jpg", "denied.jpg", "missing.jpg", ""}) {
        const PictureFacts facts = examinePictureFile(path(name), buffer);
        EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture) << name;
        EXPECT_EQ(QSize(facts.width, facts.height), QSize(0, 0)) << name;
    }
    EXPECT_TRUE(displayedPicture(path("pipe.jpg")).isNull());
}

TEST_F(PictureCheck, hugeFilesAreStreamedNotReadWhole)
{
    // Sparse files: 10 GB of nothing, and a sound JPEG followed by a tail past the read cap.
    const QByteArray nothing = files::nameToBytes(path("ten-gigabytes-of-zeros.jpg"));
    // ftruncate on a new, empty file makes it 10 GB long without writing any data, so the test
    // stays fast while the file still claims that size.
    int fd = ::open(nothing.constData(), O_WRONLY | O_CREAT, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, qint64(10) << 30), 0);
    ::close(fd);
    PictureFacts facts = examinePictureFile(path("ten-gigabytes-of-zeros.jpg"), buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture);
    // The buffer's capacity stays below 64 KB, so at most the file's first bytes were read, never
    // the whole 10 GB.
    EXPECT_LT(buffer.bytes().capacity(), headRoom);

    const QByteArray jpeg = encodeJpeg(photoLikeImage(40, 30, 3), false);
    ASSERT_TRUE(files::writeWhole(path("jpeg-with-long-tail.jpg"), jpeg));
    fd = ::open(files::nameToBytes(path("jpeg-with-long-tail.jpg")).constData(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // Extending the file fills it with zeros after the JPEG's end marker, up to one byte past
    // ReadBuffer::readCap.
    ASSERT_EQ(::ftruncate(fd, ReadBuffer::readCap + 1), 0);
    ::close(fd);
    facts = examinePictureFile(path("jpeg-with-long-tail.jpg"), buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::Picture);
    EXPECT_EQ(QSize(facts.width, facts.height), QSize(40, 30));
    EXPECT_LT(buffer.bytes().capacity(), headRoom);
}

TEST_F(PictureCheck, bufferIsReusedAndReleasedWhenItGrewPastItsCap)
{
    const QByteArray jpeg = encodeJpeg(photoLikeImage(40, 30, 3), false);
    ASSERT_TRUE(files::writeWhole(path("a.jpg"), jpeg));
    // Sound: libjpeg stops at the end marker, whatever follows it.
    ASSERT_TRUE(files::writeWhole(path("jpeg-with-16-MB-tail.jpg"), jpeg + QByteArray(ReadBuffer::keepCap, '\0')));
    examinePictureFile(path("a.jpg"), buffer);
    // After the first file, the buffer holds no bytes but keeps the room it grew to, which is
    // larger than the JPEG.
    const qsizetype kept = buffer.bytes().capacity();
    EXPECT_GT(kept, jpeg.size());
    EXPECT_TRUE(buffer.bytes().isEmpty());
    examinePictureFile(path("a.jpg"), buffer);
    // A second file of the same size reuses that room, so the capacity stays the same.
    EXPECT_EQ(buffer.bytes().capacity(), kept);
    EXPECT_EQ(examinePictureFile(path("jpeg-with-16-MB-tail.jpg"), buffer).verdict, PictureVerdict::Picture);
    // A file whose read made the buffer grow past keepCap leaves it released, with no capacity at
    // all.
    EXPECT_EQ(buffer.bytes().capacity(), 0);
}

TEST_F(PictureCheck, fileThatNoDecoderClaimsIsReadNoFurtherThanItsFirstBytes)
{
    // The length is given explicitly because the bytes start with zeros; without it the QByteArray
    // would end at the first zero byte.
    QByteArray video("\0\0\0\x18" "ftypmp42", 12);
    QByteArray text;
    // Lines are appended until the text reaches 1 MB, far more than the 64 KB of headRoom.
    for (int i = 0; text.size() < (1 << 20); ++i)
        text += "line " + QByteArray::number(i) + " of a long log\n";
    video += text;
    for (const auto& [name, bytes] : {std::pair{"video.mp4", video}, std::pair{"log.txt", text}}) {
        ASSERT_TRUE(files::writeWhole(path(name), bytes));
        ReadBuffer own;
        EXPECT_EQ(examinePictureFile(path(name), own).verdict, PictureVerdict::NoPicture) << name;
        EXPECT_LT(own.bytes().capacity(), headRoom) << name;
    }
}

TEST_F(PictureCheck, textThatNamesAPictureIsNoPictureOfThatPicturesSize)
{
    ASSERT_TRUE(files::writeWhole(path("a.png"), encodeWithQt(photoLikeImage(31, 17, 1), "png")));
    // The text file's only content is the picture's path as bytes, the same input that the probe
    // tests feed to probeImageSize.
    ASSERT_TRUE(files::writeWhole(path("names-a-picture.txt"), files::nameToBytes(path("a.png"))));
    const PictureFacts facts = examinePictureFile(path("names-a-picture.txt"), buffer);
    EXPECT_EQ(facts.verdict, PictureVerdict::NoPicture);
    // The probe measures the file its bytes name; the verdict stays the text file's own.
    EXPECT_EQ(QSize(facts.width, facts.height), QSize(31, 17));
    EXPECT_EQ(probePictureFile(path("names-a-picture.txt")), QSize(31, 17));
}

TEST_F(PictureCheck, longChecksEndOnceTheWindowIsClosing)
{
    const QImage photo = photoLikeImage(256, 256, 5);
    const struct {
        const char* name;
        QByteArray bytes;
    } rows[] = {
        {"forty-frames.gif", encodeGif(photo, 40)},
        {"progressive.jpg", encodeJpeg(photoLikeImage(512, 512, 5), true)},
        {"tall-baseline.jpg", encodeJpeg(photoLikeImage(16, 8192, 5), false)},
        {"large.png", encodeWithQt(photoLikeImage(1024, 1024, 5), "png")},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(files::writeWhole(path(row.name), row.bytes));
        EXPECT_EQ(examinePictureFile(path(row.name), buffer).verdict, PictureVerdict::Picture) << row.name;
        // A check stopped by the closing window gives no verdict worth using; a sound picture
        // is not called one.
        setWindowClosing(true);
        EXPECT_EQ(examinePictureFile(path(row.name), buffer).verdict, PictureVerdict::NoPicture) << row.name;
        // The flag is cleared before the next row, so each row's first check runs as a normal
        // check.
        setWindowClosing(false);
    }
}

TEST_F(PictureCheck, checksOfJpegPngGifAndTiffFilesSayNothingOnStderr)
{
    // Qt's messages end up in `messages`; whatever a library writes to stderr itself, in `said`.
    static QStringList messages;
    messages.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { messages << text; });
    std::fflush(stderr);
    // stderr is saved and then pointed at a temporary file, so anything a library writes to
    // descriptor 2 during the checks is caught there.
    const int savedStderr = ::dup(2);
    FILE* capture = std::tmpfile();
    ::dup2(::fileno(capture), 2);
    int examined = 0;
    for (const PictureFixture& f : pictureFixtures()) {
        if (!f.name.endsWith(".jpg") && !f.name.endsWith(".png") && !f.name.endsWith(".gif") && !f.name.endsWith(".tiff"))
            continue;
        EXPECT_TRUE(files::writeWhole(path(f.name), f.bytes)); // no early return: stderr is borrowed
        examinePictureFile(path(f.name), buffer);
        probePictureFile(path(f.name));
        ++examined;
    }
    // Output still buffered is flushed into the capture before the original stderr is restored.
    std::fflush(stderr);
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    qInstallMessageHandler(previous);
    // At most the first 4096 captured bytes are read back, enough to show that something was
    // written; the array is then cut to the number of bytes read.
    QByteArray said(4096, '\0');
    std::rewind(capture);
    said.resize(qsizetype(std::fread(said.data(), 1, size_t(said.size()), capture)));
    std::fclose(capture);
    // More than ten fixtures must have been examined, so that the test cannot pass on an empty
    // loop.
    EXPECT_GT(examined, 10);
    EXPECT_EQ(said.toStdString(), "");
    EXPECT_EQ(messages, QStringList());
}

TEST_F(PictureCheck, displayDecodeGivesThePictureOrNothing)
{
    ASSERT_TRUE(files::writeWhole(path("a.png"), encodeWithQt(photoLikeImage(21, 13, 3), "png")));
    ASSERT_TRUE(files::writeWhole(path("a.txt"), "text"));
    EXPECT_EQ(displayedPicture(path("a.png")).size(), QSize(21, 13));
    EXPECT_TRUE(displayedPicture(path("a.txt")).isNull());
    EXPECT_TRUE(displayedPicture(path("missing")).isNull());
}

// TIFFs that Qt's reader declines, and icons whose directory misleads it, are read by the
// row picture, the batch and the stage as the verdict reads them.
TEST_F(PictureCheck, rowPictureBatchAndStageReadTiffsAndIconsAsTheVerdictDoes)
{
    const QSize box(20, 20);
    int read = 0;
    for (const PictureFixture& f : pictureFixtures()) {
        // Only TIFF, icon and cursor fixtures are tried here, and those judged NoPicture are
        // skipped.
        const bool kind = f.name.startsWith("tiff-") || f.name.startsWith("icon-") || f.name.endsWith(".cur");
        if (!kind || f.verdict == PictureVerdict::NoPicture)
            continue;
        ++read;
        ASSERT_TRUE(files::writeWhole(path(f.name), f.bytes));
        const bool sound = f.verdict == PictureVerdict::Picture;
        // boundedTo takes the smaller value on each side, so a 32 × 8 picture in the 20 × 20 box
        // gives 20 × 8; a damaged picture is expected to show nothing.
        const QSize shown = sound ? f.probed.boundedTo(box) : QSize(0, 0);
        auto sizeOf = [](const QImage& image) { return image.isNull() ? QSize(0, 0) : image.size(); };
        EXPECT_EQ(sizeOf(displayedPicture(path(f.name), box)), shown) << f.name.toStdString();
        EXPECT_EQ(sizeOf(displayedPicture(path(f.name), box, false)), shown) << f.name.toStdString();
        // The stage decode of a sound picture comes at full size, not bounded to the box, and a
        // damaged one comes back null.
        const StagePicture staged = decodeWholePicture(PictureBytes{&f.bytes, nullptr}, {});
        EXPECT_EQ(staged.isNull() ? QSize(0, 0) : staged.size, sound ? f.probed : QSize(0, 0)) << f.name.toStdString();
    }
    // More than twelve of these fixtures must have been read, so that an empty selection cannot
    // pass.
    EXPECT_GT(read, 12);
}

TEST_F(PictureCheck, displayDecodesAPictureLargerThanTheBoxAtTheBoxsSize)
{
    // In every row, a picture larger than the box on either side comes back at exactly 183 × 208,
    // even the 800 × 100 one; the smaller one keeps its own size.
    const QSize box(183, 208);
    const struct {
        const char* name;
        QByteArray bytes;
        QSize shown;
    } rows[] = {
        {"photo.jpg", encodeJpeg(photoLikeImage(2000, 1500, 2), false), box},
        {"progressive.jpg", encodeJpeg(photoLikeImage(1000, 750, 2), true), box},
        {"wide.png", encodeWithQt(photoLikeImage(800, 100, 2), "png"), box},
        {"small.png", encodeWithQt(photoLikeImage(21, 13, 2), "png"), QSize(21, 13)}, // never enlarged
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(files::writeWhole(path(row.name), row.bytes));
        EXPECT_EQ(displayedPicture(path(row.name), box).size(), row.shown) << row.name;
    }
}

} // namespace
