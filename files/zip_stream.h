#pragma once
// libarchive's streamable zip reader over a descriptor, from a byte offset on: the member
// reader starts it at a member's local header, the scan of a damaged archive at its start.
// No names are converted (no charset is ever set); the bytes are read with pread, so the
// descriptor's own position is never moved and one descriptor can serve several streams.
#include <QByteArray>
#include <QString>
#include <archive.h>

#include "files/libarchive_calls.h"

class ZipStream {
public:
    ZipStream() = default;
    ~ZipStream();
    ZipStream(const ZipStream&) = delete;
    ZipStream& operator=(const ZipStream&) = delete;

    // Opens the reader over `fd` from `offset`; false when libarchive cannot start or cannot be
    // loaded (error()).
    bool open(int fd, qint64 offset);
    void close();
    // libarchive's reading, on the open stream.
    int nextHeader(archive_entry** entry);
    la_int64_t headerPosition();
    la_ssize_t readData(void* buffer, size_t length);
    int readDataBlock(const void** block, size_t* length, la_int64_t* offset);
    // libarchive's word for the last failure.
    QString error() const;

private:
    static la_ssize_t readCallback(archive*, void* self, const void** buffer);
    static la_int64_t skipCallback(archive*, void* self, la_int64_t request);

    const LibArchive* calls_ = nullptr;
    QString loadError_;
    archive* archive_ = nullptr;
    int fd_ = -1;
    qint64 pos_ = 0;
    qint64 end_ = 0;
    QByteArray buffer_;
};
