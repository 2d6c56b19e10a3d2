// One memory budget for all decoding: a picture waits for its share, one that needs more than
// the whole budget is judged in pieces (or is too large to judge), a wait ends once the window
// is closing, and workers together never hold more than the budget.
#include "files/files.h"
#include "base/gui_call.h"
#include "picture/image_probe.h"
#include "picture/decode_budget.h"
#include "picture_fixtures.h"
#include "qt_print.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

namespace {

constexpr qint64 MB = qint64(1) << 20;

// Polls until `done` holds or ten seconds have passed; whether it held.
template <class Condition>
bool within10s(Condition done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

class DecodeBudget : public ::testing::Test {
protected:
    static void SetUpTestSuite() { configureImageDecoding(); }
    void SetUp() override
    {
        decodeBudget::setTotal(8 * MB);
        decodeBudget::resetPeak();
    }
    void TearDown() override
    {
        setWindowClosing(false);
        decodeBudget::setTotal(decodeBudget::defaultTotal);
    }

    QString write(const char* name, const QByteArray& bytes)
    {
        const QString file = dir.path() + "/" + name;
        EXPECT_TRUE(files::writeWhole(file, bytes));
        return file;
    }
    QTemporaryDir dir;
};

TEST_F(DecodeBudget, pictureThatNeedsMoreThanTheWholeBudgetIsJudgedInPiecesWhereItsFormatAllows)
{
    // 1600 x 1200 takes over 8 MB decoded, and a progressive JPEG's coefficients alone come
    // near that. PNG rows, baseline JPEG rows and GIF frames are read a few at a time and fit;
    // the coefficients cannot be had in pieces, and a BMP is only ever decoded whole.
    const QImage large = photoLikeImage(1600, 1200, 4);
    const QImage small = photoLikeImage(64, 48, 4);
    const struct {
        const char* name;
        QByteArray bytes;
        PictureVerdict verdict;
    } rows[] = {
        {"large-progressive.jpg", encodeJpeg(large, true), PictureVerdict::TooLargeToJudge},
        {"large.png", encodeWithQt(large, "png"), PictureVerdict::Picture},
        {"large.gif", encodeGif(large, 1), PictureVerdict::Picture},
        {"large.bmp", encodeWithQt(large, "bmp"), PictureVerdict::TooLargeToJudge},
        {"large.tiff", encodeWithQt(large, "tiff"), PictureVerdict::Picture},
        {"large-baseline.jpg", encodeJpeg(large, false), PictureVerdict::Picture},
        {"small-progressive.jpg", encodeJpeg(small, true), PictureVerdict::Picture},
        {"small.png", encodeWithQt(small, "png"), PictureVerdict::Picture},
        {"small.gif", encodeGif(small, 1), PictureVerdict::Picture},
    };
    for (const auto& row : rows) {
        ReadBuffer buffer;
        const PictureFacts facts = examinePictureFile(write(row.name, row.bytes), buffer);
        EXPECT_EQ(facts.verdict, row.verdict) << row.name;
        EXPECT_EQ(decodeBudget::inUse(), 0) << row.name;
    }
}

TEST_F(DecodeBudget, pictureWaitsForItsShareAndGoesOnceItIsFree)
{
    const QString file = write("small.png", encodeWithQt(photoLikeImage(64, 48, 4), "png"));
    auto held = std::make_unique<BudgetShare>(8 * MB, std::stop_token());
    ASSERT_TRUE(held->granted());
    auto verdict = std::async(std::launch::async, [file] {
        ReadBuffer buffer;
        return examinePictureFile(file, buffer).verdict;
    });
    ASSERT_TRUE(within10s([] { return decodeBudget::waiting() == 1; }));
    held.reset();
    EXPECT_EQ(verdict.get(), PictureVerdict::Picture);
    EXPECT_EQ(decodeBudget::inUse(), 0);
}

TEST_F(DecodeBudget, waitForAShareEndsOnceTheWindowIsClosing)
{
    const QString file = write("small.jpg", encodeJpeg(photoLikeImage(64, 48, 4), true));
    const BudgetShare held(8 * MB, {});
    auto verdict = std::async(std::launch::async, [file] {
        ReadBuffer buffer;
        return examinePictureFile(file, buffer).verdict;
    });
    ASSERT_TRUE(within10s([] { return decodeBudget::waiting() == 1; }));
    setWindowClosing(true);
    ASSERT_TRUE(within10s([&verdict] { return verdict.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_EQ(verdict.get(), PictureVerdict::NoPicture);
    EXPECT_EQ(decodeBudget::waiting(), 0);
    EXPECT_EQ(decodeBudget::inUse(), 8 * MB);
}

TEST_F(DecodeBudget, workersTogetherNeverHoldMoreThanTheBudget)
{
    // Each decode takes over a third of the budget: at most two at once, whatever the workers.
    // A BMP is decoded whole (a PNG's rows would be read a few at a time, on a small share).
    decodeBudget::setTotal(12 * MB);
    const QString file = write("photo.bmp", encodeWithQt(photoLikeImage(1024, 1024, 4), "bmp"));
    std::vector<std::future<int>> workers;
    for (int w = 0; w < 6; ++w) {
        workers.push_back(std::async(std::launch::async, [file] {
            ReadBuffer buffer;
            int pictures = 0;
            for (int i = 0; i < 3; ++i)
                pictures += examinePictureFile(file, buffer).verdict == PictureVerdict::Picture;
            return pictures;
        }));
    }
    for (auto& w : workers)
        EXPECT_EQ(w.get(), 3);
    EXPECT_GT(decodeBudget::peak(), 4 * MB);
    EXPECT_LE(decodeBudget::peak(), 12 * MB);
}

TEST_F(DecodeBudget, aKeptPictureCountsUntilItGoesAndNeverStopsTheDecodesForGood)
{
    // The stage keeps 6 of the 8 MB: a decode of 2 MB goes beside it at once; one of 4 MB
    // waits while that runs, then goes once nothing but the kept picture is in use.
    auto kept = std::make_unique<BudgetShare>(7 * MB, std::stop_token(), true);
    kept->keep(6 * MB);
    EXPECT_EQ(decodeBudget::inUse(), 6 * MB);
    EXPECT_EQ(decodeBudget::kept(), 6 * MB);
    auto small = std::make_unique<BudgetShare>(2 * MB, std::stop_token());
    ASSERT_TRUE(small->granted());
    auto large = std::async(std::launch::async, [] {
        const BudgetShare share(4 * MB, windowClosingToken());
        return share.outcome();
    });
    ASSERT_TRUE(within10s([] { return decodeBudget::waiting() == 1; }));
    EXPECT_EQ(decodeBudget::inUse(), 8 * MB) << "the large one waits for the small one";
    small.reset();
    ASSERT_TRUE(within10s([&large] { return large.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    setWindowClosing(true); // ends a wait that would otherwise last as long as the picture is kept
    EXPECT_EQ(large.get(), BudgetShare::Outcome::Granted);
    kept.reset();
    EXPECT_EQ(decodeBudget::inUse(), 0);
    EXPECT_EQ(decodeBudget::kept(), 0);
}

TEST_F(DecodeBudget, displayTakesOnlyWhatTheBoxShows)
{
    const QSize box(183, 208);
    // Decoded whole, 2000 x 1500 takes 12 MB; shrunk to the box by libjpeg, far less.
    const QString photo = write("photo.jpg", encodeJpeg(photoLikeImage(2000, 1500, 4), false));
    EXPECT_EQ(displayedPicture(photo, box).size(), box);
    EXPECT_TRUE(displayedPicture(photo).isNull());
    // A progressive file keeps every coefficient until its last scan, box or no box.
    const QString progressive = write("progressive.jpg", encodeJpeg(photoLikeImage(2000, 1500, 4), true));
    EXPECT_TRUE(displayedPicture(progressive, box).isNull());
    EXPECT_EQ(decodeBudget::inUse(), 0);
}

} // namespace
