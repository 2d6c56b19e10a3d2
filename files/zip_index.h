#pragma once
// The table of contents of a .zip archive, read from its central directory (zip64 too):
// every member's name as its bytes, flags, method, sizes and where its local header lies.
// Pure parsing over a read callback, so it can be fed any bytes; reading members' data is
// the member reader's work.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

struct ZipMember {
    // The member's path as the program names it: the name's bytes through
    // files::nameFromBytes, or the UTF-8 name of a valid Info-ZIP Unicode Path field.
    QString path;
    QByteArray rawName;
    quint16 flags = 0; // bit 0 encrypted, bit 3 sizes after the data, bit 11 UTF-8 name
    quint16 method = 0;
    quint32 crc = 0;
    quint64 compressedSize = 0;
    quint64 size = 0; // declared uncompressed size
    quint64 localOffset = 0;
    bool directory = false; // a folder entry (its name ends in "/"), or an empty name

    bool encrypted() const { return flags & 1; }
    bool utf8Name() const { return flags & 0x800; }
};

struct ZipIndex {
    std::vector<ZipMember> members; // archive order
    // Set when the central directory could not be used and the members were found by
    // reading the archive from its start, which stopped early: `error` says why.
    bool broken = false;
    QString error;

    // The first member of that path; null when there is none.
    const ZipMember* find(const QString& path) const;
    // Fills the lookup behind find(); called once the members are complete.
    void index();

private:
    QHash<QString, qsizetype> byPath_;
};

// Reads up to `count` bytes at `offset`; the number read, short at the end, -1 on error.
using ZipRead = std::function<qint64(quint64 offset, char* data, qint64 count)>;

// Parses the end record (zip64 too) and the central directory of an archive of `fileSize`
// bytes. False when there is no end record or the directory does not parse; `error` then
// says why and `index` holds nothing.
bool parseZipIndex(const ZipRead& read, quint64 fileSize, ZipIndex& index, QString& error);

// The member whose local header is at `offset`: its name, flags, method and, when the
// header carries them, its sizes (`sizesKnown` false when they follow the data). False when
// no local header is there.
bool parseLocalHeader(const ZipRead& read, quint64 offset, ZipMember& member, bool& sizesKnown);

// A member's path from its name's bytes and its extra fields: the Info-ZIP Unicode Path
// (0x7075) when its CRC matches the name's bytes, else the bytes as the file layer names them.
QString zipMemberPath(const QByteArray& rawName, const QByteArray& extra);
