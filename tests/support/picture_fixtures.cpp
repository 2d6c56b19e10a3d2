#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace {

constexpr int W = 64;
constexpr int H = 48;

quint32 crc32(const char* data, qsizetype n)
{
    quint32 crc = 0xFFFFFFFFu;
    for (qsizetype i = 0; i < n; ++i) {
        crc ^= quint8(data[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBigEndian16(QByteArray& bytes, qsizetype at, int value)
{
    bytes[at] = char(value >> 8);
    bytes[at + 1] = char(value & 0xFF);
}

void putBigEndian32(QByteArray& bytes, qsizetype at, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

qsizetype findMarker(const QByteArray& jpeg, unsigned char marker)
{
    return jpeg.indexOf(QByteArray("\xFF") + char(marker));
}

// A JPEG whose frame header claims another size; the data stays that of the small picture.
QByteArray forgeJpegSize(QByteArray jpeg, int width, int height)
{
    qsizetype sof = findMarker(jpeg, 0xC0);
    if (sof < 0)
        sof = findMarker(jpeg, 0xC2); // progressive
    putBigEndian16(jpeg, sof + 5, height);
    putBigEndian16(jpeg, sof + 7, width);
    return jpeg;
}

QByteArray forgePngSize(QByteArray png, int width, int height)
{
    const qsizetype ihdr = png.indexOf("IHDR");
    putBigEndian32(png, ihdr + 4, quint32(width));
    putBigEndian32(png, ihdr + 8, quint32(height));
    putBigEndian32(png, ihdr + 17, crc32(png.constData() + ihdr, 17));
    return png;
}

QByteArray breakPngCrc(QByteArray png)
{
    const qsizetype idat = png.indexOf("IDAT");
    const quint32 length = (quint8(png[idat - 4]) << 24) | (quint8(png[idat - 3]) << 16)
        | (quint8(png[idat - 2]) << 8) | quint8(png[idat - 1]);
    png[idat + 4 + length] = char(png[idat + 4 + length] ^ 0x55);
    return png;
}

// Overwrites the middle of the entropy-coded data with noise (fixed seed, so the test sees
// the same bytes every time).
QByteArray garbleJpegScan(QByteArray jpeg)
{
    const qsizetype sos = findMarker(jpeg, 0xDA);
    const qsizetype dataStart = sos + 2 + ((quint8(jpeg[sos + 2]) << 8) | quint8(jpeg[sos + 3]));
    const qsizetype dataEnd = jpeg.size() - 2;
    quint32 state = 12345;
    for (qsizetype i = dataStart + (dataEnd - dataStart) * 2 / 5; i < dataStart + (dataEnd - dataStart) * 3 / 5; ++i) {
        state = state * 1103515245u + 12345u;
        jpeg[i] = char(state >> 24);
    }
    return jpeg;
}

// Bytes put just before the quantisation tables: libjpeg skips them on its way to the marker
// and, unless they are FF fill, warns of "extraneous bytes before marker".
QByteArray beforeTables(QByteArray jpeg, const QByteArray& bytes)
{
    return jpeg.insert(findMarker(jpeg, 0xDB), bytes);
}

// A JPEG with a 4 KB block of camera data after its start marker, as photos carry one, and then
// everything from the start marker to the quantisation tables zeroed.
QByteArray zeroedBeforeTables(QByteArray jpeg)
{
    QByteArray block("\xFF\xE1", 2);
    block.append(char(4096 >> 8)).append(char(4096 & 0xFF)).append(QByteArray(4094, 'x'));
    jpeg.insert(2, block);
    const qsizetype tables = findMarker(jpeg, 0xDB);
    jpeg.replace(2, tables - 2, QByteArray(tables - 2, '\0'));
    return jpeg;
}

QByteArray cut(const QByteArray& bytes, qsizetype keep)
{
    return bytes.left(keep);
}

// Bytes put just before the JPEG's end marker, after the last scan's data.
QByteArray beforeEndMarker(QByteArray jpeg, const QByteArray& bytes)
{
    return jpeg.insert(jpeg.size() - 2, bytes);
}

// A progressive JPEG that ends where its last scan would begin: the last refinement is lost.
QByteArray cutBeforeLastScan(const QByteArray& jpeg)
{
    return jpeg.left(jpeg.lastIndexOf(QByteArray("\xFF\xDA")));
}

// A progressive JPEG that ends halfway through its last scan's data.
QByteArray cutInsideLastScan(const QByteArray& jpeg)
{
    const qsizetype last = jpeg.lastIndexOf(QByteArray("\xFF\xDA"));
    return jpeg.left(last + (jpeg.size() - last) / 2);
}

void putLittleEndian(QByteArray& bytes, qsizetype at, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + i] = char(value >> (8 * i));
}

quint32 littleEndian(const QByteArray& bytes, qsizetype at, int width)
{
    quint32 value = 0;
    for (int i = 0; i < width; ++i)
        value |= quint32(quint8(bytes[at + i])) << (8 * i);
    return value;
}

// The same picture with its rows stored top-down, as the negative height says.
QByteArray bmpTopDown(QByteArray bmp)
{
    const qsizetype pixels = littleEndian(bmp, 10, 4);
    const int width = int(littleEndian(bmp, 18, 4));
    const int height = int(littleEndian(bmp, 22, 4));
    const int stride = (width * int(littleEndian(bmp, 28, 2)) + 31) / 32 * 4;
    QByteArray flipped = bmp;
    for (int y = 0; y < height; ++y)
        flipped.replace(pixels + qsizetype(y) * stride, stride, bmp.mid(pixels + qsizetype(height - 1 - y) * stride, stride));
    putLittleEndian(flipped, 22, quint32(-height), 4);
    return flipped;
}

// A bare 54-byte BMP header claiming a picture of 2^31 - 1 by 2^31 - 1 pixels.
QByteArray bmpHeaderClaimingTwoGigapixelsSquared()
{
    QByteArray bmp(54, '\0');
    bmp[0] = 'B';
    bmp[1] = 'M';
    putLittleEndian(bmp, 2, 54, 4);
    putLittleEndian(bmp, 10, 54, 4);
    putLittleEndian(bmp, 14, 40, 4);
    putLittleEndian(bmp, 18, 0x7FFFFFFF, 4);
    putLittleEndian(bmp, 22, 0x7FFFFFFF, 4);
    putLittleEndian(bmp, 26, 1, 2);
    putLittleEndian(bmp, 28, 32, 2);
    return bmp;
}

// An uncompressed little-endian TIFF: one strip, or one 16 x 16 tile (then width and
// height are 16). The samples are a ramp; only the layout matters.
QByteArray tiffOf(int width, int height, int bitsPerSample, int samples, int photometric, bool tiled)
{
    struct Field {
        quint16 tag, type;
        quint32 count, value;
    };
    const quint32 dataBytes = quint32((width * bitsPerSample * samples + 7) / 8 * height);
    const int fields = tiled ? 11 : 10;
    const quint32 bitsAt = 8 + 2 + 12 * fields + 4;
    const quint32 dataAt = bitsAt + 2 * samples;
    const quint32 bits = samples == 1 ? quint32(bitsPerSample) : samples == 2 ? quint32(bitsPerSample * 0x10001) : bitsAt;
    std::vector<Field> table = {{256, 4, 1, quint32(width)}, {257, 4, 1, quint32(height)},
        {258, 3, quint32(samples), bits}, {259, 3, 1, 1}, {262, 3, 1, quint32(photometric)},
        {277, 3, 1, quint32(samples)}, {284, 3, 1, 1}};
    if (tiled) {
        table.insert(table.end(), {{322, 3, 1, 16}, {323, 3, 1, 16}, {324, 4, 1, dataAt}, {325, 4, 1, dataBytes}});
    } else {
        table.insert(table.begin() + 5, {273, 4, 1, dataAt});
        table.insert(table.begin() + 7, {{278, 4, 1, quint32(height)}, {279, 4, 1, dataBytes}});
    }
    QByteArray tiff("II*\0\x08\0\0\0", 8);
    QByteArray entry(12, '\0');
    tiff.append(char(fields)).append('\0');
    for (const Field& f : table) {
        putLittleEndian(entry, 0, f.tag, 2);
        putLittleEndian(entry, 2, f.type, 2);
        putLittleEndian(entry, 4, f.count, 4);
        putLittleEndian(entry, 8, f.value, 4);
        tiff.append(entry);
    }
    tiff.append(4, '\0');
    for (int i = 0; i < samples; ++i)
        tiff.append(char(bitsPerSample)).append('\0');
    for (quint32 i = 0; i < dataBytes; ++i)
        tiff.append(char(i * 7));
    return tiff;
}

// libtiff writing into a byte array.
struct TiffSink {
    QByteArray bytes;
    qint64 at = 0;
};

tmsize_t tiffNoRead(thandle_t, void*, tmsize_t)
{
    return 0;
}

tmsize_t tiffWrite(thandle_t handle, void* data, tmsize_t size)
{
    auto* sink = static_cast<TiffSink*>(handle);
    if (sink->at + size > sink->bytes.size())
        sink->bytes.resize(sink->at + size);
    std::memcpy(sink->bytes.data() + sink->at, data, size_t(size));
    sink->at += size;
    return size;
}

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence)
{
    auto* sink = static_cast<TiffSink*>(handle);
    const qint64 base = whence == SEEK_CUR ? sink->at : whence == SEEK_END ? sink->bytes.size() : 0;
    sink->at = base + qint64(offset);
    return toff_t(sink->at);
}

int tiffClose(thandle_t)
{
    return 0;
}

toff_t tiffSize(thandle_t handle)
{
    return toff_t(static_cast<TiffSink*>(handle)->bytes.size());
}

// One sample of a ramp across the picture, `bits` wide; the channels run apart.
quint32 rampSample(int x, int y, int channel, int width, int height, int bits)
{
    const double level = (double(x) / width + double(y) / height + channel * 0.3) / 2.6;
    const quint64 top = bits >= 32 ? 0xFFFFFFFFull : (quint64(1) << bits) - 1;
    return quint32(std::min<quint64>(top, quint64(level * double(top))));
}

// Stripes and squares in one bit: a fax coder has runs to code on every line.
quint32 faxSample(int x, int y)
{
    return ((x / 3 + y / 5) % 2) ^ ((x * y / 7) % 2);
}

void putSample(uchar* row, qint64 index, int bits, quint32 value)
{
    if (bits % 8 == 0) {
        for (int b = 0; b < bits / 8; ++b) // the writer's own byte order: little-endian here
            row[index * (bits / 8) + b] = uchar(value >> (8 * b));
        return;
    }
    for (int b = 0; b < bits; ++b) { // packed, most significant bit first
        const qint64 bit = index * bits + b;
        if (value >> (bits - 1 - b) & 1)
            row[bit / 8] |= uchar(0x80 >> (bit % 8));
    }
}

} // namespace

QByteArray encodeTiff(int width, int height, const TiffLayout& layout)
{
    TiffSink sink;
    TIFF* tiff = TIFFClientOpen("fixture", "w", &sink, tiffNoRead, tiffWrite, tiffSeek, tiffClose, tiffSize, nullptr,
                                nullptr);
    const int samples = layout.samples;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    if (layout.photometric == PHOTOMETRIC_RGB && samples == 4) {
        const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (layout.photometric == PHOTOMETRIC_SEPARATED)
        TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    const int planes = layout.separate ? samples : 1;
    const int perPixel = layout.separate ? 1 : samples;
    const int bits = layout.bits;
    const bool fax = layout.compression == COMPRESSION_CCITTFAX3 || layout.compression == COMPRESSION_CCITTFAX4;
    auto sample = [&](int x, int y, int channel) {
        return fax ? faxSample(x, y) : rampSample(x, y, channel, width, height, bits);
    };
    if (layout.tiled) {
        const int side = 16;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        QByteArray tile(TIFFTileSize(tiff), '\0');
        for (int plane = 0; plane < planes; ++plane) {
            for (int ty = 0; ty < height; ty += side) {
                for (int tx = 0; tx < width; tx += side) {
                    tile.fill('\0');
                    const qint64 rowBytes = (qint64(side) * perPixel * bits + 7) / 8;
                    for (int y = 0; y < side; ++y) {
                        auto* row = reinterpret_cast<uchar*>(tile.data()) + y * rowBytes;
                        for (int x = 0; x < side; ++x)
                            for (int c = 0; c < perPixel; ++c)
                                putSample(row, qint64(x) * perPixel + c, bits,
                                          tx + x < width && ty + y < height ? sample(tx + x, ty + y, plane + c) : 0);
                    }
                    TIFFWriteEncodedTile(tiff, TIFFComputeTile(tiff, uint32_t(tx), uint32_t(ty), 0, uint16_t(plane)),
                                         tile.data(), tile.size());
                }
            }
        }
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, fax ? height : 8);
        QByteArray row(TIFFScanlineSize(tiff), '\0');
        for (int plane = 0; plane < planes; ++plane) {
            for (int y = 0; y < height; ++y) {
                row.fill('\0');
                for (int x = 0; x < width; ++x)
                    for (int c = 0; c < perPixel; ++c)
                        putSample(reinterpret_cast<uchar*>(row.data()), qint64(x) * perPixel + c, bits, sample(x, y, plane + c));
                TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(plane));
            }
        }
    }
    TIFFClose(tiff);
    return sink.bytes;
}

namespace {

// Noise over the middle of a fax-coded strip (fixed seed): code words that no table holds.
QByteArray garbleFaxStrip(QByteArray tiff)
{
    // The writer puts the strip right after the 8-byte header.
    quint32 state = 2468;
    for (qsizetype i = 8 + 20; i < 8 + 36; ++i) {
        state = state * 1103515245u + 12345u;
        tiff[i] = char(state >> 24);
    }
    return tiff;
}

// A cursor whose bitmap has 16 bits a pixel, which Qt's icon reader does not read (its rows
// are those of the 32-bit bitmap, more than 16 bits a pixel need).
QByteArray sixteenBitCursor(QByteArray ico)
{
    putLittleEndian(ico, 2, 2, 2);
    putLittleEndian(ico, qsizetype(littleEndian(ico, 18, 4)) + 14, 16, 2);
    return ico;
}

// The same icon as a cursor: type 2, with a hot spot where an icon keeps planes and bit count.
QByteArray cursorOf(QByteArray ico)
{
    putLittleEndian(ico, 2, 2, 2);
    putLittleEndian(ico, 6 + 4, 5, 2);
    putLittleEndian(ico, 6 + 6, 7, 2);
    return ico;
}

// An icon whose one entry holds a PNG picture; its directory claims `bitCount` bits a pixel.
QByteArray iconHoldingPng(const QByteArray& png, int width, int height, int bitCount)
{
    QByteArray ico(6 + 16, '\0');
    putLittleEndian(ico, 2, 1, 2);
    putLittleEndian(ico, 4, 1, 2);
    ico[6] = char(width & 0xFF);
    ico[7] = char(height & 0xFF);
    putLittleEndian(ico, 6 + 4, 1, 2);
    putLittleEndian(ico, 6 + 6, quint32(bitCount), 2);
    putLittleEndian(ico, 6 + 8, quint32(png.size()), 4);
    putLittleEndian(ico, 6 + 12, quint32(ico.size()), 4);
    return ico + png;
}

// An icon whose directory gives its one entry another size than the bitmap's own header.
QByteArray iconDirectoryClaiming(QByteArray ico, int width, int height)
{
    ico[6] = char(width);
    ico[7] = char(height);
    return ico;
}

// An uncompressed 24-bit TGA, which begins like a cursor: Qt's icon reader claims it.
QByteArray tgaOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    QByteArray tga(18, '\0');
    tga[2] = 2;
    putLittleEndian(tga, 12, quint32(image.width()), 2);
    putLittleEndian(tga, 14, quint32(image.height()), 2);
    tga[16] = 24;
    tga[17] = 0x20; // top-down
    for (int y = 0; y < image.height(); ++y)
        tga.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width() * 3);
    return tga;
}

