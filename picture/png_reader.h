#pragma once
// A PNG read with libpng over a device, row by row, keeping no row: its size from the header,
// and whether every row's data is there and sound, whatever the picture's size. libpng's
// messages are kept, never printed, and its own size limits are raised to the format's, so a
// picture wider or higher than a million pixels is read like any other.
#include <QIODevice>
#include <QSize>

#include <stop_token>

typedef struct png_struct_def png_struct;
typedef struct png_info_def png_info;

class PngReader {
public:
    // Reads `device` from its current position.
    explicit PngReader(QIODevice* device);
    ~PngReader();
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;

    // Reads the chunks up to the image data; false when they cannot be read.
    bool readHeader();
    // The header's width and height once its IHDR chunk was read, also when a later chunk
    // could not be; (0, 0) before.
    QSize size() const;
    // What reading the rows holds: libpng's two rows (the one being read and the one before,
    // which the filters refer to), zlib's window and the largest other chunk libpng keeps.
    qint64 rowReadingBytes() const;

    enum class Rows { Complete, Broken, Stopped };
    // After readHeader: reads every row of every pass, and the image data's checksums.
    // Broken when the data ends early, is corrupt or was reported as odd while it was read
    // (more data than the rows hold, a wrong checksum); Stopped once `stop` is requested
    // (asked every few rows).
    Rows readRows(std::stop_token stop);

    // For libpng's callbacks.
    QIODevice* device() const { return device_; }
    void noteWarning() { dataWarning_ = dataWarning_ || inData_; }

private:
    QIODevice* device_;
    png_struct* png_ = nullptr;
    png_info* info_ = nullptr;
    bool inData_ = false;
    bool dataWarning_ = false;
};

// Width and height from a PNG's header on `device` (read from its current position, left
// wherever libpng stopped); (0, 0) when its IHDR chunk cannot be read.
QSize pngHeaderSize(QIODevice* device);
