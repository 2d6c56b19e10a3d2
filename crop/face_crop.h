#pragma once
// One picture cropped by its face as a value, computed on a worker apart from the window: the
// picture decoded small for the face finder (and, only where that finds no face, decoded and
// searched again closer), its largest face placed as on an ID photo
// (crop/face_placement), and the 316 × 372 frame drawn exactly as the stage would show the
// picture so placed, upright and at angle 0, over the stage's background. A JPEG is decoded
// only at the scale the frame needs and only where the frame shows it. The frame is written as
// "裁剪图片" writes the stage's snapshot: 32-bit BMP bytes under the name's first "." piece +
// ".jpg". "人脸裁剪" and `batchpic crop` both crop with it. Reentrant: workers call it in
// parallel.
#include <QColor>
#include <QImage>
#include <QString>

#include <stop_token>

#include "base/gui_call.h"
#include "crop/face_placement.h"
#include "crop/item_outcome.h"
#include "picture/picture_bytes.h"

class BatchOutputs;

struct FaceFrame {
    enum class Outcome {
        Framed,
        NoFace,
        NoPicture, // not a picture Qt's readers or libjpeg take
        TooLarge,  // the picture never fits the decode budget
        Cancelled,
    };
    Outcome outcome;
    QImage frame; // Stage::stageWidth × Stage::stageHeight, RGB32, when framed
    FacePlacement placement = {}; // where the face put the upright picture, when framed
};

// The frame of the picture in `bytes`, placed by its largest face, over `background`.
FaceFrame faceFrame(const PictureBytes& bytes, const QColor& background, std::stop_token stop);

// The colour the stage paints behind its picture with Qt's own palette (no desktop theme),
// for crops made without a window: the command line's. The window's crops take the stage's own.
QColor stageBackgroundColour();

struct FaceCropItem {
    QString path;       // the picture's file
    QString name;       // its file name, which names the output
    QString folder;     // the output folder
    QColor background;  // the stage's background, behind the picture where it does not reach
};

// The output of an item: as "裁剪图片" names it, folder + "/" + the name's first "." piece +
// ".jpg".
QString faceCropOutputPath(const QString& folder, const QString& name);

// Crops one item into its output, written beside it and renamed into place, never over a
// picture `outputs` lists nor over the item's own file. The output's name must have been
// claimed in `outputs` by whoever handed the item over (in the items' order).
ItemResult faceCropItem(const FaceCropItem& item, BatchOutputs& outputs, std::stop_token stop = windowClosingToken());
