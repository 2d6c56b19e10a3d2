#pragma once
// "裁剪图片": what the stage shows inside its frame saved into the output folder under the
// shown item's name, the item's own file moved to the trash when asked; "存放路径" chooses
// the folder. The saving is an operation that reports its outcome; the page's handler
// (CropPage::cropClicked, here) says it.
#include <QByteArray>
#include <QString>
#include <functional>

#include "crop/stage_holding.h"

class CropPage;

struct CropRequest {
    QString name;           // the shown item's file name
    QString source;         // the shown item's file
    QString folder;         // the output folder
    bool removeSource;      // "删除原路径图片"
    QByteArray picture;     // the stage's snapshot, BMP bytes
    // True for a path that is some listed picture's own file: the output never replaces one.
    std::function<bool(const QString&)> isListedPicture;
    // What the stage holds of the shown item: a snapshot is saved only from the whole picture.
    StageHolding shown = StageHolding::Whole;
};

struct CropOutcome {
    enum Step {
        NoFolder,        // nothing done: no output folder
        NoName,          // nothing done: no item shown, so no output name
        NoOutputName,    // nothing done: the shown item's name cannot name a file ("." or "..")
        Unreadable,      // nothing done: the shown item has no picture the stage could read
        TooLarge,        // nothing done: the stage holds the shown item only reduced, or not at all
        WouldReplaceSource, // nothing written: the output would replace a listed picture
        WriteFailed,     // the picture could not be written; nothing removed
        Saved,           // written; the source was not to be removed
        NoSourcePath,    // written; no source path to remove
        SourceMissing,   // written; the source no longer exists
        SourceInArchive, // written; the source is an archive's member, and archives are never changed
        SourceKept,      // written; the source could not be removed
        SourceTrashed,   // written; the source moved to the trash
        SourceDeleted,   // written; no trash, the source deleted
    };
    Step step;
    QString output; // the output file's path, once known
    QString name = {}; // the shown item's file name
};

// The ids of every listed picture when something is at `output` (empty otherwise), for the
// guard that keeps outputs off listed pictures.
namespace files { class FileIdSet; }
class CropListModel;
files::FileIdSet listedPictures(const CropListModel& list, const QString& output);

// The output file for a name: folder + "/" + the name's first "." piece + ".jpg"; empty
// when the name has no piece or names no file (servesAsOutputName).
QString cropOutputPath(const QString& folder, const QString& name);

// Writes the picture and removes the source as asked. Removal retries while something
// is in the way, letting messages through, for at most about two seconds.
CropOutcome cropAndSave(const CropRequest& request);

// Says an outcome the way "裁剪图片" does: its log lines and its message box.
void reportCropOutcome(CropPage& page, const CropOutcome& outcome);
