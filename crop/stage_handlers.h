#pragma once
// The crop stage's handlers: set-up, drag, zoom, rotate, showing a picture, dropped files
// and the end. The one place that reads and writes the stage's globals (gSpriteId,
// gDragging, gDragStartX/Y, gSpriteStartX/Y, gAngle, gZoom).
#include <QByteArray>
#include <QString>

#include "crop/stage.h"

class Dialogs;
class QWidget;

// The sprite template 动画物体1: turned a quarter, rotating with its angle, zoom 1000.
SpriteTemplate stageSpriteTemplate();

// Picture files larger than this are not read (the stage then shows no picture).
constexpr qint64 stagePictureReadCap = qint64(512) << 20;

// When the window has been created: the sprite at (0, 0) with the default picture,
// gAngle 90, gZoom 1000. The stage takes drops by itself.
void setUpStage(Stage& stage);
// When the window is about to be destroyed: the sprite goes.
void onStageDestroying(Stage& stage);

// The drag: a left press anywhere on the stage starts it, moves carry the sprite while it
// lasts, a left release ends it.
void onStageLeftPressed(Stage& stage, int x, int y);
void onStageMouseMoved(Stage& stage, int x, int y);
void onStageLeftReleased();

// "放大" / "缩小": one step of 50 per mille; beyond 100..2000 a message and no change.
void onZoomInClicked(Stage& stage, Dialogs& dialogs, QWidget* parent);
void onZoomOutClicked(Stage& stage, Dialogs& dialogs, QWidget* parent);
// The wheel: one zoom step in its direction whatever the distance; 0 does nothing.
void onStageWheelTurned(Stage& stage, Dialogs& dialogs, QWidget* parent, int steps);
// "旋转": a quarter turn clockwise, keeping the picture's centre.
void onRotateClicked(Stage& stage);

// A clicked crop-list item's file content on the stage (the caller has filled the name and
// path boxes and read the file, empty bytes when it could not): rendered at the previous
// corner, shrunk to a quarter, then turned upright keeping the centre.
void showPictureOnStage(Stage& stage, const QByteArray& bytes);

// Files dropped on the stage: the one file's content becomes the picture; several files
// (a text of CR LF-ended paths), a missing file or no picture leave the stage without one.
// Zoom, angle, position and the name boxes stay.
void onFilesDropped(Stage& stage, const QString& text);