// Where the LZW data of a GIF's frame begins (after its code size byte).
qsizetype gifFrameData(const QByteArray& gif, int frame)
{
    qsizetype at = 13 + ((quint8(gif[10]) & 0x80) ? 3 << ((quint8(gif[10]) & 7) + 1) : 0);
    for (;;) {
        const quint8 introducer = quint8(gif[at]);
        if (introducer == 0x21) {
            at += 2;
        } else {
            const quint8 flags = quint8(gif[at + 9]);
            at += 10 + ((flags & 0x80) ? 3 << ((flags & 7) + 1) : 0) + 1;
            if (frame-- == 0)
                return at;
        }
        while (quint8(gif[at]) != 0)
            at += 1 + quint8(gif[at]);
        ++at;
    }
}

// Noise over part of a later frame's codes (fixed seed): codes that no table holds.
QByteArray garbleGifFrame(QByteArray gif, int frame)
{
    const qsizetype start = gifFrameData(gif, frame) + 40;
    quint32 state = 4321;
    for (qsizetype i = start; i < start + 16; ++i) {
        state = state * 1103515245u + 12345u;
        gif[i] = char(state >> 24);
    }
    return gif;
}

// The first frame's height claimed one row short: its codes hold a row more than it has,
// and end properly.
QByteArray gifFrameHoldingAnExtraRow(QByteArray gif)
{
    const qsizetype descriptor = gifFrameData(gif, 0) - 1 - 10;
    putLittleEndian(gif, descriptor + 7, littleEndian(gif, descriptor + 7, 2) - 1, 2);
    return gif;
}

