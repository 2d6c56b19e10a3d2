#pragma once
// A TIFF opened with libtiff over a device. libtiff's messages are caught for this file alone:
// none reaches standard error, and an error reported while the pixels are read is kept as the
// sign of broken data. Qt's TIFF reader stands on the same library.
#include <QByteArray>
#include <QIODevice>
#include <QSize>

typedef struct tiff TIFF;

class TiffFile {
public:
    // Opens the first picture on `device`, read from its start. `memory`, when given, holds the
    // same bytes and is handed to libtiff as they are. `largestAllocation` caps each of
    // libtiff's own allocations.
    TiffFile(QIODevice* device, const QByteArray* memory, qint64 largestAllocation);
    ~TiffFile();
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;

    // Null when libtiff cannot read the file's first directory.
    TIFF* handle() const { return tiff_; }
    QSize size() const;

    // From now on an error that libtiff reports counts as broken data.
    void watchErrors() { watching_ = true; }
    bool errorSeen() const { return errorSeen_; }

    // For libtiff's callbacks.
    QIODevice* device() const { return device_; }
    const QByteArray* memory() const { return memory_; }
    void noteError()
    {
        if (watching_)
            errorSeen_ = true;
    }

private:
    QIODevice* device_;
    const QByteArray* memory_;
    TIFF* tiff_ = nullptr;
    bool watching_ = false;
    bool errorSeen_ = false;
};

// Width and height of a TIFF's first picture, from its directory; (0, 0) when libtiff cannot
// read it. The device's position is left where it was.
QSize tiffHeaderSize(QIODevice* device);
