#include "crop/resize_picture.h"

#include <QImageReader>
#include <memory>

#include "base/files.h"

QImage decodeStretched(const QString& path, QSize target)
{
    if (target.width() <= 0 || target.height() <= 0)
        return {};
    files::ReadFile file;
    if (!file.open(path))
        return {};
    const std::unique_ptr<QIODevice> device = file.device();
    if (!device)
        return {};
    QImageReader reader(device.get());
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    // A header claiming more than the decoder may allocate is no picture, whatever it is
    // scaled to: a progressive JPEG needs its whole size in memory even when scaled.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()
        || qint64(full.width()) * full.height() * 4 > (qint64(QImageReader::allocationLimit()) << 20))
        return {};
    // The JPEG reader scales while it decodes, so a large photo never lands in memory whole;
    // other readers decode and then scale. Either way the result is smoothly resampled.
    reader.setScaledSize(target);
    reader.setQuality(100);
    QImage picture;
    if (!reader.read(&picture) || picture.isNull())
        return {};
    if (picture.size() != target)
        picture = picture.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return picture;
}
