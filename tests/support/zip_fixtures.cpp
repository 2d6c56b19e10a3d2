/*
 * Builds .zip archives field by field in little-endian order. Each add writes a member's local
 * header, its stored or deflated bytes and an optional data descriptor straight to the file, and
 * keeps a Central record with the member's offset. finish then writes the central directory from
 * those records, then the zip64 end record and locator when zip64 is set, and last the classic end
 * record. The shared State tracks the write position `at`, which becomes each member's offset, and
 * `ok`, which a failed open, write or close turns false for good. Calls must come as add or
 * addZeros, then finish.
 */
#include "zip_fixtures.h"

#include <QFile>
#include <QStringEncoder>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include "files/files.h"

namespace {

// Low byte first; put32 and put64 build on it, so every multi-byte field comes out little-endian
// as zip stores it.
void put16(QByteArray& b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}

void put32(QByteArray& b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

void put64(QByteArray& b, quint64 v)
{
    put32(b, quint32(v));
    put32(b, quint32(v >> 32));
}

quint32 crcOf(const QByteArray& bytes, quint32 crc = 0)
{
    return quint32(::crc32(crc, reinterpret_cast<const Bytef*>(bytes.constData()), uInt(bytes.size())));
}

// Raw deflate (no zlib header), as zip keeps it.
QByteArray deflated(const QByteArray& data)
{
    z_stream z{};
    // Window bits of -15 make zlib write raw deflate with no zlib header or trailer, here at level
    // 6.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole output, so one Z_FINISH call completes the stream,
    // and the buffer is then cut to total_out.
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// One member as the central directory needs it: `compressed` is the byte count written, `size` the
// uncompressed size declared, and `offset` where its local header starts.
struct Central {
    QByteArray name;
    QByteArray extra; // the Unicode Path field, when any
    quint16 flags;
    quint16 method;
    quint32 crc;
    quint64 compressed;
    quint64 size;
    quint64 offset;
};

} // namespace

struct ZipFixtureWriter::State {
    int fd = -1;
    bool zip64 = false;
    bool ok = true;
    quint64 at = 0;
    std::vector<Central> central;

    void write(const QByteArray& bytes)
    {
        // Loops until every byte is out and retries a write interrupted by a signal; any other
        // failure, or a write of zero bytes, clears ok and stops the loop.
        for (qsizetype done = 0; ok && done < bytes.size();) {
            const ssize_t put = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put;
        }
        at += quint64(bytes.size());
    }

    // With `sizesLater` the CRC and both sizes are written as zero for the descriptor to supply.
    // In zip64 mode both 32-bit size slots hold 0xFFFFFFFF, and an extra field of tag 1 and length
    // 16, placed after any Unicode Path field, carries the uncompressed size and then the
    // compressed size.
    QByteArray localHeader(const Central& c, bool sizesLater) const
    {
        QByteArray h;
        put32(h, 0x04034b50);
        put16(h, zip64 ? 45 : 20);
        put16(h, c.flags);
        put16(h, c.method);
        put16(h, 0);      // time
        put16(h, 0x21);   // date: 1980-01-01
        put32(h, sizesLater ? 0 : c.crc);
        QByteArray extra = c.extra;
        if (zip64) {
            put32(h, 0xFFFFFFFF);
            put32(h, 0xFFFFFFFF);
            put16(extra, 0x0001);
            put16(extra, 16);
            put64(extra, sizesLater ? 0 : c.size);
            put64(extra, sizesLater ? 0 : c.compressed);
        } else {
            put32(h, sizesLater ? 0 : quint32(c.compressed));
            put32(h, sizesLater ? 0 : quint32(c.size));
        }
        put16(h, quint16(c.name.size()));
        put16(h, quint16(extra.size()));
        return h + c.name + extra;
    }

    QByteArray descriptor(const Central& c) const
    {
        QByteArray d;
        put32(d, 0x08074b50);
        put32(d, c.crc);
        if (zip64) {
            put64(d, c.compressed);
            put64(d, c.size);
        } else {
            put32(d, quint32(c.compressed));
            put32(d, quint32(c.size));
        }
        return d;
    }

    // Empty unless a Unicode path is given. The length is 5 plus the path: one version byte (1)
    // and a four-byte CRC of the raw name. A stale field takes its CRC from the name with "~"
    // appended, so it no longer matches the stored name.
    static QByteArray unicodeField(const ZipFixtureMember& m)
    {
        QByteArray f;
        if (m.unicodePath.isEmpty())
            return f;
        const QByteArray crcSource = m.unicodePathStale ? m.name + "~" : m.name;
        put16(f, 0x7075);
        put16(f, quint16(5 + m.unicodePath.size()));
        f.append(char(1));
        put32(f, crcOf(crcSource));
        return f + m.unicodePath;
    }
};

// The file is created or truncated with mode 0644; a failed open leaves ok false and fd -1, and
// every later write then does nothing.
ZipFixtureWriter::ZipFixtureWriter(const QString& path, bool zip64)
    : s_(std::make_unique<State>())
{
    s_->fd = ::open(files::nameToBytes(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    s_->ok = s_->fd >= 0;
    s_->zip64 = zip64;
}

ZipFixtureWriter::~ZipFixtureWriter()
{
    if (s_->fd >= 0)
        ::close(s_->fd);
}

bool ZipFixtureWriter::ok() const
{
    return s_->ok;
}

void ZipFixtureWriter::add(const ZipFixtureMember& m)
{
    // The CRC is taken over the given data before any deflate, and `size` is declaredSize when
    // set: a member with 5 data bytes and declaredSize 100 claims 100 bytes in every header.
    const QByteArray stored = m.deflate ? deflated(m.data) : m.data;
    Central c{m.name,
              State::unicodeField(m),
              quint16((m.encrypted ? 0x1 : 0) | (m.descriptor ? 0x8 : 0) | (m.utf8Flag ? 0x800 : 0)),
              quint16(m.deflate ? 8 : 0),
              crcOf(m.data),
              quint64(stored.size()),
              quint64(m.declaredSize >= 0 ? m.declaredSize : m.data.size()),
              s_->at};
    s_->write(s_->localHeader(c, m.descriptor));
    s_->write(stored);
    if (m.descriptor)
        s_->write(s_->descriptor(c));
    s_->central.push_back(c);
}

void ZipFixtureWriter::addZeros(const QByteArray& name, qint64 size)
{
    // The CRC and compressed size are known only once all pieces are deflated, so the local header
    // carries zeros and the descriptor carries the real values.
    Central c{name, {}, 0x8, 8, 0, 0, quint64(size), s_->at};
    s_->write(s_->localHeader(c, true));
    z_stream z{};
    deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray out(1 << 20, '\0');
    quint32 crc = 0;
    // Each pass feeds at most 1 MiB of zeros. The pass that brings `left` to zero finishes the
    // stream and ends the loop; for size 0 the first pass feeds nothing and finishes at once,
    // giving an empty deflate stream.
    for (qint64 left = size; left >= 0;) {
        const qint64 piece = std::min<qint64>(left, zeros.size());
        crc = quint32(::crc32(crc, reinterpret_cast<const Bytef*>(zeros.constData()), uInt(piece)));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
        z.avail_in = uInt(piece);
        left -= piece;
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        int r;
        // Output is drained while deflate fills the whole buffer, and on the finishing pass until
        // it reports Z_STREAM_END, so no compressed byte stays inside zlib.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            r = deflate(&z, flush);
            s_->write(out.left(out.size() - qsizetype(z.avail_out)));
        } while (z.avail_out == 0 || (flush == Z_FINISH && r != Z_STREAM_END));
        if (flush == Z_FINISH)
            break;
    }
    c.compressed = z.total_out;
    c.crc = crc;
    deflateEnd(&z);
    s_->write(s_->descriptor(c));
    s_->central.push_back(c);
}

bool ZipFixtureWriter::finish()
{
    State& s = *s_;
    const quint64 directoryAt = s.at;
    for (const Central& c : s.central) {
        QByteArray h;
        put32(h, 0x02014b50);
        put16(h, 0x0314); // made by Unix, 2.0
        put16(h, s.zip64 ? 45 : 20);
        put16(h, c.flags);
        put16(h, c.method);
        put16(h, 0);
        put16(h, 0x21);
        put32(h, c.crc);
        QByteArray extra = c.extra;
        if (s.zip64) {
            put32(h, 0xFFFFFFFF);
            put32(h, 0xFFFFFFFF);
            put16(extra, 0x0001);
            put16(extra, 24);
            put64(extra, c.size);
            put64(extra, c.compressed);
            put64(extra, c.offset);
        } else {
            put32(h, quint32(c.compressed));
            put32(h, quint32(c.size));
        }
        put16(h, quint16(c.name.size()));
        put16(h, quint16(extra.size()));
        put16(h, 0); // comment
        put16(h, 0); // disk
        put16(h, 0); // internal attributes
        // External attributes carry a Unix mode in the high half: a folder's mode with the low
        // folder bit for names ending in '/', and a regular file's mode otherwise.
        put32(h, c.name.endsWith('/') ? 0x41ED0010 : 0x81A40000);
        put32(h, s.zip64 ? 0xFFFFFFFF : quint32(c.offset));
        s.write(h + c.name + extra);
    }
    const quint64 directorySize = s.at - directoryAt;
    const quint64 count = s.central.size();
    QByteArray end;
    // The zip64 end record holds its own remaining length 44, versions 45, disk numbers 0, both
    // entry counts, and the directory's size and offset; the locator that follows points at that
    // record, on disk 0 of 1.
    if (s.zip64) {
        const quint64 zip64EndAt = s.at;
        put32(end, 0x06064b50);
        put64(end, 44);
        put16(end, 45);
        put16(end, 45);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, directorySize);
        put64(end, directoryAt);
        put32(end, 0x07064b50);
        put32(end, 0);
        put64(end, zip64EndAt);
        put32(end, 1);
    }
    // The classic end record always closes the archive; with zip64 its counts, size and offset are
    // all ones, which sends readers to the zip64 record.
    put32(end, 0x06054b50);
    put16(end, 0);
    put16(end, 0);
    put16(end, s.zip64 ? 0xFFFF : quint32(count));
    put16(end, s.zip64 ? 0xFFFF : quint32(count));
    put32(end, s.zip64 ? 0xFFFFFFFF : quint32(directorySize));
    put32(end, s.zip64 ? 0xFFFFFFFF : quint32(directoryAt));
    put16(end, 0);
    s.write(end);
    // A failed close also counts as failure; fd is cleared so that the destructor does not close
    // the file again.
    s.ok = s.ok && ::close(s.fd) == 0;
    s.fd = -1;
    return s.ok;
}

bool writeZip(const QString& path, const std::vector<ZipFixtureMember>& members, bool zip64)
{
    ZipFixtureWriter writer(path, zip64);
    for (const ZipFixtureMember& m : members)
        writer.add(m);
    return writer.finish();
}

// Writes to a fresh temporary file, reads it back and removes it; an empty result means the file
// could not be made, written or read.
QByteArray zipBytes(const std::vector<ZipFixtureMember>& members, bool zip64)
{
    char name[] = "/tmp/zip-fixture-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd < 0)
        return {};
    ::close(fd);
    QByteArray bytes;
    if (writeZip(QString::fromLocal8Bit(name), members, zip64)) {
        QFile file(QString::fromLocal8Bit(name));
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    ::unlink(name);
    return bytes;
}

bool cutFile(const QString& path, qint64 keep)
{
    return ::truncate(files::nameToBytes(path).constData(), off_t(keep)) == 0;
}

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GB18030");
    return encoder.encode(text);
}
