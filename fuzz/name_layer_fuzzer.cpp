// The name layer over arbitrary bytes: a file name's bytes travel through the program's
// QString and back unchanged, are shown without escapes, go into the failure list as
// GB18030 text or as their own bytes part by part, and are cut at "." without loss.
// The same input read as UTF-16 stands for any QString the program may hold.
#include "files/files.h"
#include "files/text_bytes.h"
#include "crop/name_cut.h"
#include "fuzz_check.h"

#include <QList>
#include <QStringEncoder>

#include <cstring>

namespace {

// An escape is a lone low surrogate in U+DC80..U+DCFF; after a high surrogate it is half of
// a character beyond U+FFFF.
bool holdsEscape(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (u >= 0xDC80 && u <= 0xDCFF && (i == 0 || !QChar::isHighSurrogate(text[i - 1].unicode())))
            return true;
    }
    return false;
}

// Qt's own reading: whatever is not UTF-8 comes back as replacement characters.
bool isUtf8(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes).toUtf8() == bytes;
}

void checkCut(const QString& text)
{
    const QStringList pieces = cutAtDots(text);
    const QString whole = text.endsWith(QLatin1Char('.')) ? text.chopped(1) : text;
    fuzzRequire(pieces.join(QLatin1Char('.')) == whole, "the pieces joined with \".\" give the text without its trailing \".\"");
    for (const QString& piece : pieces)
        fuzzRequire(!piece.contains(QLatin1Char('.')), "no piece holds a \".\"");
    QString first = QStringLiteral("stale");
    fuzzRequire(firstDotPiece(text, first) == !pieces.isEmpty(), "a first piece exactly when there are pieces");
    fuzzRequire(first == pieces.value(0), "the first piece is the first of the pieces");
}

void checkShown(const QString& name)
{
    fuzzRequire(hasEscapedBytes(name) == holdsEscape(name), "escapes are reported as they are");
    const QString shown = displayName(name);
    fuzzRequire(!holdsEscape(shown), "a shown name holds no escapes");
    fuzzRequire(shown.count(QLatin1Char('/')) == name.count(QLatin1Char('/')), "a shown name keeps its folders");
    if (!hasEscapedBytes(name)) {
        fuzzRequire(shown == name, "a name without escapes is shown as it is");
        fuzzRequire(nameToGb18030(name) == toGb18030(name), "a name without escapes is written as GB18030 text");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = files::nameFromBytes(bytes);
    fuzzRequire(files::nameToBytes(name) == bytes, "name bytes round-trip losslessly");
    fuzzRequire(hasEscapedBytes(name) == !isUtf8(bytes), "escapes exactly when the bytes are not UTF-8");
    if (!hasEscapedBytes(name))
        fuzzRequire(name == QString::fromUtf8(bytes), "valid UTF-8 reads as its text");

    // In the failure list each part between "/" goes out as GB18030 text when it was UTF-8,
    // else as its own bytes.
    QByteArray listed;
    const QList<QByteArray> parts = bytes.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        QStringEncoder gb18030("GB18030");
        listed += (i ? "/" : "") + (isUtf8(parts[i]) ? QByteArray(gb18030.encode(QString::fromUtf8(parts[i]))) : parts[i]);
    }
    fuzzRequire(nameToGb18030(name) == listed, "each part of a listed name is its text or its own bytes");

    checkShown(name);
    checkCut(name);
    fuzzRequire(files::nameToBytes(cutAtDots(name).join(QLatin1Char('.')))
                    == (bytes.endsWith('.') ? bytes.chopped(1) : bytes),
                "cutting keeps the bytes of names that are not UTF-8");

    QString utf16(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(utf16.data(), data, size / 2 * 2); // the input need not be aligned for QChar
    checkShown(utf16);
    checkCut(utf16);
    return 0;
}
