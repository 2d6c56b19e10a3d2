#pragma once
// Reads one file's bytes front to back for the checks that walk a format's blocks: straight
// from memory when the file was read whole, else in chunks from the file.
#include "picture/picture_bytes.h"

#include <QtGlobal>
#include <memory>

class ByteReader {
public:
    explicit ByteReader(const PictureBytes& bytes);

    // The next byte, or -1 at the end of the file.
    int next()
    {
        if (at_ == end_ && !refill())
            return -1;
        return *at_++;
    }
    // Moves on `count` bytes; false when the file ends first.
    bool skip(qint64 count);
    // Bytes consumed so far.
    qint64 position() const { return chunkStart_ + (at_ - data_); }

private:
    bool refill();

    const PictureBytes& bytes_;
    std::unique_ptr<uchar[]> chunk_; // for a file read in pieces
    const uchar* data_ = nullptr;
    const uchar* at_ = nullptr;
    const uchar* end_ = nullptr;
    qint64 chunkStart_ = 0;
};
