#pragma once
// A crop stage set up as the window's creation does, with the stage's globals reset first,
// and the small pictures the crop tests show on it.
#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

#include "app/globals.h"
#include "crop/stage.h"
#include "crop/stage_handlers.h"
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

// The stage's globals as they are before the window exists.
inline void resetStageGlobals()
{
    gSpriteId = gDragging = gDragStartX = gDragStartY = gSpriteStartX = gSpriteStartY = 0;
    gAngle = gZoom = 0;
}

class StageFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetStageGlobals();
        setUpStage(stage);
    }

    QPoint corner() const { return {stage.spriteLeft(gSpriteId), stage.spriteTop(gSpriteId)}; }
    QSize size() const { return stage.spriteSize(gSpriteId); }

    Stage stage;
};
