#pragma once
// .zip archives written byte by byte for tests and benchmarks, as the tools of the program's
// users write them: names as raw bytes (GBK from Chinese Windows, with no UTF-8 flag), the
// UTF-8 flag, Info-ZIP's Unicode Path field, stored or deflated data, sizes in a data
// descriptor, zip64 records, encrypted members and members that lie about their size.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

struct ZipFixtureMember {
    QByteArray name; // its bytes as written; a name ending in "/" is a folder entry
    QByteArray data;
    bool deflate = false;
    bool utf8Flag = false;
    QByteArray unicodePath;      // when set, an Info-ZIP Unicode Path field with this UTF-8 name
    bool unicodePathStale = false; // its CRC is of another name, as after a rename by a tool that ignores it
    bool descriptor = false;     // bit 3: the sizes and CRC follow the data
    bool encrypted = false;      // bit 0 set; the data stays as given (garbage to any reader)
    qint64 declaredSize = -1;    // the uncompressed size written, when not the data's own
};

// Writes an archive to a file as its members come, so that a benchmark can write a member of
// gigabytes without holding it. Every write is checked; ok() says whether all went out.
class ZipFixtureWriter {
public:
    // `zip64`: every member and the end carry zip64 records, whatever their sizes.
    explicit ZipFixtureWriter(const QString& path, bool zip64 = false);
    ~ZipFixtureWriter();
    ZipFixtureWriter(const ZipFixtureWriter&) = delete;
    ZipFixtureWriter& operator=(const ZipFixtureWriter&) = delete;

    void add(const ZipFixtureMember& member);
    // A deflated member of `size` zero bytes (sizes in a data descriptor), written a piece
    // at a time: a bomb that inflates to gigabytes from a few megabytes.
    void addZeros(const QByteArray& name, qint64 size);
    // The central directory and the end records; true when the whole archive went out.
    bool finish();
    bool ok() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

// The archive of `members` in memory, and written to `path`.
QByteArray zipBytes(const std::vector<ZipFixtureMember>& members, bool zip64 = false);
bool writeZip(const QString& path, const std::vector<ZipFixtureMember>& members, bool zip64 = false);

// Cuts the file at `path` to its first `keep` bytes: a download that broke off.
bool cutFile(const QString& path, qint64 keep);

// GBK bytes of a few names, as Chinese Windows writes them: "张三.jpg", "证件照/" and the like.
QByteArray gbk(const QString& text);
