#pragma once
// File names as text. Names travel through the program losslessly (bytes that are not
// UTF-8 as U+DC80..U+DCFF escapes, see files/files.h); these turn them into what a person
// reads and into the bytes of the text files the program writes.
#include <QByteArray>
#include <QString>

// Text that leaves the program as bytes (the failure list) is GB18030: the same bytes as
// GBK for every GBK character, and able to carry any file name. Escapes go out as the raw
// bytes they stand for.
QByteArray toGb18030(const QString& text);

// A path or name for a GB18030 text file: each part between "/" that was valid UTF-8 is
// encoded as GB18030; a part that was not goes out as its own bytes, whole, so that a GBK
// name from a Chinese Windows archive is written exactly as the file is called.
QByteArray nameToGb18030(const QString& name);

// A path or name as shown on screen: each part that was valid UTF-8 as it is; a part that
// was not is read as GB18030 (archives made on Chinese Windows), or, when it is no GB18030
// either, as UTF-8 with replacement characters.
QString displayName(const QString& name);

// True when the name holds bytes that were not UTF-8.
bool hasEscapedBytes(const QString& name);
