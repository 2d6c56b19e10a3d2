#include "files/text_bytes.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include "files/files.h"

namespace {
// An escape is a low surrogate in U+DC80..U+DCFF on its own. After a high surrogate the same
// code unit is the second half of a character beyond U+FFFF (U+1F480 is D83D DC80), which
// files::nameToBytes writes as UTF-8, so it is text, not a raw byte.
bool isEscapeAt(QStringView text, qsizetype i)
{
    const char16_t u = text[i].unicode();
    return u >= 0xDC80 && u <= 0xDCFF && !(i > 0 && QChar::isHighSurrogate(text[i - 1].unicode()));
}

// Calls `part` for every piece between "/" (the separators themselves go to `separator`).
template <class Part, class Separator>
void forEachPart(const QString& name, Part part, Separator separator)
{
    qsizetype start = 0;
    for (;;) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'), start);
        part(QStringView(name).mid(start, (slash < 0 ? name.size() : slash) - start));
        if (slash < 0)
            return;
        separator();
        start = slash + 1;
    }
}

bool viewHasEscapes(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (isEscapeAt(text, i))
            return true;
    return false;
}
} // namespace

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
        if (isEscapeAt(text, i)) {
            flush(i);
            bytes += char(text[i].unicode() - 0xDC00);
            runStart = i + 1;
        }
    }
    flush(text.size());
    return bytes;
}

bool hasEscapedBytes(const QString& name)
{
    return viewHasEscapes(name);
}

QByteArray nameToGb18030(const QString& name)
{
    if (!viewHasEscapes(name))
        return toGb18030(name);
    QByteArray bytes;
    forEachPart(
        name,
        [&bytes](QStringView part) {
            // A part with bytes that were not UTF-8 may still hold runs that happen to be
            // valid UTF-8 ("cd bc" inside a GBK name); it goes out whole as its own bytes.
            bytes += viewHasEscapes(part) ? files::nameToBytes(part.toString()) : toGb18030(part.toString());
        },
        [&bytes] { bytes += '/'; });
    return bytes;
}

QString displayName(const QString& name)
{
    if (!viewHasEscapes(name))
        return name;
    QString shown;
    forEachPart(
        name,
        [&shown](QStringView part) {
            if (!viewHasEscapes(part)) {
                shown += part;
                return;
            }
            const QByteArray bytes = files::nameToBytes(part.toString());
            QStringDecoder gb18030("GB18030", QStringDecoder::Flag::Stateless);
            const QString decoded = gb18030.decode(bytes);
            shown += gb18030.hasError() ? QString::fromUtf8(bytes) : decoded;
        },
        [&shown] { shown += QLatin1Char('/'); });
    return shown;
}
