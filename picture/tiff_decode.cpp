#include "picture/tiff_decode.h"

#include "picture/decoder_limits.h"
#include "picture/tiff_file.h"
#include "picture/decode_budget.h"
#include "picture/exif_orientation.h"
#include "picture/picture_device.h"
#include "picture/read_buffer.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include <tiffio.h>

// Most kinds go through libtiff's RGBA interface, which reads what Qt's reader reads and more:
// 16-bit RGB and RGBA in every layout, tiles, planes, palettes, YCbCr, fax codings. It takes
// only 1, 2, 4, 8 and 16-bit samples and 8-bit CMYK; grey of other widths (12, 24, 32 bits)
// and 16-bit CMYK are converted here from the samples libtiff decodes.

namespace {

struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bits = 1, samples = 1, extra = 0, photometric = 0, planar = PLANARCONFIG_CONTIG;
    uint16_t sampleFormat = SAMPLEFORMAT_UINT, inkSet = INKSET_CMYK;
    bool isSigned() const { return sampleFormat == SAMPLEFORMAT_INT; }
    bool integer() const { return sampleFormat != SAMPLEFORMAT_IEEEFP && sampleFormat != SAMPLEFORMAT_COMPLEXIEEEFP; }
};

Layout layoutOf(TIFF* tiff)
{
    Layout l;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l.width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l.height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l.samples);
    uint16_t* kinds = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &l.extra, &kinds);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &l.inkSet);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l.photometric))
        l.photometric = l.samples - l.extra >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    return l;
}

enum class Path { Rgba, Grey, Cmyk };

// Which reading takes this kind: libtiff's RGBA interface where it can, the samples otherwise.
Path pathFor(const Layout& l)
{
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool rgbaWidth = l.bits == 1 || l.bits == 2 || l.bits == 4 || l.bits == 8 || l.bits == 16;
    if (grey && l.samples - l.extra == 1 && l.integer() && !rgbaWidth && l.bits >= 1 && l.bits <= 32)
        return Path::Grey;
    if (l.photometric == PHOTOMETRIC_SEPARATED && l.inkSet == INKSET_CMYK && l.samples - l.extra == 4 && l.integer()
        && (l.bits == 16 || l.bits == 32))
        return Path::Cmyk;
    return Path::Rgba;
}

// One sample at `index` of a row of samples `bits` wide, scaled to 8 bits. libtiff hands
// 16- and 32-bit samples over in the machine's order, narrower ones packed from the top bit.
int sample8(const uchar* row, qint64 index, const Layout& l)
{
    quint32 value = 0;
    const int bits = l.bits;
    if (bits == 16) {
        quint16 v;
        std::memcpy(&v, row + index * 2, 2);
        value = v;
    } else if (bits == 32) {
        std::memcpy(&value, row + index * 4, 4);
    } else {
        for (int b = 0; b < bits; ++b) {
            const qint64 bit = index * bits + b;
            value = value << 1 | ((row[bit / 8] >> (7 - bit % 8)) & 1);
        }
    }
    if (l.isSigned())
        value ^= quint32(1) << (bits - 1); // the smallest number becomes 0
    return bits >= 8 ? int(value >> (bits - 8)) : int(value * 255 / ((1u << bits) - 1));
}

// Hands every stretch of rows of one plane (0 when the samples are interleaved) to `take`:
// its row, first column, pixel count and packed samples. False when libtiff could not read one.
bool readPlane(TIFF* tiff, const Layout& l, uint16_t plane,
               const std::function<void(uint32_t, uint32_t, uint32_t, const uchar*)>& take)
{
    if (TIFFIsTiled(tiff)) {
        uint32_t tileWidth = 0, tileHeight = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
        const tmsize_t rowBytes = TIFFTileRowSize(tiff);
        std::vector<uchar> tile(size_t(std::max<tmsize_t>(TIFFTileSize(tiff), 0)));
        if (tileWidth == 0 || tileHeight == 0 || tile.empty())
            return false;
        for (uint32_t ty = 0; ty < l.height; ty += tileHeight) {
            for (uint32_t tx = 0; tx < l.width; tx += tileWidth) {
                if (TIFFReadTile(tiff, tile.data(), tx, ty, 0, plane) < 0)
                    return false;
                for (uint32_t y = 0; y < tileHeight && ty + y < l.height; ++y)
                    take(ty + y, tx, std::min(tileWidth, l.width - tx), tile.data() + y * rowBytes);
            }
        }
        return true;
    }
    std::vector<uchar> row(size_t(std::max<tmsize_t>(TIFFScanlineSize(tiff), 0)));
    if (row.empty())
        return false;
    for (uint32_t y = 0; y < l.height; ++y) {
        if (TIFFReadScanline(tiff, row.data(), y, plane) < 0)
            return false;
        take(y, 0, l.width, row.data());
    }
    return true;
}

