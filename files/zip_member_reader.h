#pragma once
// One member of a .zip archive read as if it were a file: its declared size, and its bytes at
// any offset, inflated by libarchive from the member's local header on as far as the reads
// ask, a piece of libarchive's at a time (a look at the first bytes of a member of gigabytes
// inflates a few hundred kilobytes). The first bytes, up to a cap, are kept once inflated;
// beyond it the member is streamed forward, a read behind the stream starting it over, a
// bounded number of times. Nothing beyond the declared size is ever given: a member that
// inflates to more is damaged (the read fails), one that inflates to less comes back short,
// as a file cut short. Nothing is ever written to disk.
#include <QByteArray>
#include <memory>
#include <mutex>

#include "files/zip_index.h"

class ZipStream;

class ZipMemberReader {
public:
    // Bytes kept in memory at most, as much as a worker keeps of a file it reads whole.
    static constexpr qint64 holdCap = qint64(64) << 20;
    // Reads behind the stream beyond the held bytes start it over at most this many times;
    // then the reads fail, so no reading order can make a member cost quadratic time.
    static constexpr int maxRestarts = 16;

    // Reads `member` of the archive open on `fd`, which it owns from now on.
    ZipMemberReader(int fd, const ZipMember& member);
    ~ZipMemberReader();
    ZipMemberReader(const ZipMemberReader&) = delete;
    ZipMemberReader& operator=(const ZipMemberReader&) = delete;

    // The declared uncompressed size.
    qint64 size() const { return size_; }
    // Up to `count` bytes from `offset`; the number read (short at the end, or where the data
    // ends early), -1 when the data is damaged or the restarts are spent.
    qint64 readAt(qint64 offset, char* data, qint64 count);
    // The whole member into `out` when it declares at most `cap` bytes and gives no more than
    // that (fewer where its data breaks off); false otherwise (then `out` is empty).
    bool readAll(QByteArray& out, qint64 cap);
    // A reader of the same member with a descriptor of its own; null when none can be had.
    std::unique_ptr<ZipMemberReader> another() const;

private:
    bool start();
    void stop();
    bool advance();
    qint64 readLocked(qint64 offset, char* data, qint64 count);

    int fd_;
    ZipMember member_;
    qint64 size_;
    qint64 holdLimit_;
    std::mutex lock_;
    std::unique_ptr<ZipStream> stream_; // null until a read needs it, and after a failure
    qint64 streamPos_ = 0; // bytes the stream has given since it started
    QByteArray held_;      // bytes [0, held_.size()), at most holdLimit_
    QByteArray window_;    // the stream's last piece, from windowStart_
    qint64 windowStart_ = 0;
    int restarts_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool checksFailed_ = false; // libarchive's complaint came with the last piece
};
