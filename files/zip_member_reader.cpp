#include "files/zip_member_reader.h"

#include <archive.h>
#include <archive_entry.h>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "files/zip_stream.h"

namespace {
// Declared sizes beyond this are no file anyone can have written.
constexpr quint64 largestSize = quint64(1) << 60;
} // namespace

ZipMemberReader::ZipMemberReader(int fd, const ZipMember& member)
    : fd_(fd)
    , member_(member)
    , size_(qint64(std::min(member.size, largestSize)))
    , holdLimit_(std::min(size_, holdCap))
{
    failed_ = member.size > largestSize;
}

ZipMemberReader::~ZipMemberReader()
{
    stop();
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<ZipMemberReader> ZipMemberReader::another() const
{
    const int own = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return nullptr;
    return std::make_unique<ZipMemberReader>(own, member_);
}

bool ZipMemberReader::start()
{
    stop();
    stream_ = std::make_unique<ZipStream>();
    archive_entry* entry = nullptr;
    if (!stream_->open(fd_, qint64(member_.localOffset)) || stream_->nextHeader(&entry) < ARCHIVE_WARN) {
        stop();
        return false;
    }
    streamPos_ = 0;
    ended_ = false;
    checksFailed_ = false;
    return true;
}

void ZipMemberReader::stop()
{
    stream_.reset();
}

// One more piece of the stream into window_ (and, while below holdLimit_, onto held_).
// False at the end of the data or on a failure (then failed_ is set).
bool ZipMemberReader::advance()
{
    if (failed_ || ended_)
        return false;
    if (!stream_ && !start()) {
        failed_ = true;
        return false;
    }
    if (checksFailed_) {
        // The last piece came with libarchive's complaint about the member's size or CRC.
        // Data that broke off before its declared size reads as a file cut short; once
        // everything declared has come, the complaint is about its CRC: damaged data.
        (streamPos_ < size_ ? ended_ : failed_) = true;
        stop();
        return false;
    }
    const void* block = nullptr;
    size_t length = 0;
    la_int64_t offset = 0;
    const int r = stream_->readDataBlock(&block, &length, &offset);
    if (r == ARCHIVE_EOF || (r < ARCHIVE_WARN && streamPos_ < size_)) {
        // The end, or data that broke off: reads beyond it come back short.
        window_.clear();
        windowStart_ = streamPos_;
        ended_ = true;
        stop();
        return false;
    }
    // Data beyond the declared size is never given: such a member is damaged.
    if (r < ARCHIVE_WARN || offset != streamPos_ || qint64(length) > size_ - streamPos_) {
        failed_ = true;
        stop();
        return false;
    }
    checksFailed_ = r == ARCHIVE_WARN;
    window_ = QByteArray(static_cast<const char*>(block), qsizetype(length));
    windowStart_ = streamPos_;
    streamPos_ += qint64(length);
    // The stream runs contiguously from 0, so whatever of the piece lies beyond held_ and
    // below the hold limit continues it.
    const qint64 from = qint64(held_.size());
    if (from < holdLimit_ && from >= windowStart_ && from < streamPos_) {
        const qint64 upTo = std::min(streamPos_, holdLimit_);
        held_.append(window_.constData() + (from - windowStart_), upTo - from);
    }
    return true;
}

qint64 ZipMemberReader::readLocked(qint64 offset, char* data, qint64 count)
{
    if (offset < 0 || count < 0)
        return -1;
    const qint64 end = offset > size_ ? offset : std::min(offset + count, size_);
    qint64 done = 0;
    while (offset + done < end) {
        const qint64 at = offset + done;
        const qint64 heldEnd = held_.size();
        const qint64 windowEnd = windowStart_ + window_.size();
        qint64 n = 0;
        if (at < heldEnd) {
            n = std::min(end, heldEnd) - at;
            std::memcpy(data + done, held_.constData() + at, size_t(n));
        } else if (at >= windowStart_ && at < windowEnd) {
            n = std::min(end, windowEnd) - at;
            std::memcpy(data + done, window_.constData() + (at - windowStart_), size_t(n));
        } else if (at < windowStart_ || (ended_ && at < streamPos_)) {
            // Behind the stream and no longer held: it starts over, a bounded number of times.
            if (failed_ || ++restarts_ > maxRestarts) {
                failed_ = true;
                return -1;
            }
            window_.clear();
            windowStart_ = 0;
            if (!start()) {
                failed_ = true;
                return -1;
            }
        } else if (!advance()) {
            if (failed_)
                return -1;
            break; // the data ended before its declared size
        }
        done += n;
    }
    return done;
}

qint64 ZipMemberReader::readAt(qint64 offset, char* data, qint64 count)
{
    std::lock_guard guard(lock_);
    return readLocked(offset, data, count);
}

bool ZipMemberReader::readAll(QByteArray& out, qint64 cap)
{
    std::lock_guard guard(lock_);
    out.resize(0);
    if (size_ > cap || size_ > holdLimit_ || failed_)
        return false;
    // Up to the end of the data. Data that broke off early is what there is, as a file cut
    // short: its reader judges it so.
    while (advance()) {
    }
    if (failed_ || !ended_)
        return false;
    out = held_; // shares the held bytes; nothing is copied
    return true;
}