// A cursor whose one image is a bitmap with the old 12-byte core header, `bits` a pixel (1 or 8),
// with its AND mask: Qt's icon reader takes no core header.
QByteArray coreHeaderCursor(const QImage& source, int bits)
{
    const int width = source.width(), height = source.height();
    const int colours = 1 << bits;
    const QImage grey = source.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bitmap(12, '\0');
    putLittleEndian(bitmap, 0, 12, 4);
    putLittleEndian(bitmap, 4, quint32(width), 2);
    putLittleEndian(bitmap, 6, quint32(height * 2), 2); // the colours' rows and the mask's
    putLittleEndian(bitmap, 8, 1, 2);
    putLittleEndian(bitmap, 10, quint32(bits), 2);
    for (int i = 0; i < colours; ++i) {
        const char level = char(i * 255 / (colours - 1));
        bitmap.append(level).append(level).append(char(255 - quint8(level))); // blue, green, red
    }
    const int stride = (width * bits + 31) / 32 * 4;
    const int maskStride = (width + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const int index = grey.constScanLine(y)[x] * (colours - 1) / 255; // grey level to palette
            if (bits == 8)
                row[x] = char(index);
            else if (index)
                row[x / 8] = char(quint8(row[x / 8]) | (0x80 >> (x % 8)));
        }
        bitmap.append(row);
    }
    for (int y = height - 1; y >= 0; --y)
        bitmap.append(QByteArray(maskStride, y % 4 == 0 ? '\xF0' : '\0')); // a few see-through pixels
    QByteArray cur(6 + 16, '\0');
    putLittleEndian(cur, 2, 2, 2);
    putLittleEndian(cur, 4, 1, 2);
    cur[6] = char(width);
    cur[7] = char(height);
    putLittleEndian(cur, 6 + 4, 3, 2); // hot spot
    putLittleEndian(cur, 6 + 6, 5, 2);
    putLittleEndian(cur, 6 + 8, quint32(bitmap.size()), 4);
    putLittleEndian(cur, 6 + 12, quint32(cur.size()), 4);
    return cur + bitmap;
}

