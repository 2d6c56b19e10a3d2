#include "picture/tiff_stream_check.h"

#include "picture/decoder_limits.h"
#include "picture/tiff_file.h"
#include "picture/check_share.h"
#include "picture/picture_device.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <tiffio.h>

namespace {

// libtiff's structures and tables beside the row or tile.
constexpr qint64 workingBytes = qint64(1) << 20;

// Pieces decoded between two looks at the stop token.
constexpr uint32_t cancelPoll = 16;

// libtiff reads a strip's or tile's compressed bytes whole into a buffer of its own, unless
// the file is in memory; the largest of them.
qint64 largestRawPiece(TIFF* tiff, uint32_t count)
{
    qint64 largest = 0;
    for (uint32_t i = 0; i < count; ++i)
        largest = std::max<qint64>(largest, qint64(TIFFGetStrileByteCount(tiff, i)));
    return largest;
}

// Subsampled YCbCr strips cannot be read a row at a time; they are read a strip at a time.
bool readsRows(TIFF* tiff)
{
    uint16_t photometric = 0, across = 1, down = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    if (photometric == PHOTOMETRIC_YCBCR)
        TIFFGetFieldDefaulted(tiff, TIFFTAG_YCBCRSUBSAMPLING, &across, &down);
    return !TIFFIsTiled(tiff) && across == 1 && down == 1;
}

// Every row of every plane, in order; false when libtiff could not decode one.
bool readRows(TIFF* tiff, std::vector<uchar>& row, std::stop_token stop)
{
    uint32_t height = 0;
    uint16_t planar = PLANARCONFIG_CONTIG, samples = 1;
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    const uint16_t planes = planar == PLANARCONFIG_SEPARATE ? samples : 1;
    for (uint16_t plane = 0; plane < planes; ++plane) {
        for (uint32_t y = 0; y < height; ++y) {
            if (y % (cancelPoll * 64) == 0 && stop.stop_requested())
                return false;
            if (TIFFReadScanline(tiff, row.data(), y, plane) < 0)
                return false;
        }
    }
    return true;
}

// Every strip or tile, each decoded whole.
bool readPieces(TIFF* tiff, std::vector<uchar>& piece, std::stop_token stop)
{
    const bool tiled = TIFFIsTiled(tiff);
    const uint32_t count = tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (uint32_t i = 0; i < count; ++i) {
        if (i % cancelPoll == 0 && stop.stop_requested())
            return false;
        // With the piece's size given, an uncompressed piece is read straight into the buffer.
        const tmsize_t size = tmsize_t(piece.size());
        if ((tiled ? TIFFReadEncodedTile(tiff, i, piece.data(), size) : TIFFReadEncodedStrip(tiff, i, piece.data(), size)) < 0)
            return false;
    }
    return true;
}

} // namespace

PictureVerdict checkTiffStreamed(const PictureBytes& bytes, std::stop_token stop)
{
    std::optional<BudgetShare> share; // outlives the buffer and libtiff's handle
    std::vector<uchar> buffer;
    PictureDevice device(bytes, stop);
    TiffFile file(&device, bytes.whole, decodeBudget::total());
    TIFF* tiff = file.handle();
    if (!tiff)
        return PictureVerdict::NoPicture;
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFIsCODECConfigured(compression))
        return PictureVerdict::TooLargeToJudge;
    const bool rows = readsRows(tiff);
    const qint64 decoded = rows ? qint64(TIFFScanlineSize64(tiff))
        : TIFFIsTiled(tiff)     ? qint64(TIFFTileSize64(tiff))
                                : qint64(TIFFStripSize64(tiff));
    if (decoded <= 0)
        return PictureVerdict::NoPicture;
    const uint32_t count = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    const qint64 raw = bytes.whole ? 0 : largestRawPiece(tiff, count);
    const qint64 need = saturatingSum(saturatingSum(decoded, raw), workingBytes);
    if (const PictureVerdict shared = takeCheckShare(share, need, stop); shared != PictureVerdict::Picture)
        return shared;
    buffer.resize(size_t(decoded));
    const bool read = rows ? readRows(tiff, buffer, stop) : readPieces(tiff, buffer, stop);
    file.walkDirectories();
    // A read that the closing window ended looks like data that ends early.
    if (stop.stop_requested())
        return PictureVerdict::NoPicture;
    return !read || file.troubleSeen() ? PictureVerdict::Damaged : PictureVerdict::Picture;
}
