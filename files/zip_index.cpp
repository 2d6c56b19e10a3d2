#include "files/zip_index.h"

#include <zlib.h>

#include "files/files.h"
#include "files/little_endian.h"

namespace {

constexpr quint32 endSignature = 0x06054b50;
constexpr quint32 zip64EndSignature = 0x06064b50;
constexpr quint32 zip64LocatorSignature = 0x07064b50;
constexpr quint32 centralSignature = 0x02014b50;
constexpr quint32 localSignature = 0x04034b50;
constexpr qsizetype endLength = 22;
constexpr qsizetype zip64LocatorLength = 20;
constexpr qsizetype zip64EndLength = 56;
constexpr qsizetype centralLength = 46;
constexpr qsizetype localLength = 30;
// The end record is followed by a comment of at most 65535 bytes.
constexpr qsizetype endSearch = endLength + 0xFFFF;

quint64 le64(const QByteArray& b, qsizetype at)
{
    return quint64(le32(b, at)) | quint64(le32(b, at + 4)) << 32;
}

// Exactly `count` bytes at `offset`, or false.
bool readExactly(const ZipRead& read, quint64 offset, qint64 count, QByteArray& out)
{
    out.resize(count);
    return count == 0 || read(offset, out.data(), count) == count;
}

// The extra field of type `id` in an extra block; empty when absent.
QByteArray extraField(const QByteArray& extra, quint16 id)
{
    for (qsizetype at = 0; at + 4 <= extra.size();) {
        const quint16 type = le16(extra, at);
        const quint16 length = le16(extra, at + 2);
        if (at + 4 + length > extra.size())
            break;
        if (type == id)
            return extra.mid(at + 4, length);
        at += 4 + length;
    }
    return {};
}

// The sizes and offset that a 32-bit field marks as "in the zip64 field" (0xFFFFFFFF), in
// the order the zip64 field keeps them. False when the field is missing or too short.
bool applyZip64(const QByteArray& extra, ZipMember& m, bool sizeMarked, bool compressedMarked, bool offsetMarked)
{
    if (!sizeMarked && !compressedMarked && !offsetMarked)
        return true;
    const QByteArray field = extraField(extra, 0x0001);
    qsizetype at = 0;
    auto take = [&field, &at](quint64& into) {
        if (at + 8 > field.size())
            return false;
        into = le64(field, at);
        at += 8;
        return true;
    };
    return (!sizeMarked || take(m.size)) && (!compressedMarked || take(m.compressedSize))
        && (!offsetMarked || take(m.localOffset));
}

bool isFolderName(const QByteArray& raw)
{
    return raw.isEmpty() || raw.endsWith('/');
}

struct EndRecord {
    quint64 entries = 0;
    quint64 directorySize = 0;
    quint64 directoryOffset = 0;
    quint64 position = 0; // where the record that gives these figures starts
    bool zip64 = false;
};

// The figures of the end record at `at` in `tail` (which starts at `tailStart`), taken from
// the zip64 end record when a locator precedes it.
bool readEndRecord(const ZipRead& read, quint64 fileSize, const QByteArray& tail, quint64 tailStart, qsizetype at,
                   EndRecord& end)
{
    end.entries = le16(tail, at + 10);
    end.directorySize = le32(tail, at + 12);
    end.directoryOffset = le32(tail, at + 16);
    end.position = tailStart + at;
    end.zip64 = false;
    const quint64 recordAt = tailStart + at;
    if (recordAt < quint64(zip64LocatorLength))
        return true;
    QByteArray locator;
    if (!readExactly(read, recordAt - zip64LocatorLength, zip64LocatorLength, locator) || le32(locator, 0) != zip64LocatorSignature)
        return true;
    const quint64 zip64At = le64(locator, 8);
    QByteArray record;
    if (zip64At > fileSize || fileSize - zip64At < quint64(zip64EndLength) || !readExactly(read, zip64At, zip64EndLength, record)
        || le32(record, 0) != zip64EndSignature)
        return false;
    end.entries = le64(record, 32);
    end.directorySize = le64(record, 40);
    end.directoryOffset = le64(record, 48);
    end.position = zip64At;
    end.zip64 = true;
    return true;
}

// The central directory's entries into `index`; false when they do not parse.
bool readDirectory(const QByteArray& dir, const EndRecord& end, quint64 shift, quint64 fileSize, ZipIndex& index,
                   QString& error)
{
    index.members.clear();
    for (qsizetype at = 0; at < dir.size();) {
        if (dir.size() - at < centralLength || le32(dir, at) != centralSignature) {
            error = QStringLiteral("damaged central directory");
            return false;
        }
        const quint16 nameLength = le16(dir, at + 28);
        const quint16 extraLength = le16(dir, at + 30);
        const quint16 commentLength = le16(dir, at + 32);
        const qsizetype next = at + centralLength + nameLength + extraLength + commentLength;
        if (next > dir.size()) {
            error = QStringLiteral("damaged central directory");
            return false;
        }
        ZipMember m;
        m.flags = le16(dir, at + 8);
        m.method = le16(dir, at + 10);
        m.crc = le32(dir, at + 16);
        m.compressedSize = le32(dir, at + 20);
        m.size = le32(dir, at + 24);
        m.localOffset = le32(dir, at + 42);
        m.rawName = dir.mid(at + centralLength, nameLength);
        const QByteArray extra = dir.mid(at + centralLength + nameLength, extraLength);
        if (!applyZip64(extra, m, m.size == 0xFFFFFFFF, m.compressedSize == 0xFFFFFFFF, m.localOffset == 0xFFFFFFFF)) {
            error = QStringLiteral("damaged zip64 field");
            return false;
        }
        m.localOffset += shift;
        if (m.localOffset >= fileSize) {
            error = QStringLiteral("member beyond the end of the archive");
            return false;
        }
        m.path = zipMemberPath(m.rawName, extra);
        m.directory = isFolderName(m.rawName);
        index.members.push_back(std::move(m));
        at = next;
    }
    // Writers without zip64 count more than 65535 entries modulo 65536.
    const quint64 found = index.members.size();
    if (end.zip64 ? found != end.entries : (found & 0xFFFF) != end.entries) {
        error = QStringLiteral("the central directory holds %1 entries, the end record says %2").arg(found).arg(end.entries);
        index.members.clear();
        return false;
    }
    return true;
}

} // namespace

