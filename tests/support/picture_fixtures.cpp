#include "picture_fixtures.h"

#include <QBuffer>
#include <QImageWriter>

#include <cstdio>
#include <gif_lib.h>
#include <jpeglib.h>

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
    const qsizetype sof = findMarker(jpeg, 0xC0);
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

// Padding between two header segments, as some cameras write it: libjpeg warns about
// "extraneous bytes before marker", and the picture is sound.
QByteArray padBeforeMarker(QByteArray jpeg)
{
    return jpeg.insert(findMarker(jpeg, 0xDB), QByteArray(3, '\0'));
}

QByteArray cut(const QByteArray& bytes, qsizetype keep)
{
    return bytes.left(keep);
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

QByteArray encodeJpeg(const QImage& source, bool progressive, int quality)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive)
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

std::vector<PictureFixture> pictureFixtures()
{
    using V = PictureVerdict;
    const QImage photo = photoLikeImage(W, H, 7);
    const QSize size(W, H);
    const QSize none(0, 0);
    const QByteArray jpeg = encodeJpeg(photo, false);
    const QByteArray progressive = encodeJpeg(photo, true);
    const QByteArray png = encodeWithQt(photo, "png");
    const QByteArray gif = encodeGif(photo, 2);
    const QByteArray bmp = encodeWithQt(photo, "bmp");
    const QByteArray tiff = encodeWithQt(photo, "tiff");
    const QByteArray webp = encodeWithQt(photo, "webp");
    const QByteArray ico = encodeWithQt(photo, "ico");

    std::vector<PictureFixture> table = {
        {"sound.jpg", jpeg, V::Picture, size},
        {"sound-progressive.jpg", progressive, V::Picture, size},
        {"sound.png", png, V::Picture, size},
        {"sound.gif", gif, V::Picture, size},
        {"sound.bmp", bmp, V::Picture, size},
        {"sound.tiff", tiff, V::Picture, size},
        {"sound.webp", webp, V::Picture, size},
        {"sound.ico", ico, V::Picture, size},
        {"png-with-jpeg-extension.jpg", png, V::Picture, size},
        {"jpeg-extraneous-bytes-before-marker.jpg", padBeforeMarker(jpeg), V::Picture, size},

        {"empty.jpg", QByteArray(), V::NoPicture, none},
        {"text.txt", "just some words, no picture\n", V::NoPicture, none},
        {"jpeg-truncated-header.jpg", cut(jpeg, 20), V::NoPicture, none},
        {"png-truncated-header.png", cut(png, 20), V::NoPicture, none},
        {"jpeg-bomb-60000x60000.jpg", forgeJpegSize(jpeg, 60000, 60000), V::NoPicture, QSize(60000, 60000)},
        {"png-bomb-60000x60000.png", forgePngSize(png, 60000, 60000), V::NoPicture, QSize(60000, 60000)},
        {"jpeg-garbage-in-entropy-data.jpg", garbleJpegScan(jpeg), V::Damaged, size},
        {"png-bad-crc.png", breakPngCrc(png), V::Damaged, size},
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
    }
    return table;
}
