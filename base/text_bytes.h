#pragma once
// Text that leaves the program as bytes (the failure list) is GB18030: the same bytes as
// GBK for every GBK character, and able to carry any file name. Name bytes that were not
// UTF-8 (held as U+DC80..U+DCFF escapes) go out as the raw bytes they stand for.
#include <QByteArray>
#include <QString>

QByteArray toGb18030(const QString& text);
