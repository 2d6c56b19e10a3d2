/*
 * A cursor over one file's bytes, where the window from data_ to end_ is either the whole file in
 * memory or one chunk of at most 64 KiB; position() adds the chunk's start to the offset within
 * it.
 */
#include "picture/byte_reader.h"

#include <algorithm>

namespace {

constexpr qint64 chunkSize = 64 * 1024;

} // namespace

// `bytes` is held by reference and must outlive the reader; a chunked reader starts with an empty
// window so the first next() fills it.
ByteReader::ByteReader(const PictureBytes& bytes) : bytes_(bytes)
{
    if (bytes_.whole) {
        data_ = reinterpret_cast<const uchar*>(bytes_.whole->constData());
        at_ = data_;
        end_ = data_ + bytes_.whole->size();
    } else {
        chunk_ = std::make_unique<uchar[]>(chunkSize);
        data_ = at_ = end_ = chunk_.get();
    }
}

bool ByteReader::refill()
{
    if (bytes_.whole)
        return false;
    const qint64 start = position();
    const qint64 got = bytes_.readAt(start, reinterpret_cast<char*>(chunk_.get()), chunkSize);
    if (got <= 0)
        return false;
    chunkStart_ = start;
    at_ = data_;
    end_ = data_ + got;
    return true;
}

bool ByteReader::skip(qint64 count)
{
    // A negative count lands here and moves nothing.
    if (count <= end_ - at_) {
        at_ += std::max<qint64>(count, 0);
        return true;
    }
    const qint64 target = position() + count;
    if (bytes_.whole || target > bytes_.size()) {
        at_ = end_;
        return false;
    }
    // Jump without reading what lies between; the next byte comes from a fresh chunk.
    chunkStart_ = target;
    at_ = end_ = data_;
    return true;
}
