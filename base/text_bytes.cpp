/*
 * Splits the text at escapes. Each run between them is encoded with one shared GB18030 encoder,
 * and each escape minus 0xDC00 goes out as one byte; e.g. U+DCE9 becomes 0xE9.
 */
#include "base/text_bytes.h"

#include <QStringEncoder>

QByteArray toGb18030(const QString& text)
{
    QStringEncoder encoder("GB18030");
    QByteArray bytes;
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            bytes += encoder.encode(QStringView(text).mid(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0xDC80 && c <= 0xDCFF) {
            flush(i);
            bytes += char(c - 0xDC00);
            runStart = i + 1;
        }
    }
    flush(text.size());
    return bytes;
}