// The directory's first two entries swapped: libtiff warns that the tags are out of order.
QByteArray swapFirstTiffTags(QByteArray tiff)
{
    const qsizetype directory = qsizetype(littleEndian(tiff, 4, 4));
    const QByteArray first = tiff.mid(directory + 2, 12);
    tiff.replace(directory + 2, 12, tiff.mid(directory + 2 + 12, 12));
    tiff.replace(directory + 2 + 12, 12, first);
    return tiff;
}

// One byte of a fax-coded strip inverted (the writer puts the strip right after the 8-byte
// header): with one-dimensional coding the run lengths still decode, and a line comes out too
// long or too short.
QByteArray flipFaxByte(QByteArray tiff, qsizetype at)
{
    tiff[8 + at] = char(~quint8(tiff[8 + at]));
    return tiff;
}

// The little-endian TIFF's directory entry for `tag`, or -1.
qsizetype tiffEntry(const QByteArray& tiff, int tag)
{
    const qsizetype directory = qsizetype(littleEndian(tiff, 4, 4));
    const int count = int(littleEndian(tiff, directory, 2));
    for (int i = 0; i < count; ++i) {
        const qsizetype entry = directory + 2 + 12 * i;
        if (int(littleEndian(tiff, entry, 2)) == tag)
            return entry;
    }
    return -1;
}

