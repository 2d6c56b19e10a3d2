#pragma once
// A crop stage set up as the window's creation does, the small pictures the crop tests show on
// it, and the user's hand on it: drags with the mouse, and waits for a picture to arrive whole.
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <gtest/gtest.h>

#include "crop/drawn_picture.h"
#include "crop/stage.h"
#include "picture_fixtures.h"
#include "qt_print.h"

// A PNG of one colour.
inline QByteArray plainPicture(int width, int height, QColor colour = Qt::red)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A small progressive JPEG whose frame header claims `side` × `side` pixels (16 bits each).
inline QByteArray forgedProgressiveJpeg(int side)
{
    QByteArray forged = encodeJpeg(photoLikeImage(16, 16, 1), true);
    const qsizetype sof = forged.indexOf("\xFF\xC2");
    if (sof < 0)
        return {};
    for (int at : {5, 7}) { // height, then width
        forged[sof + at] = char(side >> 8);
        forged[sof + at + 1] = char(side & 0xff);
    }
    return forged;
}

// A decoded picture as the stage shows one.
inline StagePicture stagePictureOf(const QImage& image)
{
    return {image.size(), pictureLevels(image), true};
}

// Lets messages through until the stage's picture is whole; false after 20 s.
inline bool waitWhole(Stage& stage)
{
    return QTest::qWaitFor([&stage] { return stage.pictureWhole(); }, 20000);
}

// A left-button drag over the stage from `from` to `to`.
inline void dragOn(Stage& stage, QPoint from, QPoint to)
{
    QTest::mousePress(&stage, Qt::LeftButton, {}, from);
    QTest::mouseMove(&stage, to);
    QTest::mouseRelease(&stage, Qt::LeftButton, {}, to);
}

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override { stage.setUp(); }

    QPoint corner() const { return stage.pictureCorner(); }
    QSize size() const { return stage.pictureShownSize(); }

    Stage stage;
};
