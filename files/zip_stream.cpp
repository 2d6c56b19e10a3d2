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
        archive_read_free(archive_);
    archive_ = nullptr;
}

bool ZipStream::open(int fd, qint64 offset)
{
    close();
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return false;
    fd_ = fd;
    pos_ = offset;
    end_ = st.st_size;
    buffer_.resize(pieceLength);
    archive_ = archive_read_new();
    if (!archive_)
        return false;
    archive_read_support_format_zip_streamable(archive_);
    archive_read_set_read_callback(archive_, &ZipStream::readCallback);
    archive_read_set_skip_callback(archive_, &ZipStream::skipCallback);
    archive_read_set_callback_data(archive_, this);
    return archive_read_open1(archive_) == ARCHIVE_OK;
}

QString ZipStream::error() const
{
    const char* text = archive_ ? archive_error_string(archive_) : nullptr;
    return text ? QString::fromUtf8(text) : QStringLiteral("cannot read the archive");
}

la_ssize_t ZipStream::readCallback(archive* a, void* self, const void** buffer)
{
    auto* s = static_cast<ZipStream*>(self);
    const qint64 want = std::min<qint64>(s->buffer_.size(), s->end_ - s->pos_);
    if (want <= 0)
        return 0;
    for (;;) {
        const ssize_t got = ::pread(s->fd_, s->buffer_.data(), size_t(want), off_t(s->pos_));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            archive_set_error(a, errno, "cannot read the archive");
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
    const la_int64_t step = std::max<la_int64_t>(0, std::min<la_int64_t>(request, s->end_ - s->pos_));
    s->pos_ += step;
    return step;
}
