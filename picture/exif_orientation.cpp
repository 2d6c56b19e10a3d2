#include "picture/exif_orientation.h"

#include <QTransform>

namespace {

constexpr quint16 orientationTag = 0x0112;

// Fields of a TIFF structure (a TIFF file, or the one inside a JPEG's Exif segment) in the byte
// order its header names. Reads past the end give nothing.
class TiffFields {
public:
    TiffFields(QByteArrayView bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= bytes_.size(); }
    quint16 u16(qint64 at) const
    {
        const quint16 a = quint8(bytes_[at]), b = quint8(bytes_[at + 1]);
        return bigEndian_ ? quint16(a << 8 | b) : quint16(b << 8 | a);
    }
    quint32 u32(qint64 at) const
    {
        const quint32 hi = u16(at), lo = u16(at + 2);
        return bigEndian_ ? hi << 16 | lo : lo << 16 | hi;
    }

private:
    QByteArrayView bytes_;
    bool bigEndian_;
};

// The orientation in the first directory of the TIFF structure `tiff`; 1 when there is none.
int tiffOrientation(QByteArrayView tiff)
{
    if (tiff.size() < 8)
        return 1;
    bool bigEndian;
    if (tiff.startsWith(QByteArrayView("II*\0", 4)))
        bigEndian = false;
    else if (tiff.startsWith(QByteArrayView("MM\0*", 4)))
        bigEndian = true;
    else
        return 1; // not TIFF, or BigTIFF (whose offsets are 64-bit)
    const TiffFields f(tiff, bigEndian);
    const qint64 directory = f.u32(4);
    if (!f.has(directory, 2))
        return 1;
    const int entries = f.u16(directory);
    for (int i = 0; i < entries; ++i) {
        const qint64 entry = directory + 2 + qint64(i) * 12;
        if (!f.has(entry, 12))
            return 1;
        if (f.u16(entry) != orientationTag)
            continue;
        const quint16 type = f.u16(entry + 2);
        // A SHORT, as the standard has it; a LONG from a careless writer reads as well. Either
        // fits in the entry's four value bytes, left-aligned.
        const qint64 value = type == 3 ? f.u16(entry + 8) : type == 4 ? f.u32(entry + 8) : 0;
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

// A JPEG's segments up to its first scan, looking for APP1 "Exif\0\0".
int jpegOrientation(QByteArrayView jpeg)
{
    qint64 at = 2; // after SOI
    while (at + 4 <= jpeg.size()) {
        if (quint8(jpeg[at]) != 0xFF)
            return 1;
        const quint8 marker = quint8(jpeg[at + 1]);
        if (marker == 0xFF) { // fill byte before a marker
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the scan, or the end: no Exif before it
            return 1;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a length
            at += 2;
            continue;
        }
        const qint64 length = quint8(jpeg[at + 2]) << 8 | quint8(jpeg[at + 3]);
        if (length < 2)
            return 1;
        const QByteArrayView body = jpeg.sliced(at + 4, std::min<qint64>(length - 2, jpeg.size() - at - 4));
        if (marker == 0xE1 && body.startsWith(QByteArrayView("Exif\0\0", 6)))
            return tiffOrientation(body.sliced(6));
        at += 2 + length;
    }
    return 1;
}

} // namespace

int exifOrientation(QByteArrayView head)
{
    if (head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8)
        return jpegOrientation(head);
    return tiffOrientation(head);
}

QImage uprightPicture(const QImage& picture, int orientation)
{
    // Quarter turns are exact pixel moves in QImage::transformed; no sampling takes place.
    const auto turned = [&](const QImage& image, int degrees) { return image.transformed(QTransform().rotate(degrees)); };
    switch (orientation) {
    case 2: // mirrored left to right
        return picture.mirrored(true, false);
    case 3: // upside down
        return picture.mirrored(true, true);
    case 4: // mirrored top to bottom
        return picture.mirrored(false, true);
    case 5: // rows stored as columns, top row on the left: mirrored about the main diagonal
        return turned(picture, 90).mirrored(true, false);
    case 6: // turned a quarter anticlockwise: a quarter clockwise sets it upright
        return turned(picture, 90);
    case 7: // mirrored about the other diagonal
        return turned(picture, 90).mirrored(false, true);
    case 8: // turned a quarter clockwise
        return turned(picture, 270);
    default:
        return picture;
    }
}

QSize uprightSize(QSize stored, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? stored.transposed() : stored;
}