// The values of an entry stored apart from the directory now lie past the end of the file,
// as when a TIFF whose directory comes last is cut: libtiff cannot read the tag and warns.
QByteArray tiffTagValuesPastEnd(QByteArray tiff, int tag)
{
    putLittleEndian(tiff, tiffEntry(tiff, tag) + 8, quint32(tiff.size() + 64), 4);
    return tiff;
}

// The first directory points to a second one past the end of the file: a file of several
// pages whose later pages are cut off.
QByteArray tiffNextDirectoryPastEnd(QByteArray tiff)
{
    const qsizetype directory = qsizetype(littleEndian(tiff, 4, 4));
    const int count = int(littleEndian(tiff, directory, 2));
    putLittleEndian(tiff, directory + 2 + 12 * count, quint32(tiff.size() + 64), 4);
    return tiff;
}

// An animated lossless WebP of `frames` frames written by libwebp, each frame another picture.
QByteArray animatedWebp(const QImage& photo, int frames)
{
    const QImage image = photo.convertToFormat(QImage::Format_RGBA8888);
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* encoder = WebPAnimEncoderNew(image.width(), image.height(), &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    for (int frame = 0; frame < frames; ++frame) {
        QImage shown = frame % 2 ? image.mirrored(true, false) : image;
        WebPPicture picture;
        WebPPictureInit(&picture);
        picture.use_argb = 1;
        picture.width = shown.width();
        picture.height = shown.height();
        WebPPictureImportRGBA(&picture, shown.constBits(), int(shown.bytesPerLine()));
        WebPAnimEncoderAdd(encoder, &picture, frame * 100, &config);
        WebPPictureFree(&picture);
    }
    WebPAnimEncoderAdd(encoder, nullptr, frames * 100, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(encoder, &data);
    QByteArray bytes(reinterpret_cast<const char*>(data.bytes), qsizetype(data.size));
    WebPDataClear(&data);
    WebPAnimEncoderDelete(encoder);
    return bytes;
}

// Bytes in the middle of the second frame's compressed data inverted.
QByteArray garbleSecondWebpFrame(QByteArray webp)
{
    const qsizetype frame = webp.indexOf("ANMF", webp.indexOf("ANMF") + 4);
    const qsizetype size = qsizetype(littleEndian(webp, frame + 4, 4));
    const qsizetype middle = frame + 8 + 16 + (size - 16) / 2;
    for (qsizetype i = middle; i < middle + 4; ++i)
        webp[i] = char(~quint8(webp[i]));
    return webp;
}

int appendGifBytes(GifFileType* gif, const GifByteType* data, int length)
{
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(data), length);
    return length;
}

} // namespace

QImage photoLikeImage(int width, int height, unsigned seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int(state >> 27) - 16;
            line[x] = qRgb(qBound(0, x * 255 / width + noise, 255), qBound(0, y * 255 / height + noise, 255),
                qBound(0, 128 + (x - y) * 64 / width + noise, 255));
        }
    }
    return image;
}

QByteArray encodeJpeg(const QImage& source, const JpegSettings& settings)
{
    const bool grey = settings.grey;
    const QImage image = source.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = grey ? 1 : 3;
    cinfo.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, settings.quality, TRUE);
    cinfo.arith_code = settings.arithmetic;
    if (!grey) {
        cinfo.comp_info[0].h_samp_factor = settings.sampling;
        cinfo.comp_info[0].v_samp_factor = settings.sampling;
    }
    cinfo.restart_in_rows = settings.restartRows;
    if (settings.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    free(out);
    return bytes;
}

