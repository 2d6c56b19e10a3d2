#pragma once
// A TIFF opened with libtiff over a device. libtiff's messages are caught for this file alone:
// none reaches standard error, and every warning or error it reports from the opening on (a
// tag it cannot read, tags out of order, a strip short, a fax line too short or too long, a
// decoder's complaint) is kept as the sign of a broken file; only a tag it does not know is no
// fault. Qt's TIFF reader stands on the same library.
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

    // Whether libtiff has reported trouble with the file since it was opened.
    bool troubleSeen() const { return troubleSeen_; }
    // Follows the chain of the file's further directories as far as it goes; a directory the
    // chain points to that cannot be read is trouble.
    void walkDirectories();

    // For libtiff's callbacks.
    QIODevice* device() const { return device_; }
    const QByteArray* memory() const { return memory_; }
    void noteTrouble() { troubleSeen_ = true; }

private:
    QIODevice* device_;
    const QByteArray* memory_;
    TIFF* tiff_ = nullptr;
    bool troubleSeen_ = false;
};

// Width and height of a TIFF's first picture, from its directory; (0, 0) when libtiff cannot
// read it. The device's position is left where it was.
QSize tiffHeaderSize(QIODevice* device);
