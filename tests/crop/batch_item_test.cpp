// One batch item on its own: a target too large to hold whole within the decode budget is
// drawn and written a piece at a time and comes out as the same picture; one that never
// fits fails and leaves nothing behind.
#include <QBuffer>
#include <QImage>
#include <sys/stat.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "files/files.h"
#include "crop/batch_item.h"
#include "picture/decode_budget.h"
#include "exif_fixtures.h"
#include "scratch_folder.h"

namespace {

class BatchItemTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    qint64 savedBudget = decodeBudget::total();

    void SetUp() override
    {
        // Four colours over gradients, so a stretch that turns or shifts it does not pass.
        QImage image(120, 80, QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(x < 60 ? 220 : 2 * x, y < 40 ? 30 + y : 200, (x + y) % 256));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        ASSERT_TRUE(files::writeWhole(source(), png));
    }
    void TearDown() override
    {
        decodeBudget::setTotal(savedBudget);
        emptyFolder(dir.path());
    }
    QString source() const { return dir.path() + QStringLiteral("/a.png"); }
    ItemResult resize(const QString& folder, int side)
    {
        BatchOutputs outputs({source()});
        return resizeItem({source(), QStringLiteral("a.png"), folder, side, side}, outputs, {});
    }
    QImage written(const QString& folder)
    {
        QByteArray bytes;
        EXPECT_TRUE(files::readWhole(folder + QStringLiteral("/a.png.jpg"), bytes, qint64(64) << 20));
        return QImage::fromData(bytes, "BMP");
    }
};

TEST_F(BatchItemTest, ATargetDrawnInPiecesIsTheSamePicture)
{
    const QString whole = dir.path() + QStringLiteral("/whole");
    const QString pieces = dir.path() + QStringLiteral("/pieces");
    ASSERT_EQ(::mkdir(files::nameToBytes(whole).constData(), 0755), 0);
    ASSERT_EQ(::mkdir(files::nameToBytes(pieces).constData(), 0755), 0);
    ASSERT_EQ(resize(whole, 2000).outcome, ItemOutcome::Written);
    // A 2000 × 2000 picture is 16 MB: more than a quarter of a 32 MB budget.
    decodeBudget::setTotal(qint64(32) << 20);
    decodeBudget::resetPeak();
    ASSERT_EQ(resize(pieces, 2000).outcome, ItemOutcome::Written);
    EXPECT_LT(decodeBudget::peak(), qint64(16) << 20) << "the whole picture was never held";

    const QImage a = written(whole);
    const QImage b = written(pieces);
    ASSERT_EQ(a.size(), QSize(2000, 2000));
    ASSERT_EQ(b.size(), QSize(2000, 2000));
    int largest = 0;
    for (int y = 8; y < 2000; y += 37)
        for (int x = 8; x < 2000; x += 41)
            for (int shift : {0, 8, 16})
                largest = std::max(largest, std::abs(int((a.pixel(x, y) >> shift) & 0xFF) - int((b.pixel(x, y) >> shift) & 0xFF)));
    EXPECT_LE(largest, 24);
}

// A phone's photo stored on its side comes out upright, whichever of the eight orientations it
// carries: stretched to its own upright size, the quarters stay in their places.
TEST_F(BatchItemTest, EveryOrientationComesOutUpright)
{
    const QSize upright(64, 96);
    for (int o = 1; o <= 8; ++o) {
        SCOPED_TRACE(o);
        const QString name = QStringLiteral("o%1.jpg").arg(o);
        const QString path = dir.path() + QLatin1Char('/') + name;
        ASSERT_TRUE(files::writeWhole(path, exiffixtures::orientedJpeg(upright, o)));
        BatchOutputs outputs({path});
        ASSERT_EQ(resizeItem({path, name, dir.path(), upright.width(), upright.height()}, outputs, {}).outcome,
                  ItemOutcome::Written);
        QByteArray bytes;
        ASSERT_TRUE(files::readWhole(path + QStringLiteral(".jpg"), bytes, qint64(1) << 20));
        const QImage out = QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(out.size(), upright);
        EXPECT_EQ(exiffixtures::quarterColours(out, out.rect()), QStringLiteral("RGYB"));
    }
}

TEST_F(BatchItemTest, AnItemThatNeverFitsFailsAndLeavesNothing)
{
    decodeBudget::setTotal(qint64(1) << 20);
    EXPECT_EQ(resize(dir.path(), 2000).outcome, ItemOutcome::TooLargeToHold);
    EXPECT_FALSE(files::pathExists(dir.path() + QStringLiteral("/a.png.jpg")));
    QStringList names;
    files::listFolder(dir.path(), [&names](const QString& name) { names << name; });
    names.sort();
    EXPECT_EQ(names, (QStringList{".", "..", "a.png"}));
}

} // namespace