// Grey samples of any width up to 32 bits; other samples beside them (alpha) are passed over.
bool readGrey(TIFF* tiff, const Layout& l, QImage& image)
{
    image = QImage(int(l.width), int(l.height), QImage::Format_Grayscale8);
    if (image.isNull())
        return false;
    const int step = l.planar == PLANARCONFIG_CONTIG ? l.samples : 1;
    const bool inverted = l.photometric == PHOTOMETRIC_MINISWHITE;
    return readPlane(tiff, l, 0, [&](uint32_t y, uint32_t x, uint32_t count, const uchar* row) {
        uchar* out = image.scanLine(int(y)) + x;
        for (uint32_t i = 0; i < count; ++i) {
            const int v = sample8(row, qint64(i) * step, l);
            out[i] = uchar(inverted ? 255 - v : v);
        }
    });
}

// CMYK inks, interleaved or one plane each, to RGB: each ink takes away its share of white.
bool readCmyk(TIFF* tiff, const Layout& l, QImage& image)
{
    image = QImage(int(l.width), int(l.height), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    image.fill(Qt::white);
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    // Each ink multiplies what is left of red, green and blue; black takes from all three.
    auto ink = [&](uint32_t y, uint32_t x, int channel, int value) {
        QRgb& p = reinterpret_cast<QRgb*>(image.scanLine(int(y)))[x];
        const int keep = 255 - value;
        const int r = channel == 0 || channel == 3 ? qRed(p) * keep / 255 : qRed(p);
        const int g = channel == 1 || channel == 3 ? qGreen(p) * keep / 255 : qGreen(p);
        const int b = channel == 2 || channel == 3 ? qBlue(p) * keep / 255 : qBlue(p);
        p = qRgb(r, g, b);
    };
    for (uint16_t plane = 0; plane < (separate ? 4 : 1); ++plane) {
        const bool read = readPlane(tiff, l, plane, [&](uint32_t y, uint32_t x, uint32_t count, const uchar* row) {
            for (uint32_t i = 0; i < count; ++i) {
                if (separate) {
                    ink(y, x + i, plane, sample8(row, i, l));
                } else {
                    for (int c = 0; c < 4; ++c)
                        ink(y, x + i, c, sample8(row, qint64(i) * l.samples + c, l));
                }
            }
        });
        if (!read)
            return false;
    }
    return true;
}

// libtiff's RGBA interface, top row first. Its pixels are R, G, B, A bytes in memory, with
// alpha already multiplied in.
bool readRgba(TIFF* tiff, const Layout& l, QImage& image, bool& supported)
{
    char message[1024] = {};
    TIFFRGBAImage rgba;
    supported = TIFFRGBAImageOK(tiff, message) && TIFFRGBAImageBegin(&rgba, tiff, 0, message);
    if (!supported)
        return false;
    // The rows as stored, as the other readings give them: libtiff would apply the flips of an
    // orientation but not its turns; the caller applies all of it.
    rgba.req_orientation = rgba.orientation;
    image = QImage(int(l.width), int(l.height), QImage::Format_RGBA8888_Premultiplied);
    const bool read = !image.isNull()
        && TIFFRGBAImageGet(&rgba, reinterpret_cast<uint32_t*>(image.bits()), l.width, l.height);
    TIFFRGBAImageEnd(&rgba);
    return read;
}

// The decoded picture, libtiff's buffers for a strip or tile of every plane, the CMYK
// conversion's own picture and the picture shrunk to the box.
qint64 decodeNeed(TIFF* tiff, const Layout& l, QSize box)
{
    const qint64 picture = pictureBytes(l.width, l.height, 4);
    const qint64 piece = std::max<qint64>(TIFFIsTiled(tiff) ? TIFFTileSize64(tiff) : TIFFStripSize64(tiff), 0);
    qint64 need = saturatingSum(saturatingProduct(picture, 2), saturatingProduct(piece, l.samples));
    need = saturatingSum(need, qint64(1) << 20);
    return saturatingSum(need, pictureBytes(box.width(), box.height(), 4));
}

} // namespace

