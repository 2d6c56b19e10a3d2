// The orientation a camera writes into a picture: read from a file's first bytes, and applied
// to the pixels.
#include "picture/exif_orientation.h"
#include "qt_print.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

// A TIFF structure whose first directory holds a width, the orientation tag (of `type` and
// `value`) and a resolution unit, in either byte order.
QByteArray tiffStructure(bool bigEndian, quint16 type, quint32 value)
{
    QByteArray t;
    const auto u16 = [&](quint16 v) {
        char b[2];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        t.append(b, 2);
    };
    const auto u32 = [&](quint32 v) {
        char b[4];
        bigEndian ? qToBigEndian(v, b) : qToLittleEndian(v, b);
        t.append(b, 4);
    };
    t += bigEndian ? QByteArray("MM\0*", 4) : QByteArray("II*\0", 4);
    u32(8);
    u16(3);
    u16(0x0100), u16(4), u32(1), u32(640); // width
    u16(0x0112), u16(type), u32(1);        // orientation: a SHORT sits in the first two value bytes
    if (type == 3)
        u16(quint16(value)), u16(0);
    else
        u32(value);
    u16(0x0128), u16(3), u32(1), u16(2), u16(0); // resolution unit
    u32(0);                                      // no next directory
    return t;
}

QByteArray segment(quint8 marker, const QByteArray& body)
{
    QByteArray s("\xFF");
    s += char(marker);
    char length[2];
    qToBigEndian(quint16(body.size() + 2), length);
    s.append(length, 2);
    return s + body;
}

