#pragma once
// The bytes of one file, read once by a worker and reused for its next file, so a run over
// thousands of pictures does not allocate per file. One buffer per worker; not shared.
#include <QByteArray>

class ReadBuffer {
public:
    // Files up to this size are read whole; larger ones are streamed from the file.
    static constexpr qint64 readCap = qint64(64) << 20;
    // A buffer that grew past this is released after use, so one large picture does not
    // keep its memory for the rest of the run.
    static constexpr qint64 keepCap = qint64(16) << 20;

    QByteArray& bytes() { return bytes_; }
    // Empties the buffer, keeping its memory unless it grew past keepCap.
    void recycle();

private:
    QByteArray bytes_;
};
