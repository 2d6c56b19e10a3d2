#include "crop/stage_handlers.h"

#include "app/globals.h"
#include "base/dialogs.h"
#include "base/files.h"
#include "crop/default_stage_picture.h"
#include "crop/stage_geometry.h"

namespace {

void applyZoomStep(Stage& stage, Dialogs& dialogs, QWidget* parent, const stage_geometry::ZoomStep& step)
{
    gZoom = step.zoom;
    if (!step.applied) {
        dialogs.message(parent, step.refusal);
        return;
    }
    stage.setSpriteZoom(gSpriteId, gZoom, gZoom);
}

} // namespace

SpriteTemplate stageSpriteTemplate()
{
    SpriteTemplate t;
    t.angle = 90;
    t.rotateWithAngle = true;
    t.zoomX = 1000;
    t.zoomY = 1000;
    return t;
}

void setUpStage(Stage& stage)
{
    gSpriteId = stage.createSprite(stageSpriteTemplate(), 0, 0, true);
    stage.setSpritePicture(gSpriteId, defaultStagePicture());
    gAngle = 90;
    gZoom = 1000;
}

void onStageDestroying(Stage& stage)
{
    stage.destroySprite(gSpriteId);
}

void onStageLeftPressed(Stage& stage, int x, int y)
{
    gDragging = 1;
    gSpriteStartX = stage.spriteLeft(gSpriteId);
    gSpriteStartY = stage.spriteTop(gSpriteId);
    gDragStartX = x;
    gDragStartY = y;
}

void onStageMouseMoved(Stage& stage, int x, int y)
{
    if (gDragging != 1)
        return;
    const QPoint at = stage_geometry::dragPosition({gSpriteStartX, gSpriteStartY}, {gDragStartX, gDragStartY}, {x, y});
    stage.moveSprite(gSpriteId, at.x(), at.y());
}

void onStageLeftReleased()
{
    gDragging = 0;
}

void onZoomInClicked(Stage& stage, Dialogs& dialogs, QWidget* parent)
{
    applyZoomStep(stage, dialogs, parent, stage_geometry::zoomInStep(gZoom));
}

void onZoomOutClicked(Stage& stage, Dialogs& dialogs, QWidget* parent)
{
    applyZoomStep(stage, dialogs, parent, stage_geometry::zoomOutStep(gZoom));
}

void onStageWheelTurned(Stage& stage, Dialogs& dialogs, QWidget* parent, int steps)
{
    if (steps > 0)
        onZoomInClicked(stage, dialogs, parent);
    else if (steps < 0)
        onZoomOutClicked(stage, dialogs, parent);
}

void onRotateClicked(Stage& stage)
{
    gAngle = stage_geometry::rotateStep(gAngle);
    stage.setSpriteAngle(gSpriteId, gAngle);
}

void showPictureOnStage(Stage& stage, const QByteArray& bytes)
{
    gZoom = 1000;
    stage.setSpritePicture(gSpriteId, bytes);
    gZoom = gZoom / 4;
    stage.setSpriteZoom(gSpriteId, gZoom, gZoom);
    gAngle = 360;
    stage.setSpriteAngle(gSpriteId, gAngle);
}

void onFilesDropped(Stage& stage, const QString& text)
{
    QByteArray bytes;
    // Several files arrive as CR LF-ended paths: that text names no file.
    if (!text.endsWith(QStringLiteral("\r\n")))
        files::readWhole(text, bytes, stagePictureReadCap);
    stage.setSpritePicture(gSpriteId, bytes);
}