QByteArray encodeGif(const QImage& source, int frames)
{
    const QImage image = source.convertToFormat(QImage::Format_Grayscale8);
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, appendGifBytes, &error);
    ColorMapObject* map = GifMakeMapObject(256, nullptr);
    for (int i = 0; i < 256; ++i)
        map->Colors[i] = GifColorType{GifByteType(i), GifByteType(i), GifByteType(255 - i)};
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, image.width(), image.height(), 8, 0, map);
    for (int frame = 0; frame < frames; ++frame) {
        EGifPutImageDesc(gif, 0, 0, image.width(), image.height(), false, nullptr);
        for (int y = 0; y < image.height(); ++y) {
            QByteArray line(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
            for (char& c : line)
                c = char(quint8(c) + frame * 40);
            EGifPutLine(gif, reinterpret_cast<GifPixelType*>(line.data()), image.width());
        }
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

QByteArray encodeWithQt(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.write(image);
    return bytes;
}

QByteArray flatJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return encodeWithQt(image, "JPG");
}

std::vector<PictureFixture> pictureFixtures()
{
    using V = PictureVerdict;
    const QImage photo = photoLikeImage(W, H, 7);
    const QSize size(W, H);
    const QSize none(0, 0);
    const QByteArray jpeg = encodeJpeg(photo, false);
    const QByteArray progressive = encodeJpeg(photo, true);
    const QByteArray arithmetic = encodeJpeg(photo, false, 90, true);
    const QByteArray arithmeticProgressive = encodeJpeg(photo, true, 90, true);
    const QByteArray png = encodeWithQt(photo, "png");
    const QByteArray gif = encodeGif(photo, 2);
    const QByteArray bmp = encodeWithQt(photo, "bmp");
    const QByteArray tiff = encodeWithQt(photo, "tiff");
    const QByteArray webp = encodeWithQt(photo, "webp");
    const QByteArray ico = encodeWithQt(photo, "ico");

    std::vector<PictureFixture> table = {
        {"sound.jpg", jpeg, V::Picture, size},
        {"sound-progressive.jpg", progressive, V::Picture, size},
        {"sound-arithmetic.jpg", arithmetic, V::Picture, size},
        {"sound-arithmetic-progressive.jpg", arithmeticProgressive, V::Picture, size},
        {"sound.png", png, V::Picture, size},
        {"sound.gif", gif, V::Picture, size},
        {"sound.bmp", bmp, V::Picture, size},
        {"sound.tiff", tiff, V::Picture, size},
        {"sound.webp", webp, V::Picture, size},
        {"sound.ico", ico, V::Picture, size},
        {"png-with-jpeg-extension.jpg", png, V::Picture, size},
        {"sound.cur", cursorOf(ico), V::Picture, size},
        {"icon-holding-png-claiming-64-bits.ico", iconHoldingPng(png, W, H, 64), V::Picture, size},
        {"icon-directory-claiming-32x32-for-a-64x48-bitmap.ico", iconDirectoryClaiming(ico, 32, 32), V::Picture, size},
        {"icon-directory-claiming-100x90-for-a-64x48-bitmap.ico", iconDirectoryClaiming(ico, 100, 90), V::Picture, size},

        {"empty.jpg", QByteArray(), V::NoPicture, none},
        {"text.txt", "just some words, no picture\n", V::NoPicture, none},
        {"jpeg-truncated-header.jpg", cut(jpeg, 20), V::NoPicture, none},
        {"png-truncated-header.png", cut(png, 20), V::NoPicture, none},
        // Headers claiming far more than their few kilobytes of data hold: read a few rows at a
        // time, never held, they show their data cut short.
        {"jpeg-bomb-60000x60000.jpg", forgeJpegSize(jpeg, 60000, 60000), V::Damaged, QSize(60000, 60000)},
        // Its coefficients would take 50 MB, from a file of a few kilobytes: cut, not decoded.
        {"progressive-jpeg-claiming-4096x4096.jpg", forgeJpegSize(progressive, 4096, 4096), V::Damaged,
            QSize(4096, 4096)},
        {"png-bomb-60000x60000.png", forgePngSize(png, 60000, 60000), V::Damaged, QSize(60000, 60000)},
        {"jpeg-garbage-in-entropy-data.jpg", garbleJpegScan(jpeg), V::Damaged, size},
        {"png-bad-crc.png", breakPngCrc(png), V::Damaged, size},

        // Only the closing bytes missing: every pixel decodes as in the whole file.
        {"jpeg-lacking-end-marker.jpg", cut(jpeg, jpeg.size() - 2), V::Picture, size},
        {"progressive-jpeg-lacking-end-marker.jpg", cut(progressive, progressive.size() - 2), V::Picture, size},
        {"gif-lacking-trailer.gif", cut(gif, gif.size() - 1), V::Picture, size},
        // Ends at a scan boundary: no scan is cut, but the last one is missing.
        {"progressive-jpeg-cut-before-last-scan.jpg", cutBeforeLastScan(progressive), V::Damaged, size},
        {"progressive-jpeg-cut-inside-last-scan.jpg", cutInsideLastScan(progressive), V::Damaged, size},
        // Arithmetic decoding reads zeros past a cut without a word: no cut can be told harmless.
        {"arithmetic-jpeg-cut-in-half.jpg", cut(arithmetic, arithmetic.size() / 2), V::Damaged, size},
        {"arithmetic-jpeg-lacking-end-marker.jpg", cut(arithmetic, arithmetic.size() - 2), V::Damaged, size},
        {"arithmetic-progressive-jpeg-cut-inside-last-scan.jpg", cutInsideLastScan(arithmeticProgressive), V::Damaged,
            size},
        {"gif-garbled-second-frame.gif", garbleGifFrame(gif, 1), V::Damaged, size},
        {"gif-frame-codes-more-pixels-than-it-holds.gif", gifFrameHoldingAnExtraRow(gif), V::Picture, size},

        // Bytes left over after the last scan: FF fill is harmless; data or zeros mean the scan
        // was decoded out of step or overwritten.
        {"jpeg-data-left-over-before-end-marker.jpg", beforeEndMarker(jpeg, "\x12\x34\x56\x78\x9a\xbc\x12\x34\x56\x78\x9a\xbc"),
            V::Damaged, size},
        {"jpeg-zeros-before-end-marker.jpg", beforeEndMarker(jpeg, QByteArray(12, '\0')), V::Damaged, size},
        {"jpeg-ff-fill-before-end-marker.jpg", beforeEndMarker(jpeg, QByteArray(12, '\xFF')), V::Picture, size},
        {"jpeg-stuffed-ff-fill-before-end-marker.jpg", beforeEndMarker(jpeg, QByteArray("\xFF\0\xFF\0", 4)), V::Picture,
            size},
        // Between header segments too only FF bytes are fill: zeros there are header bytes lost.
        {"jpeg-zeros-before-tables.jpg", beforeTables(jpeg, QByteArray(3, '\0')), V::Damaged, size},
        {"jpeg-4-kb-zeroed-before-tables.jpg", zeroedBeforeTables(jpeg), V::Damaged, size},
        {"jpeg-ff-fill-before-tables.jpg", beforeTables(jpeg, QByteArray(3, '\xFF')), V::Picture, size},

        // TIFF kinds that Qt's reader declines and libtiff reads.
        {"tiff-12-bit.tiff", tiffOf(40, 30, 12, 1, 1, false), V::Picture, QSize(40, 30)},
        {"tiff-16-bit-cmyk.tiff", tiffOf(40, 30, 16, 4, 5, false), V::Picture, QSize(40, 30)},
        {"tiff-tiled-rgb.tiff", tiffOf(16, 16, 8, 3, 2, true), V::Picture, QSize(16, 16)},
        {"tiff-12-bit-grey-lzw.tiff", encodeTiff(W, H, {12, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_LZW}), V::Picture, size},
        {"tiff-16-bit-grey-deflate.tiff", encodeTiff(W, H, {16, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_ADOBE_DEFLATE}),
            V::Picture, size},
        {"tiff-32-bit-grey.tiff", encodeTiff(W, H, {32, 1, PHOTOMETRIC_MINISBLACK, COMPRESSION_NONE}), V::Picture, size},
        {"tiff-16-bit-rgb-lzw.tiff", encodeTiff(W, H, {16, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW}), V::Picture, size},
        {"tiff-16-bit-rgba-deflate-tiled.tiff", encodeTiff(W, H, {16, 4, PHOTOMETRIC_RGB, COMPRESSION_ADOBE_DEFLATE, true}),
            V::Picture, size},
        {"tiff-16-bit-rgb-separate-planes.tiff", encodeTiff(W, H, {16, 3, PHOTOMETRIC_RGB, COMPRESSION_NONE, false, true}),
            V::Picture, size},
        {"tiff-16-bit-cmyk-separate-planes.tiff",
            encodeTiff(W, H, {16, 4, PHOTOMETRIC_SEPARATED, COMPRESSION_LZW, false, true}), V::Picture, size},
        {"tiff-1-bit-min-is-white-tiled.tiff", encodeTiff(W, H, {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_NONE, true}),
            V::Picture, size},
        // libtiff reports bad code words in the fax-coded strip.
        {"tiff-fax-bad-code-words.tiff", garbleFaxStrip(encodeTiff(W, H, {1, 1, PHOTOMETRIC_MINISWHITE, COMPRESSION_CCITTFAX4})),
            V::Damaged, size},

        // Kinds the decoder does not read, with nothing missing: no picture, not damaged.
        {"tga-claimed-by-icon-reader.tga", tgaOf(photo), V::NoPicture, none},
        // A TIFF whose strip runs past the end of the file.
        {"tiff-strip-cut-short.tiff", cut(tiffOf(40, 30, 8, 1, 1, false), 600), V::Damaged, QSize(40, 30)},
        // Found by fuzzing: a first directory without entries once had the layout check copy
        // nothing into no storage.
        {"tiff-directory-without-entries.tiff", QByteArray("II*\0\x08\0\0\0\0\0\0\0", 12), V::NoPicture, QSize(0, 0)},

        {"bmp-top-down.bmp", bmpTopDown(bmp), V::Picture, size},
        // A bitmap without its file header, as the clipboard keeps one.
        {"clipboard-bitmap-without-file-header.dib", bmp.mid(14), V::Picture, size},
        {"clipboard-bitmap-without-file-header-cut-short.dib", cut(bmp.mid(14), bmp.size() / 2), V::Damaged, size},
        // Cursors in the old core header, which Qt's icon reader does not take.
        {"cursor-1-bit-core-header.cur", coreHeaderCursor(photo.copy(0, 0, 32, 32), 1), V::Picture, QSize(32, 32)},
        {"cursor-8-bit-core-header.cur", coreHeaderCursor(photo.copy(0, 0, 32, 32), 8), V::Picture, QSize(32, 32)},
        // Qt's icon reader takes no 16-bit bitmap either; its bitmap reader does.
        {"cursor-16-bit.cur", sixteenBitCursor(ico), V::Picture, size},

        // Whatever libtiff warns of, but for a tag it does not know, is a broken file.
        {"tiff-tags-out-of-order.tiff", swapFirstTiffTags(encodeTiff(W, H, {8, 3, PHOTOMETRIC_RGB, COMPRESSION_LZW})),
            V::Damaged, size},
        {"tiff-tag-values-past-the-end.tiff", tiffTagValuesPastEnd(tiff, TIFFTAG_XRESOLUTION), V::Damaged, size},
        {"tiff-next-page-past-the-end.tiff", tiffNextDirectoryPastEnd(encodeTiff(W, H, {8, 1, PHOTOMETRIC_MINISBLACK,
            COMPRESSION_NONE})), V::Damaged, size},
        {"tiff-fax-line-of-wrong-length.tiff", flipFaxByte(encodeTiff(W, H, {1, 1, PHOTOMETRIC_MINISWHITE,
            COMPRESSION_CCITTFAX3}), 30), V::Damaged, size},

        // libwebp decodes every frame of an animation; Qt's reader reads the first alone.
        {"webp-animated.webp", animatedWebp(photo, 3), V::Picture, size},
        {"webp-animated-second-frame-garbled.webp", garbleSecondWebpFrame(animatedWebp(photo, 3)), V::Damaged, size},
        {"bmp-header-claiming-2147483647-squared.bmp", bmpHeaderClaimingTwoGigapixelsSquared(), V::NoPicture, none},
    };
    // Every format cut in half and cut by a few bytes: the header still gives the size.
    const struct {
        const char* format;
        const QByteArray* bytes;
    } formats[] = {{"jpg", &jpeg}, {"progressive.jpg", &progressive}, {"png", &png}, {"gif", &gif},
        {"bmp", &bmp}, {"tiff", &tiff}, {"webp", &webp}, {"ico", &ico}};
    for (const auto& f : formats) {
        table.push_back({QString("cut-in-half.") + f.format, cut(*f.bytes, f.bytes->size() / 2), V::Damaged, size});
        table.push_back({QString("cut-by-3-bytes.") + f.format, cut(*f.bytes, f.bytes->size() - 3), V::Damaged, size});
    }
    for (PictureFixture& f : table) {
        // Qt writes a TIFF's directory after the pixels: cut, the header points past the end
        // of the file, so nothing can even be measured.
        if (f.name.startsWith("cut-") && f.name.endsWith(".tiff")) {
            f.verdict = V::NoPicture;
            f.probed = none;
        }
        // Only the end chunk's checksum is lost; every pixel is there and libpng shows them.
        if (f.name == "cut-by-3-bytes.png")
            f.verdict = V::Picture;
        // Only the end code of the last frame is lost, with the trailer: every pixel is there.
        if (f.name == "cut-by-3-bytes.gif")
            f.verdict = V::Picture;
    }
    return table;
}

namespace {

void appendPng(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

} // namespace

QByteArray oneColourPng(int width, int height, int bitDepth, int colourType, bool interlaced)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_set_write_fn(png, &out, appendPng, flushNothing);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Runs of one byte: zlib's run-length strategy writes them fastest, and no filter helps.
    png_set_filter(png, 0, PNG_FILTER_NONE);
    png_set_compression_strategy(png, 3 /* Z_RLE */);
    png_write_info(png, info);
    const int passes = png_set_interlace_handling(png);
    std::vector<png_byte> row(png_get_rowbytes(png, info), png_byte(0x55));
    for (int pass = 0; pass < passes; ++pass) {
        for (int y = 0; y < height; ++y)
            png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray oneColourJpeg(int width, int height)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 10, TRUE);
    // Planes handed over as they are stored (full-size luma, half-size chroma): libjpeg
    // neither converts nor shrinks anything, so a quarter gigapixel takes under a second.
    cinfo.raw_data_in = TRUE;
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_compress(&cinfo, TRUE);
    const int rowsPerPass = 16;
    std::vector<JSAMPLE> luma(size_t(width), 90), chroma(size_t((width + 1) / 2), 140);
    JSAMPROW lumaRows[rowsPerPass], chromaRows[rowsPerPass / 2];
    std::fill(std::begin(lumaRows), std::end(lumaRows), luma.data());
    std::fill(std::begin(chromaRows), std::end(chromaRows), chroma.data());
    JSAMPARRAY planes[3] = {lumaRows, chromaRows, chromaRows};
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_raw_data(&cinfo, planes, rowsPerPass);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

QByteArray oneColourTiff(int width, int height)
{
    TiffSink sink;
    TIFF* tiff = TIFFClientOpen("fixture", "w", &sink, tiffNoRead, tiffWrite, tiffSeek, tiffClose, tiffSize, nullptr,
                                nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
    std::vector<uchar> row(size_t(TIFFScanlineSize(tiff)), 0x55);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
    TIFFClose(tiff);
    return sink.bytes;
}

QByteArray pngClaimingSize(const QByteArray& png, int width, int height)
{
    return forgePngSize(png, width, height);
}
