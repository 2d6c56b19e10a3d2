#pragma once
// What became of one item of a run over pictures, "修改分辨率" stretching it or "人脸裁剪" and
// `batchpic crop` cropping it by its face, and why it failed in the words the log and the
// command line give.
#include <QString>

enum class ItemOutcome {
    Written,
    NoFace,           // no face to crop by
    NoOutputName,     // the item's name cannot name a file ("." or "..")
    NoPicture,        // the file is no picture, or could not be read
    TooLargeToHold,   // the picture never fits the decode budget
    TooLarge,         // the target size is not accepted
    ReplacesPicture,  // the output is, or leads to, a listed picture
    NameTaken,        // an earlier item of the run has this output
    WriteFailed,      // the output could not be written; whatever was there is untouched
    Cancelled,        // the window is closing
};

struct ItemResult {
    ItemOutcome outcome;
    QString output; // the output file's path
};

// The three ends an item comes to, as its mark tells them apart.
enum class ItemEnd { Written, NoFace, Failed };
ItemEnd itemEnd(ItemOutcome outcome);

// Why an item failed; empty for one written, one without a face and one cancelled.
QString itemFailure(ItemOutcome outcome);
