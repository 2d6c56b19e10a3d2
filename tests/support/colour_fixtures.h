#pragma once
// Pictures stored in the small formats that a decode at a smaller size used to dither (a
// 1-bit palette PNG came out black with white dots): each is one colour on its left half and
// another on its right, so a picture shrunk in colour shows both and a dithered one neither.
#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>
#include <vector>

#include "picture_fixtures.h"

struct ColourFixture {
    const char* name; // the file name, after its storage
    QByteArray bytes;
    QColor left;
    QColor right;
};

namespace colourfixtures {

inline void appendBe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

inline void appendChunk(QByteArray& png, const char* type, const QByteArray& data)
{
    static const auto table = [] {
        std::vector<quint32> t(256);
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    const QByteArray body = QByteArray(type, 4) + data;
    quint32 crc = 0xFFFFFFFFu;
    for (char ch : body)
        crc = table[(crc ^ quint8(ch)) & 0xFF] ^ (crc >> 8);
    appendBe32(png, quint32(data.size()));
    png += body;
    appendBe32(png, crc ^ 0xFFFFFFFFu);
}

// A PNG of `depth` bits a pixel: with a palette (colour type 3) or grey (colour type 0).
// Each pixel is `leftIndex` on the left half and `rightIndex` on the right.
inline QByteArray png(int width, int height, int depth, const std::vector<QRgb>& palette, int leftIndex, int rightIndex)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    QByteArray header;
    appendBe32(header, quint32(width));
    appendBe32(header, quint32(height));
    header += char(depth);
    header += char(palette.empty() ? 0 : 3);
    header += QByteArray(3, '\0');
    appendChunk(png, "IHDR", header);
    if (!palette.empty()) {
        QByteArray entries;
        for (QRgb c : palette)
            entries.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        appendChunk(png, "PLTE", entries);
    }
    const int rowBytes = (width * depth + 7) / 8;
    QByteArray rows;
    for (int y = 0; y < height; ++y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x) {
            const int value = x < width / 2 ? leftIndex : rightIndex;
            const int bit = x * depth;
            row[bit / 8] = char(quint8(row[bit / 8]) | (value << (8 - depth - bit % 8)));
        }
        rows += '\0' + row; // filter: none
    }
    appendChunk(png, "IDAT", qCompress(rows).mid(4)); // the zlib stream without Qt's length
    appendChunk(png, "IEND", {});
    return png;
}

// A 1-bit BMP with a two-colour palette: index 0 on the left half, 1 on the right.
inline QByteArray bmp1(int width, int height, QRgb colour0, QRgb colour1)
{
    const int stride = ((width + 31) / 32) * 4;
    const int pixelOffset = 14 + 40 + 8;
    QByteArray b(pixelOffset + stride * height, '\0');
    auto le32 = [&b](int at, quint32 v) { qToLittleEndian(v, b.data() + at); };
    auto le16 = [&b](int at, quint16 v) { qToLittleEndian(v, b.data() + at); };
    b[0] = 'B';
    b[1] = 'M';
    le32(2, quint32(b.size()));
    le32(10, pixelOffset);
    le32(14, 40);
    le32(18, quint32(width));
    le32(22, quint32(height));
    le16(26, 1);
    le16(28, 1);
    le32(46, 2);
    for (int i = 0; i < 2; ++i) {
        const QRgb c = i == 0 ? colour0 : colour1;
        b[54 + 4 * i] = char(qBlue(c));
        b[55 + 4 * i] = char(qGreen(c));
        b[56 + 4 * i] = char(qRed(c));
    }
    for (int y = 0; y < height; ++y)
        for (int x = width / 2; x < width; ++x)
            b[pixelOffset + y * stride + x / 8] = char(quint8(b[pixelOffset + y * stride + x / 8]) | (0x80 >> (x % 8)));
    return b;
}

inline QByteArray withQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

} // namespace colourfixtures

// One row per storage kind, `width` × `height` pixels.
inline std::vector<ColourFixture> colourFixtures(int width = 640, int height = 480)
{
    using namespace colourfixtures;
    const QRgb blue = qRgb(0, 0, 255);
    const QRgb orange = qRgb(255, 128, 0);
    std::vector<QRgb> four{blue, orange, qRgb(0, 160, 0), qRgb(255, 255, 255)};
    std::vector<QRgb> sixteen(16, qRgb(0, 0, 0));
    sixteen[3] = blue;
    sixteen[12] = orange;

    // A bilevel TIFF: black on the left, white on the right.
    QImage mono(width, height, QImage::Format_Mono);
    mono.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            mono.setPixel(x, y, x < width / 2 ? 0 : 1);

    // The GIF fixtures' palette maps grey g to (g, g, 255 - g): 0 is blue, 255 yellow.
    QImage grey(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            grey.scanLine(y)[x] = x < width / 2 ? 0 : 255;

    return {
        {"palette-1bit.png", png(width, height, 1, {blue, orange}, 0, 1), QColor(blue), QColor(orange)},
        {"palette-2bit.png", png(width, height, 2, four, 0, 1), QColor(blue), QColor(orange)},
        {"palette-4bit.png", png(width, height, 4, sixteen, 3, 12), QColor(blue), QColor(orange)},
        {"grey-4bit.png", png(width, height, 4, {}, 4, 11), QColor(68, 68, 68), QColor(187, 187, 187)},
        {"grey-8bit.png", png(width, height, 8, {}, 60, 200), QColor(60, 60, 60), QColor(200, 200, 200)},
        {"palette-1bit.bmp", bmp1(width, height, blue, orange), QColor(blue), QColor(orange)},
        {"bilevel-1bit.tif", withQt(mono, "TIFF"), QColor(Qt::black), QColor(Qt::white)},
        {"palette.gif", encodeGif(grey, 1), QColor(blue), QColor(255, 255, 0)},
    };
}

// Each channel of `seen` within `tolerance` of `expected`.
inline bool colourNear(QColor seen, QColor expected, int tolerance = 8)
{
    return std::abs(seen.red() - expected.red()) <= tolerance && std::abs(seen.green() - expected.green()) <= tolerance
        && std::abs(seen.blue() - expected.blue()) <= tolerance;
}