const QByteArray soi("\xFF\xD8", 2);
const QByteArray jfif = segment(0xE0, QByteArray("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14));
const QByteArray xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/" + QByteArray(1, '\0') + "<x:xmpmeta/>");
const QByteArray scan = segment(0xDA, QByteArray("\x01\x01\0\0\x3F\0", 6)) + "\x12\x34";

QByteArray exif(bool bigEndian, quint16 type, quint32 value)
{
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiffStructure(bigEndian, type, value));
}

TEST(ExifOrientation, readFromAJpegsExifOrATiffsFirstDirectory)
{
    for (int o = 1; o <= 8; ++o) {
        for (bool big : {false, true}) {
            EXPECT_EQ(exifOrientation(soi + jfif + exif(big, 3, o) + scan), o) << o << (big ? " MM" : " II");
            EXPECT_EQ(exifOrientation(tiffStructure(big, 3, o) + QByteArray(64, '\0')), o) << "TIFF " << o;
        }
    }
    const QByteArray cut = soi + jfif + exif(true, 3, 6);
    const struct {
        const char* what;
        QByteArray head;
        int orientation;
    } rows[] = {
        {"no Exif", soi + jfif + scan, 1},
        {"Exif straight after SOI", soi + exif(false, 3, 6) + scan, 6},
        {"Exif after an XMP APP1", soi + xmp + exif(true, 3, 8) + scan, 8},
        {"fill bytes before a marker", soi + "\xFF\xFF" + exif(false, 3, 5) + scan, 5},
        {"a LONG from a careless writer", soi + exif(false, 4, 6) + scan, 6},
        {"value 0", soi + exif(false, 3, 0) + scan, 1},
        {"value 9", soi + exif(true, 3, 9) + scan, 1},
        {"a type that is no number", soi + exif(false, 2, 6) + scan, 1},
        {"Exif after the scan", soi + jfif + scan + exif(false, 3, 6), 1},
        {"cut inside the directory", cut.left(cut.size() - 20), 1},
        {"cut inside the segment's length", soi + "\xFF\xE1\x00", 1},
        {"a directory past the head", QByteArray("II*\0\xFF\xFF\0\0", 8) + QByteArray(64, '\0'), 1},
        {"BigTIFF", QByteArray("II+\0\x08\0\0\0", 8) + QByteArray(64, '\0'), 1},
        {"a PNG", QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, '\0'), 1},
        {"nothing", QByteArray(), 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(exifOrientation(r.head), r.orientation) << r.what;
}

// Stored 3 × 2 with a colour in each corner; the corners as they must show, written by hand from
// what each orientation says the stored first row and first column are.
TEST(ExifOrientation, eachOfTheEightTurnsTheCornersUpright)
{
    const QRgb red = qRgb(255, 0, 0), green = qRgb(0, 255, 0), blue = qRgb(0, 0, 255), yellow = qRgb(255, 255, 0);
    QImage stored(3, 2, QImage::Format_RGB32);
    stored.fill(Qt::gray);
    stored.setPixel(0, 0, red);
    stored.setPixel(2, 0, green);
    stored.setPixel(0, 1, blue);
    stored.setPixel(2, 1, yellow);

    const struct {
        int orientation;
        QSize size;
        QRgb topLeft, topRight, bottomLeft, bottomRight;
    } rows[] = {
        {1, {3, 2}, red, green, blue, yellow},
        {2, {3, 2}, green, red, yellow, blue},   // first column on the right
        {3, {3, 2}, yellow, blue, green, red},   // first row at the bottom, first column on the right
        {4, {3, 2}, blue, yellow, red, green},   // first row at the bottom
        {5, {2, 3}, red, blue, green, yellow},   // first row on the left, first column at the top
        {6, {2, 3}, blue, red, yellow, green},   // first row on the right, first column at the top
        {7, {2, 3}, yellow, green, blue, red},   // first row on the right, first column at the bottom
        {8, {2, 3}, green, yellow, red, blue},   // first row on the left, first column at the bottom
        {0, {3, 2}, red, green, blue, yellow},   // no orientation: as stored
        {9, {3, 2}, red, green, blue, yellow},
    };
    for (const auto& r : rows) {
        const QImage up = uprightPicture(stored, r.orientation);
        ASSERT_EQ(up.size(), r.size) << r.orientation;
        EXPECT_EQ(uprightSize(stored.size(), r.orientation), r.size) << r.orientation;
        const int right = up.width() - 1, bottom = up.height() - 1;
        EXPECT_EQ(QColor(up.pixel(0, 0)), QColor(r.topLeft)) << r.orientation;
        EXPECT_EQ(QColor(up.pixel(right, 0)), QColor(r.topRight)) << r.orientation;
        EXPECT_EQ(QColor(up.pixel(0, bottom)), QColor(r.bottomLeft)) << r.orientation;
        EXPECT_EQ(QColor(up.pixel(right, bottom)), QColor(r.bottomRight)) << r.orientation;
    }
}

// A real JPEG carrying each orientation: read and turned here, it must equal what Qt's own reader
// makes of it when told to apply the orientation.
TEST(ExifOrientation, aJpegTurnedHereMatchesQtsReader)
{
    QImage quarters(48, 32, QImage::Format_RGB32);
    {
        QPainter p(&quarters);
        p.fillRect(0, 0, 24, 16, Qt::red);
        p.fillRect(24, 0, 24, 16, Qt::green);
        p.fillRect(0, 16, 24, 16, Qt::blue);
        p.fillRect(24, 16, 24, 16, Qt::yellow);
    }
    QByteArray plain;
    {
        QBuffer out(&plain);
        out.open(QIODevice::WriteOnly);
        ASSERT_TRUE(QImageWriter(&out, "jpeg").write(quarters));
    }
    for (int o = 1; o <= 8; ++o) {
        for (bool big : {false, true}) {
            const QByteArray jpeg = plain.left(2) + exif(big, 3, o) + plain.mid(2);
            const auto read = [&](bool autoTransform) {
                QBuffer in;
                in.setData(jpeg);
                in.open(QIODevice::ReadOnly);
                QImageReader reader(&in, "jpeg");
                reader.setAutoTransform(autoTransform);
                return reader.read().convertToFormat(QImage::Format_RGB32);
            };
            const QImage byQt = read(true);
            ASSERT_FALSE(byQt.isNull());
            EXPECT_EQ(uprightPicture(read(false), exifOrientation(jpeg.left(orientationHeadSize))), byQt)
                << o << (big ? " MM" : " II");
        }
    }
}

} // namespace
