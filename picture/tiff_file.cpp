/*
 * Connects libtiff to a QIODevice through client callbacks: reads, seeks and sizes go to the
 * TiffFile's device, while writes, closes and unmaps do nothing. Mapping hands over the in-memory
 * bytes when they are given. Errors, and every warning except an unknown tag, reach the file
 * through the user pointer and set its trouble flag. tiffHeaderSize opens a short-lived TiffFile
 * only for its dimensions.
 */
#include "picture/tiff_file.h"

#include <algorithm>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <tiffio.h>

namespace {

TiffFile& fileOf(thandle_t handle)
{
    return *static_cast<TiffFile*>(handle);
}

tmsize_t readBytes(thandle_t handle, void* data, tmsize_t size)
{
    // A failed read (-1) is reported to libtiff as zero bytes read.
    return tmsize_t(std::max<qint64>(fileOf(handle).device()->read(static_cast<char*>(data), size), 0));
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t)
{
    return 0;
}

toff_t seekTo(thandle_t handle, toff_t offset, int whence)
{
    QIODevice* device = fileOf(handle).device();
    // SEEK_SET, and any other whence, counts from offset 0.
    const qint64 base = whence == SEEK_CUR ? device->pos() : whence == SEEK_END ? device->size() : 0;
    // A seek past the end is allowed; the read there finds nothing.
    if (!device->seek(base + qint64(offset)))
        return toff_t(-1);
    return toff_t(device->pos());
}

int closeNothing(thandle_t)
{
    return 0;
}

toff_t sizeOf(thandle_t handle)
{
    return toff_t(fileOf(handle).device()->size());
}

int mapMemory(thandle_t handle, void** base, toff_t* size)
{
    const QByteArray* memory = fileOf(handle).memory();
    // Returning 0 tells libtiff that mapping is unavailable, so it reads through readBytes
    // instead.
    if (!memory)
        return 0;
    *base = const_cast<char*>(memory->constData());
    *size = toff_t(memory->size());
    return 1;
}

void unmapNothing(thandle_t, void*, toff_t) {}

int noteError(TIFF*, void* user, const char*, const char*, va_list)
{
    static_cast<TiffFile*>(user)->noteTrouble();
    return 1; // handled: nothing goes on to the process-wide handlers
}

// A private tag of some writer is passed over, and the picture is whole without it.
bool unknownTag(const char* format)
{
    // 22 is the length of the compared prefix, so the tag number that follows does not matter.
    return format && std::strncmp(format, "Unknown field with tag", 22) == 0;
}

int noteWarning(TIFF*, void* user, const char*, const char* format, va_list)
{
    if (!unknownTag(format))
        static_cast<TiffFile*>(user)->noteTrouble();
    return 1;
}

} // namespace

TiffFile::TiffFile(QIODevice* device, const QByteArray* memory, qint64 largestAllocation)
    : device_(device), memory_(memory)
{
    // If the seek fails, tiff_ stays null and handle() reports an unreadable file.
    if (!device_->seek(0))
        return;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, ::noteError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, noteWarning, this);
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(largestAllocation));
    tiff_ = TIFFClientOpenExt("picture", "r", this, readBytes, writeNothing, seekTo, closeNothing, sizeOf, mapMemory,
                              unmapNothing, options);
    TIFFOpenOptionsFree(options);
}

TiffFile::~TiffFile()
{
    if (tiff_)
        TIFFClose(tiff_);
}

void TiffFile::walkDirectories()
{
    // The count is discarded; the call is made so that libtiff reads every chained directory and
    // reports any it cannot read.
    if (tiff_)
        TIFFNumberOfDirectories(tiff_);
}

QSize TiffFile::size() const
{
    uint32_t width = 0, height = 0;
    // A zero size, or one beyond int's range, gives (0, 0), the same as an unreadable directory.
    if (!tiff_ || !TIFFGetField(tiff_, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff_, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0 || width > INT_MAX || height > INT_MAX)
        return {0, 0};
    return QSize(int(width), int(height));
}

QSize tiffHeaderSize(QIODevice* device)
{
    const qint64 start = device->pos();
    // A directory's arrays are a few numbers a strip; the cap keeps a forged count cheap.
    const QSize size = TiffFile(device, nullptr, qint64(64) << 20).size();
    // The TiffFile's read moved the device, so the caller's position is put back.
    device->seek(start);
    return size;
}
