/*
 * Drives libarchive's streamable zip reader over a descriptor through two callbacks. open()
 * records the descriptor, the start offset and the file's size, loads libarchive's entry points
 * and registers readCallback and skipCallback with this object as their data. The read callback
 * fills buffer_ by pread at pos_ and moves pos_ itself, so the descriptor's own position is
 * untouched. The skip callback only moves pos_, never past the end. The other methods forward to
 * libarchive on archive_, so they need a successful open() first. close() frees the reader, and
 * both open() and the destructor call it.
 */
#include "files/zip_stream.h"

#include <archive.h>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Large enough that a small member is one read, small enough that reading one member of a
// large archive does not read its neighbours.
constexpr qsizetype pieceLength = 64 * 1024;
} // namespace

ZipStream::~ZipStream()
{
    close();
}

void ZipStream::close()
{
    if (archive_)
        calls_->archive_read_free(archive_);
    archive_ = nullptr;
}

bool ZipStream::open(int fd, qint64 offset)
{
    // Any earlier reader is freed first, so one object can be reopened at another offset.
    close();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    fd_ = fd;
    pos_ = offset;
    // The size at opening bounds every read and skip; bytes appended later are never read.
    end_ = st.st_size;
    buffer_.resize(pieceLength);
    // When no entry points come back, open fails and error() gives loadError_ if that was filled.
    calls_ = libArchive(&loadError_);
    if (!calls_)
        return false;
    archive_ = calls_->archive_read_new();
    if (!archive_)
        return false;
    calls_->archive_read_support_format_zip_streamable(archive_);
    calls_->archive_read_set_read_callback(archive_, &ZipStream::readCallback);
    calls_->archive_read_set_skip_callback(archive_, &ZipStream::skipCallback);
    calls_->archive_read_set_callback_data(archive_, this);
    // On failure archive_ stays allocated until close() or the destructor frees it.
    return calls_->archive_read_open1(archive_) == ARCHIVE_OK;
}

int ZipStream::nextHeader(archive_entry** entry)
{
    return calls_->archive_read_next_header(archive_, entry);
}

la_int64_t ZipStream::headerPosition()
{
    return calls_->archive_read_header_position(archive_);
}

la_ssize_t ZipStream::readData(void* buffer, size_t length)
{
    return calls_->archive_read_data(archive_, buffer, length);
}

int ZipStream::readDataBlock(const void** block, size_t* length, la_int64_t* offset)
{
    return calls_->archive_read_data_block(archive_, block, length, offset);
}

QString ZipStream::error() const
{
    if (!calls_ && !loadError_.isEmpty())
        return loadError_;
    const char* text = archive_ ? calls_->archive_error_string(archive_) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("cannot read the archive");
}

la_ssize_t ZipStream::readCallback(archive* a, void* self, const void** buffer)
{
    auto* s = static_cast<ZipStream*>(self);
    // With 64 KiB of buffer and 10,000 bytes left, this reads 10,000; at or past the end it
    // returns 0, libarchive's sign of the end of input.
    const qint64 want = std::min<qint64>(s->buffer_.size(), s->end_ - s->pos_);
    if (want <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::pread(s->fd_, s->buffer_.data(), size_t(want), off_t(s->pos_));
        // An interrupted pread is tried again rather than reported as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            s->calls_->archive_set_error(a, errno, "cannot read the archive");
            return -1;
        }
        s->pos_ += got;
        *buffer = s->buffer_.constData();
        return got;
    }
}

la_int64_t ZipStream::skipCallback(archive*, void* self, la_int64_t request)
{
    auto* s = static_cast<ZipStream*>(self);
    // A request of 100,000 with 30,000 bytes left skips 30,000; a start offset beyond the file's
    // end makes the remainder negative, clamped to a skip of 0.
    const la_int64_t step = std::max<la_int64_t>(0, std::min<la_int64_t>(request, s->end_ - s->pos_));
    s->pos_ += step;
    return step;
}
