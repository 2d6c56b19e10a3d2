/*
 * Clears the buffer between files: resizing to zero keeps its capacity, while a fresh array
 * releases it.
 */
#include "picture/read_buffer.h"

void ReadBuffer::recycle()
{
    if (bytes_.capacity() > keepCap)
        bytes_ = QByteArray();
    else
        bytes_.resize(0);
}
