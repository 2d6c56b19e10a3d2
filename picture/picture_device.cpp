#include "picture/picture_device.h"

PictureDevice::PictureDevice(const PictureBytes& bytes, std::stop_token stop)
    : bytes_(bytes), stop_(stop)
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
    if (stop_.stop_requested())
        return -1;
    return bytes_.readAt(pos(), data, maxSize);
}
