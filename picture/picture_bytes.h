#pragma once
// One file's bytes as the checks see them: read whole into the worker's buffer, or, for a file
// too large for it, read from the file in pieces. Checks that walk a format's structure use it.
#include "files/files.h"

#include <QByteArray>
#include <cstring>

struct PictureBytes {
    const QByteArray* whole = nullptr;    // set when the file was read whole
    const files::ReadFile* file = nullptr; // else the open file

    qint64 size() const { return whole ? whole->size() : file->size(); }

    // Up to `count` bytes from `offset`; the number copied (short at the end).
    qint64 readAt(qint64 offset, char* data, qint64 count) const
    {
        // Nothing asked for, nothing read: an empty table's storage may be no storage at all.
        if (count <= 0)
            return 0;
        if (!whole)
            return file->readAt(offset, data, count);
        if (offset < 0 || offset >= whole->size())
            return 0;
        const qint64 n = std::min(count, whole->size() - offset);
        std::memcpy(data, whole->constData() + offset, size_t(n));
        return n;
    }

    // readAt for a C library's callback that carries the bytes as `from`.
    static qint64 readFrom(const void* from, qint64 offset, char* data, qint64 count)
    {
        return static_cast<const PictureBytes*>(from)->readAt(offset, data, count);
    }
};
