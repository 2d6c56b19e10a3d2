#pragma once
// libarchive's streamable zip reader over a descriptor, from a byte offset on: the member
// reader starts it at a member's local header, the scan of a damaged archive at its start.
// No names are converted (no charset is ever set); the bytes are read with pread, so the
// descriptor's own position is never moved and one descriptor can serve several streams.
#include <QByteArray>
#include <QString>
#include <archive.h>

class ZipStream {
public:
    ZipStream() = default;
    ~ZipStream();
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // Opens the reader over `fd` from `offset`; false when libarchive cannot start (error()).
    bool open(int fd, qint64 offset);
    void close();
    archive* get() const { return archive_; }
    // libarchive's word for the last failure.
    QString error() const;

private:
    static la_ssize_t readCallback(archive*, void* self, const void** buffer);
    static la_int64_t skipCallback(archive*, void* self, la_int64_t request);

    archive* archive_ = nullptr;
    int fd_ = -1;
    qint64 pos_ = 0;
    qint64 end_ = 0;
    QByteArray buffer_;
};
