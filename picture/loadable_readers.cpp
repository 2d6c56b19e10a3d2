/*
 * Qt's readers behind the program's own interface: claiming and measuring use a QImageReader on
 * the device at its position, and decoding goes to decodeWithinBudget with no target size, keeping
 * only the outcome.
 */
#include "picture/loadable_readers.h"

#include "picture/budgeted_decode.h"

#include <QImageReader>

bool toolkitClaims(QIODevice* device)
{
    QImageReader reader(device);
    reader.setDecideFormatFromContent(true);
    return reader.canRead();
}

QSize toolkitMeasure(QIODevice* device, bool dib)
{
    QImageReader reader(device, dib ? QByteArray("dib") : QByteArray());
    // With `dib` the format is fixed rather than taken from the content.
    reader.setDecideFormatFromContent(!dib);
    return reader.size();
}

DecodeOutcome toolkitDecode(const PictureBytes& bytes, PictureFormat format, std::stop_token stop)
{
    return decodeWithinBudget(bytes, format, QSize(), std::move(stop)).outcome;
}

int toolkitAllocationLimitMb()
{
    return QImageReader::allocationLimit();
}

void setToolkitAllocationLimitMb(int megabytes)
{
    QImageReader::setAllocationLimit(megabytes);
}
