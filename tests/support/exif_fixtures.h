#pragma once
// Photos as phones and cameras store them: the pixels lying as the sensor read them, with an
// Exif block that says how to turn them upright (orientation 1 to 8) and may carry a thumbnail.
// The upright picture is four coloured quarters, so a picture shown turned or mirrored shows
// them out of place.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QtEndian>

namespace exiffixtures {

// Red, green, blue and yellow quarters, clockwise from the top left: read as "RGYB".
inline QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    return image;
}

// The pixels as a camera stores `upright` with `orientation`: stored pixel (x, y) is shown at
// the upright place each orientation names (first row and first column, by the standard).
inline QImage storedFor(const QImage& upright, int orientation)
{
    const bool swaps = orientation >= 5 && orientation <= 8;
    const QSize size = swaps ? upright.size().transposed() : upright.size();
    const int w = size.width(), h = size.height();
    QImage stored(size, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            QPoint shown(x, y);
            switch (orientation) {
            case 2: shown = {w - 1 - x, y}; break;
            case 3: shown = {w - 1 - x, h - 1 - y}; break;
            case 4: shown = {x, h - 1 - y}; break;
            case 5: shown = {y, x}; break;
            case 6: shown = {h - 1 - y, x}; break;
            case 7: shown = {h - 1 - y, w - 1 - x}; break;
            case 8: shown = {y, w - 1 - x}; break;
            default: break;
            }
            stored.setPixel(x, y, upright.pixel(shown));
        }
    return stored;
}

inline QByteArray jpegBytes(const QImage& image, int quality = 95)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return bytes;
}

// `jpeg` with an APP1 Exif segment after its SOI: a little-endian TIFF structure whose first
// directory holds the orientation and, with a `thumbnail`, a second directory pointing at it.
inline QByteArray withExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnail = {})
{
    QByteArray t("II*\0", 4);
    const auto u16 = [&t](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        t.append(b, 2);
    };
    const auto u32 = [&t](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        t.append(b, 4);
    };
    const quint32 first = 8, second = first + 2 + 12 + 4, data = second + 2 + 2 * 12 + 4;
    u32(first);
    u16(1);
    u16(0x0112), u16(3), u32(1), u16(quint16(orientation)), u16(0);
    u32(thumbnail.isEmpty() ? 0 : second);
    if (!thumbnail.isEmpty()) {
        u16(2);
        u16(0x0201), u16(4), u32(1), u32(data);                    // where the thumbnail is
        u16(0x0202), u16(4), u32(1), u32(quint32(thumbnail.size())); // and its length
        u32(0);
        t += thumbnail;
    }
    const QByteArray body = QByteArray("Exif\0\0", 6) + t;
    QByteArray segment("\xFF\xE1", 2);
    char length[2];
    qToBigEndian(quint16(body.size() + 2), length);
    segment.append(length, 2);
    return jpeg.left(2) + segment + body + jpeg.mid(2);
}

// The quarters' photo of `upright` size stored with `orientation`, as a JPEG.
inline QByteArray orientedJpeg(QSize upright, int orientation)
{
    return withExif(jpegBytes(storedFor(quarters(upright), orientation)), orientation);
}

// One letter per colour: R, G, B, Y, or ? for none of them.
inline char colourLetter(QRgb c)
{
    const bool r = qRed(c) > 160, g = qGreen(c) > 160, b = qBlue(c) > 160;
    const bool lowR = qRed(c) < 96, lowG = qGreen(c) < 96, lowB = qBlue(c) < 96;
    if (r && lowG && lowB)
        return 'R';
    if (g && lowR && lowB)
        return 'G';
    if (b && lowR && lowG)
        return 'B';
    if (r && g && lowB)
        return 'Y';
    return '?';
}

// The colours at the middles of the four quarters of `area` in `image`, clockwise from the top
// left: "RGYB" for the upright quarters.
inline QString quarterColours(const QImage& image, QRect area)
{
    const int x0 = area.left() + area.width() / 4, x1 = area.left() + area.width() * 3 / 4;
    const int y0 = area.top() + area.height() / 4, y1 = area.top() + area.height() * 3 / 4;
    QString letters;
    for (QPoint p : {QPoint(x0, y0), QPoint(x1, y0), QPoint(x1, y1), QPoint(x0, y1)})
        letters += QLatin1Char(image.rect().contains(p) ? colourLetter(image.pixel(p)) : '-');
    return letters;
}

} // namespace exiffixtures
