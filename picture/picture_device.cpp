#include "picture/picture_device.h"

PictureDevice::PictureDevice(const PictureBytes& bytes, CancelHook cancelled)
    : bytes_(bytes), cancelled_(cancelled)
{
    // Bytes in memory need no second buffer; a file is read in pieces, which Qt's buffer
    // turns into few large reads.
    open(bytes_.whole ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
}

PictureDevice::~PictureDevice()
{
    close();
}

qint64 PictureDevice::readData(char* data, qint64 maxSize)
{
    if (cancelled_ && cancelled_())
        return -1;
    return bytes_.readAt(pos(), data, maxSize);
}
