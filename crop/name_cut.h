#pragma once
// Cutting a name at ".", shared by the crop (its output file's name) and the batch resize
// (its log line). Works on the QString as it is, so names carrying U+DC80..U+DCFF escapes
// for bytes that are not UTF-8 come out with their escapes intact.
#include <QString>
#include <QStringList>

// The text cut at every ".": pieces before a "." count even when empty; the piece after
// the last "." only when it is not empty. An empty text has no pieces.
// "photo.2020.png" gives photo, 2020, png; ".png" gives "", png; "a." gives a.
QStringList cutAtDots(const QString& text);

// The first piece; false (and `piece` emptied) when the text has no piece at all.
bool firstDotPiece(const QString& text, QString& piece);

// True when a name can name an output file in the output folder. "." and ".." (an archive
// member's last part can be either) and a name holding "/" name a folder or reach into
// another one; an output is never written there under them.
bool servesAsOutputName(const QString& name);
// Why an item of such a name fails, as the log says it.
inline QString noOutputNameReason() { return QStringLiteral("名称不能用作文件名"); }
