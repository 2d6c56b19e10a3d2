/*
 * Builds the test photos: sample pictures loaded from a folder, a portrait painted over a
 * background scaled to fill the frame, a seeded landscape, and JPEG bytes whose pixels are turned
 * and carry an EXIF orientation. jpegStoredWithOrientation turns the picture, encodes it with Qt's
 * JPEG writer, then splices in the APP1 segment from exifOrientationSegment right after the
 * start-of-image marker.
 */
#include "face_photos.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTransform>

#include <cmath>

QImage samplePicture(const QString& folder, const char* name)
{
    return QImage(folder + QLatin1Char('/') + QString::fromLatin1(name)).convertToFormat(QImage::Format_RGB32);
}

QImage composedPhoto(QSize size, const QImage& background, const QImage& portrait, const QRect& where)
{
    // Ignoring the aspect ratio makes the background fill `size` exactly, so `where` is measured
    // in the photo's own pixels.
    QImage photo = background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where, portrait);
    return photo;
}

QImage sceneBackground(QSize size, unsigned seed)
{
    QImage scene(size, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    const int w = size.width();
    const int h = size.height();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(scene.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Hills below a skyline that rises and falls across the picture.
            const int sky = h / 2 + int(h / 8 * std::sin(x * 6.28 / w * 2 + seed));
            // The generator is seeded, so the same seed always gives the same noise (0 to 23).
            const int noise = int(random.bounded(24));
            line[x] = y < sky ? qRgb(110 + noise, 150 + noise, 210 + y * 40 / h)
                              : qRgb(60 + noise + x * 40 / w, 110 + noise, 50 + noise);
        }
    }
    return scene;
}

QByteArray exifOrientationSegment(int orientation)
{
    // Big-endian TIFF header whose first directory starts at offset 8.
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                         // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8);       // orientation, SHORT, one value
    tiff += char(0);
    // The SHORT value sits high byte first in the four-byte value field, so only orientations
    // below 256 fit.
    tiff += char(orientation);
    tiff += QByteArray("\0\0", 2);                           // the value's padding
    tiff += QByteArray("\0\0\0\0", 4);                       // no next directory
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker: 6 + 26 + 2 = 34.
    const int length = int(body.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + body;
}

QByteArray jpegStoredWithOrientation(const QImage& upright, int orientation, int quality)
{
    // What the orientation turns back: 6 is turned a quarter clockwise to show, so it is
    // stored a quarter anticlockwise.
    int storedTurn = 0;
    switch (orientation) {
    case 3:
        storedTurn = 180;
        break;
    case 6:
        storedTurn = 270;
        break;
    case 8:
        storedTurn = 90;
        break;
    default:
        break;
    }
    const QImage stored = storedTurn ? upright.transformed(QTransform().rotate(storedTurn)) : upright;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.write(stored);
    // Any other value, even one the switch does not list, still gets the tag.
    if (orientation == 1)
        return bytes;
    // Bytes 0 and 1 are the start-of-image marker, so the orientation segment comes before every
    // segment Qt wrote.
    return bytes.left(2) + exifOrientationSegment(orientation) + bytes.mid(2);
}