std::optional<BudgetedDecode> decodeTiffWithinBudget(const PictureBytes& bytes, QSize box, std::stop_token stop,
                                                     bool ahead, qint64 extraBytes, bool keepShare, bool upright)
{
    std::shared_ptr<BudgetShare> share; // outlives the copy and libtiff's handle
    QByteArray copy;
    PictureDevice device(bytes, stop);
    std::optional<PictureDevice> copyDevice;
    std::optional<TiffFile> tiff;
    tiff.emplace(&device, bytes.whole, decodeBudget::total());
    if (!tiff->handle())
        return BudgetedDecode{BudgetedDecode::Outcome::Refused, {}};
    const Layout l = layoutOf(tiff->handle());
    uint16_t orientation = ORIENTATION_TOPLEFT;
    if (upright)
        TIFFGetFieldDefaulted(tiff->handle(), TIFFTAG_ORIENTATION, &orientation);
    if (l.width == 0 || l.height == 0 || l.width > INT_MAX || l.height > INT_MAX)
        return BudgetedDecode{BudgetedDecode::Outcome::Refused, {}};
    if (!withinAllocationLimit(pictureBytes(l.width, l.height, 4)))
        return BudgetedDecode{BudgetedDecode::Outcome::TooLarge, {}};
    // libtiff 4.5.0 reads uncompressed tiles from memory only: from a file it takes the size
    // of its own buffer for the tile's. A file within the read cap is read into memory first.
    const bool readWhole = !bytes.whole && bytes.size() <= ReadBuffer::readCap;
    qint64 need = decodeNeed(tiff->handle(), l, box);
    if (readWhole)
        need = saturatingSum(need, bytes.size());
    share = std::make_shared<BudgetShare>(saturatingSum(need, std::max<qint64>(extraBytes, 0)), stop, ahead);
    if (share->outcome() == BudgetShare::Outcome::TooLarge)
        return BudgetedDecode{BudgetedDecode::Outcome::TooLarge, {}};
    if (share->outcome() == BudgetShare::Outcome::Cancelled)
        return BudgetedDecode{BudgetedDecode::Outcome::Cancelled, {}};
    if (readWhole) {
        tiff.reset();
        copy.resize(bytes.size());
        if (bytes.readAt(0, copy.data(), copy.size()) != copy.size())
            return BudgetedDecode{BudgetedDecode::Outcome::Refused, {}};
        copyDevice.emplace(PictureBytes{&copy, nullptr}, stop);
        tiff.emplace(&*copyDevice, &copy, decodeBudget::total());
        if (!tiff->handle())
            return BudgetedDecode{BudgetedDecode::Outcome::Refused, {}};
    }
    QImage image;
    bool supported = true;
    bool read = false;
    switch (pathFor(l)) {
    case Path::Grey:
        read = readGrey(tiff->handle(), l, image);
        break;
    case Path::Cmyk:
        read = readCmyk(tiff->handle(), l, image);
        break;
    case Path::Rgba:
        read = readRgba(tiff->handle(), l, image, supported);
        break;
    }
    if (stop.stop_requested())
        return BudgetedDecode{BudgetedDecode::Outcome::Cancelled, {}};
    // The directory's trouble shows before any pixel is read, so it counts also for a kind
    // that is left to Qt's reader.
    tiff->walkDirectories();
    if (tiff->troubleSeen())
        return BudgetedDecode{BudgetedDecode::Outcome::Broken, {}};
    if (!supported)
        return std::nullopt;
    if (!read)
        return BudgetedDecode{BudgetedDecode::Outcome::Refused, {}};
    // The turned copy fits in the second picture the need counts (the CMYK conversion's).
    image = uprightPicture(std::move(image), orientation);
    if (box.isValid() && !box.isEmpty() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return BudgetedDecode{BudgetedDecode::Outcome::Decoded, std::move(image), keepShare ? std::move(share) : nullptr};
}
