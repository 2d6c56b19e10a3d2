#include "picture/png_reduced_decode.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <vector>

namespace {

// The sums of one result pixel stay within 32 bits: 256 × 256 pixels of 255.
constexpr int maxReduction = 256;

// Where libpng reads from; a short read ends the decode as broken.
struct Source {
    const PictureBytes* bytes;
    qint64 at = 0;
};

void readFromSource(png_structp png, png_bytep data, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    const qint64 n = source->bytes->readAt(source->at, reinterpret_cast<char*>(data), qint64(length));
    if (n != qint64(length))
        png_error(png, "short read");
    source->at += n;
}

// libpng's messages go nowhere: a broken file is a null picture, not a line on standard error.
void failQuietly(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

void warnQuietly(png_structp, png_const_charp)
{
}

// libpng's read state, destroyed however the decode ends.
struct Reader {
    png_structp png = nullptr;
    png_infop info = nullptr;

    Reader() { png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, failQuietly, warnQuietly); }
    ~Reader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
};

bool isPng(const PictureBytes& bytes)
{
    png_byte signature[8];
    return bytes.readAt(0, reinterpret_cast<char*>(signature), 8) == 8 && png_sig_cmp(signature, 0, 8) == 0;
}

// Everything the decode changes after setjmp lives here, outside the jump's reach.
struct Reduction {
    int reduction = 1;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    bool alpha = false;
    std::vector<png_byte> row;        // one row as RGBA, 8 bits a channel
    std::vector<quint32> sums;        // per output pixel of the band being read, four channels
    QImage image;
    bool done = false;
};

// The band of rows ending at `y` (exclusive) written as one row of the result.
void writeBand(Reduction& r, png_uint_32 bandTop, png_uint_32 bandEnd)
{
    const int outWidth = r.image.width();
    const quint32 rows = bandEnd - bandTop;
    auto* out = reinterpret_cast<QRgb*>(r.image.scanLine(int(bandTop / png_uint_32(r.reduction))));
    for (int x = 0; x < outWidth; ++x) {
        const quint32 columns = std::min<quint32>(quint32(r.reduction), r.width - png_uint_32(x) * png_uint_32(r.reduction));
        const quint32 count = rows * columns;
        const quint32* s = &r.sums[size_t(x) * 4];
        const auto mean = [count](quint32 sum) { return int((sum + count / 2) / count); };
        out[x] = r.alpha ? qRgba(mean(s[0]), mean(s[1]), mean(s[2]), mean(s[3])) : qRgb(mean(s[0]), mean(s[1]), mean(s[2]));
    }
    std::fill(r.sums.begin(), r.sums.end(), 0u);
}

// Adds one RGBA row to the band's sums; with transparency, colours are weighted by their alpha
// (premultiplied), as the result stores them.
void addRow(Reduction& r)
{
    const png_byte* in = r.row.data();
    const png_uint_32 step = png_uint_32(r.reduction);
    for (png_uint_32 x = 0; x < r.width; ++x, in += 4) {
        quint32* s = &r.sums[size_t(x / step) * 4];
        if (r.alpha) {
            const quint32 a = in[3];
            s[0] += (in[0] * a + 127) / 255;
            s[1] += (in[1] * a + 127) / 255;
            s[2] += (in[2] * a + 127) / 255;
            s[3] += a;
        } else {
            s[0] += in[0];
            s[1] += in[1];
            s[2] += in[2];
        }
    }
}

// The decode proper; false when libpng jumped out. Nothing with a destructor is made between
// the setjmp and the end, so a jump leaks nothing.
bool readReduced(Reader& reader, Source& source, Reduction& r, std::stop_token stop)
{
    png_structp png = reader.png;
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_read_fn(png, &source, readFromSource);
    png_read_info(png, reader.info);
    int depth = 0;
    int colour = 0;
    int interlace = 0;
    png_get_IHDR(png, reader.info, &r.width, &r.height, &depth, &colour, &interlace, nullptr, nullptr);
    if (interlace != PNG_INTERLACE_NONE || r.width == 0 || r.height == 0)
        return false;
    r.alpha = (colour & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, reader.info, PNG_INFO_tRNS);
    // Every kind of PNG as 8-bit RGBA.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    if (!r.alpha)
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, reader.info);
    if (png_get_rowbytes(png, reader.info) != png_size_t(r.width) * 4)
        return false;
    const png_uint_32 step = png_uint_32(r.reduction);
    const int outWidth = int((r.width + step - 1) / step);
    const int outHeight = int((r.height + step - 1) / step);
    r.image = QImage(outWidth, outHeight, r.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (r.image.isNull())
        return false;
    r.row.resize(size_t(r.width) * 4);
    r.sums.assign(size_t(outWidth) * 4, 0u);
    png_uint_32 bandTop = 0;
    for (png_uint_32 y = 0; y < r.height; ++y) {
        if ((y & 63) == 0 && stop.stop_requested())
            return false;
        png_read_row(png, r.row.data(), nullptr);
        addRow(r);
        if ((y + 1) % step == 0 || y + 1 == r.height) {
            writeBand(r, bandTop, y + 1);
            bandTop = y + 1;
        }
    }
    r.done = true;
    return true;
}

} // namespace

bool pngReadableInRows(const PictureBytes& bytes)
{
    // The interlace method is the last byte of the header chunk, at offset 28.
    char method = 0;
    return isPng(bytes) && bytes.readAt(28, &method, 1) == 1 && method == 0;
}

QImage decodePngReduced(const PictureBytes& bytes, int reduction, std::stop_token stop)
{
    if (reduction < 1 || reduction > maxReduction || !isPng(bytes))
        return {};
    Reader reader;
    if (!reader.png)
        return {};
    reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        return {};
    Source source{&bytes};
    Reduction r;
    r.reduction = reduction;
    if (!readReduced(reader, source, r, stop) || !r.done)
        return {};
    return std::move(r.image);
}
