#pragma once
// The verification's judgment of one file: is it a picture, and how large is it. Reentrant:
// every worker calls it with a ReadBuffer of its own; all decoding, on every thread, shares
// one memory budget (decode_budget.h).
#include "base/gui_call.h"
#include "picture/read_buffer.h"

#include <QSize>
#include <QString>

#include <stop_token>

// TooLargeToJudge: a sound header, but even reading the data a piece at a time needs more
// memory than the whole decode budget (a progressive JPEG's coefficients, one huge row), or
// the format cannot be read in pieces; whether the data is sound is not known. Encrypted: a
// member of an archive whose data is encrypted, which is never read.
enum class PictureVerdict { Picture, Damaged, NoPicture, TooLargeToJudge, Encrypted };

// width and height are the probe's figures for the file's bytes, (0, 0) when it cannot measure.
struct PictureFacts {
    PictureVerdict verdict;
    int width;
    int height;
};

// Looks at the file's first bytes and reads the rest (into `buffer`, or streamed when larger
// than its cap) only when they can begin a picture; then judges it. A FIFO, a folder, a
// missing or unreadable file is NoPicture with (0, 0), at once. A picture waits for its share
// of the decode budget; one too large to decode whole within it is judged by reading its data
// in pieces (PNG rows, JPEG scanlines, TIFF strips or tiles, GIF frames), keeping none. Once
// `stop` is requested, waits and long decodes end early and the facts mean nothing.
PictureFacts examinePictureFile(const QString& path, ReadBuffer& buffer, std::stop_token stop = windowClosingToken());

// The probe's width and height for a file, read from its first bytes and header only;
// (0, 0) when it cannot measure.
QSize probePictureFile(const QString& path);