const ZipMember* ZipIndex::find(const QString& path) const
{
    const auto it = byPath_.constFind(path);
    return it == byPath_.cend() ? nullptr : &members[*it];
}

void ZipIndex::index()
{
    byPath_.clear();
    byPath_.reserve(qsizetype(members.size()));
    // Backwards, so that of two members with one path the first is the one found.
    for (qsizetype i = qsizetype(members.size()) - 1; i >= 0; --i)
        byPath_[members[i].path] = i;
}

QString zipMemberPath(const QByteArray& rawName, const QByteArray& extra)
{
    // Version 1, the CRC-32 of the name it stands for, then that name in UTF-8. A tool that
    // renamed the member without updating the field leaves a CRC that no longer matches.
    const QByteArray unicode = extraField(extra, 0x7075);
    if (unicode.size() > 5 && quint8(unicode[0]) == 1) {
        const quint32 crc = quint32(::crc32(0, reinterpret_cast<const Bytef*>(rawName.constData()), uInt(rawName.size())));
        if (le32(unicode, 1) == crc)
            return files::nameFromBytes(unicode.mid(5));
    }
    return files::nameFromBytes(rawName);
}

bool parseZipIndex(const ZipRead& read, quint64 fileSize, ZipIndex& index, QString& error)
{
    index = ZipIndex();
    if (fileSize < quint64(endLength)) {
        error = QStringLiteral("no end of central directory record");
        return false;
    }
    const quint64 tailLength = std::min<quint64>(fileSize, endSearch);
    const quint64 tailStart = fileSize - tailLength;
    QByteArray tail;
    if (!readExactly(read, tailStart, qint64(tailLength), tail)) {
        error = QStringLiteral("cannot read the end of the archive");
        return false;
    }
    error = QStringLiteral("no end of central directory record");
    // The last record that leads to a directory that parses wins: a comment may hold bytes
    // that look like a record.
    for (qsizetype at = tail.size() - endLength; at >= 0; --at) {
        if (tail[at] != 'P' || le32(tail, at) != endSignature)
            continue;
        EndRecord end;
        if (!readEndRecord(read, fileSize, tail, tailStart, at, end)) {
            error = QStringLiteral("damaged zip64 end record");
            continue;
        }
        if (end.directorySize > end.position) {
            error = QStringLiteral("damaged end of central directory record");
            continue;
        }
        // Data put before the archive (a self-extractor) shifts every offset by its length.
        const quint64 actual = end.position - end.directorySize;
        QByteArray dir;
        if (!readExactly(read, actual, qint64(end.directorySize), dir)) {
            error = QStringLiteral("cannot read the central directory");
            continue;
        }
        const quint64 shift = actual >= end.directoryOffset ? actual - end.directoryOffset : 0;
        ZipIndex found;
        if (readDirectory(dir, end, shift, fileSize, found, error)) {
            index = std::move(found);
            index.index();
            error.clear();
            return true;
        }
    }
    return false;
}

bool parseLocalHeader(const ZipRead& read, quint64 offset, ZipMember& member, bool& sizesKnown)
{
    QByteArray head;
    if (!readExactly(read, offset, localLength, head) || le32(head, 0) != localSignature)
        return false;
    member = ZipMember();
    member.flags = le16(head, 6);
    member.method = le16(head, 8);
    member.crc = le32(head, 14);
    member.compressedSize = le32(head, 18);
    member.size = le32(head, 22);
    member.localOffset = offset;
    QByteArray rest;
    if (!readExactly(read, offset + localLength, le16(head, 26) + le16(head, 28), rest))
        return false;
    member.rawName = rest.left(le16(head, 26));
    const QByteArray extra = rest.mid(le16(head, 26));
    member.path = zipMemberPath(member.rawName, extra);
    member.directory = isFolderName(member.rawName);
    sizesKnown = !(member.flags & 0x8)
        && applyZip64(extra, member, member.size == 0xFFFFFFFF, member.compressedSize == 0xFFFFFFFF, false);
    return true;
}
