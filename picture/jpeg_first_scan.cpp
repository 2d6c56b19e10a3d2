#include "picture/jpeg_first_scan.h"

#include "picture/decoder_limits.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

// Codes up to this many bits are decoded by one look-up; longer ones bit by bit.
constexpr int lookupBits = 9;

struct Huffman {
    bool defined = false;
    // By the next lookupBits bits: the code's length (0: longer) and its value.
    std::array<quint8, 1 << lookupBits> lookupLength{};
    std::array<quint8, 1 << lookupBits> lookupValue{};
    std::array<int, 17> maxCode{};
    std::array<int, 17> minCode{};
    std::array<int, 17> firstValue{};
    std::array<quint8, 256> values{};
};

struct Component {
    int id = 0;
    int h = 1, v = 1; // sampling factors
    int quant = 0;    // the quantisation table
    int table = 0;    // the DC Huffman table of the first scan
    int blocksX = 0, blocksY = 0;
    std::vector<int> dc; // DC coefficients, one per block, in raster order
};

struct Frame {
    int width = 0, height = 0;
    std::vector<Component> components;
    std::array<std::array<int, 64>, 4> quant{};
    std::array<bool, 4> quantDefined{};
    std::array<Huffman, 4> dcTables;
    int restartInterval = 0;
    bool adobeRgb = false; // an Adobe marker saying three components are RGB, not YCbCr
    int shift = 0;         // the first scan's point transform: its DC values lack that many low bits
    bool interleaved = false;
    qint64 dataStart = -1;
    int hMax = 1, vMax = 1;
    int mcusX = 0, mcusY = 0;
};

int be16(QByteArrayView b, qint64 at)
{
    return quint8(b[at]) << 8 | quint8(b[at + 1]);
}

bool readHuffmanTables(QByteArrayView body, Frame& f)
{
    qint64 at = 0;
    while (at < body.size()) {
        if (at + 17 > body.size())
            return false;
        const int cls = quint8(body[at]) >> 4, id = quint8(body[at]) & 15;
        int total = 0;
        std::array<int, 17> counts{};
        for (int l = 1; l <= 16; ++l)
            total += counts[l] = quint8(body[at + l]);
        if (total > 256 || at + 17 + total > body.size() || id > 3)
            return false;
        if (cls == 0) {
            Huffman& h = f.dcTables[id];
            int code = 0, k = 0;
            for (int l = 1; l <= 16; ++l) {
                h.firstValue[l] = k;
                h.minCode[l] = code;
                code += counts[l];
                k += counts[l];
                h.maxCode[l] = counts[l] ? code - 1 : -1;
                code <<= 1;
            }
            for (int i = 0; i < total; ++i)
                h.values[i] = quint8(body[at + 17 + i]);
            h.lookupLength.fill(0);
            for (int l = 1; l <= lookupBits; ++l)
                for (int code = h.minCode[l]; code <= h.maxCode[l]; ++code) {
                    const int first = code << (lookupBits - l);
                    for (int fill = 0; fill < 1 << (lookupBits - l); ++fill) {
                        h.lookupLength[first | fill] = quint8(l);
                        h.lookupValue[first | fill] = h.values[h.firstValue[l] + code - h.minCode[l]];
                    }
                }
            h.defined = true;
        }
        at += 17 + total;
    }
    return true;
}

bool readQuantTables(QByteArrayView body, Frame& f)
{
    qint64 at = 0;
    while (at < body.size()) {
        const bool wide = quint8(body[at]) >> 4;
        const int id = quint8(body[at]) & 15;
        const qint64 size = 1 + 64 * (wide ? 2 : 1);
        if (id > 3 || at + size > body.size())
            return false;
        for (int i = 0; i < 64; ++i)
            f.quant[id][i] = wide ? be16(body, at + 1 + 2 * i) : quint8(body[at + 1 + i]);
        f.quantDefined[id] = true;
        at += size;
    }
    return true;
}

bool readFrame(QByteArrayView body, Frame& f)
{
    if (body.size() < 6 || quint8(body[0]) != 8)
        return false;
    f.height = be16(body, 1);
    f.width = be16(body, 3);
    const int count = quint8(body[5]);
    if (f.width == 0 || f.height == 0 || (count != 1 && count != 3) || body.size() < 6 + 3 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        Component c;
        c.id = quint8(body[6 + 3 * i]);
        c.h = quint8(body[7 + 3 * i]) >> 4;
        c.v = quint8(body[7 + 3 * i]) & 15;
        c.quant = quint8(body[8 + 3 * i]);
        if (c.h < 1 || c.h > 4 || c.v < 1 || c.v > 4 || c.quant > 3)
            return false;
        f.components.push_back(c);
    }
    return true;
}

// The first scan's header: every component's DC values, first bits.
bool readScan(QByteArrayView body, Frame& f)
{
    if (f.components.empty() || body.size() < 1)
        return false;
    const int count = quint8(body[0]);
    if (count != int(f.components.size()) || body.size() < 4 + 2 * count)
        return false;
    for (int i = 0; i < count; ++i) {
        const int id = quint8(body[1 + 2 * i]);
        Component& c = f.components[i];
        if (c.id != id)
            return false;
        c.table = quint8(body[2 + 2 * i]) >> 4;
        if (c.table > 3 || !f.dcTables[c.table].defined || !f.quantDefined[c.quant])
            return false;
    }
    const int start = quint8(body[1 + 2 * count]), end = quint8(body[2 + 2 * count]);
    const int approximation = quint8(body[3 + 2 * count]);
    if (start != 0 || end != 0 || (approximation >> 4) != 0)
        return false;
    f.shift = approximation & 15;
    f.interleaved = count > 1;
    return true;
}

bool readHeader(QByteArrayView b, Frame& f)
{
    if (b.size() < 4 || quint8(b[0]) != 0xFF || quint8(b[1]) != 0xD8)
        return false;
    bool progressive = false;
    qint64 at = 2;
    while (at + 4 <= b.size()) {
        if (quint8(b[at]) != 0xFF)
            return false;
        const int marker = quint8(b[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += 2;
            continue;
        }
        if (marker == 0xD9)
            return false;
        const int length = be16(b, at + 2);
        if (length < 2 || at + 2 + length > b.size())
            return false;
        const QByteArrayView body = b.sliced(at + 4, length - 2);
        if (marker == 0xC2) {
            progressive = true;
            if (!readFrame(body, f))
                return false;
        } else if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            return false; // a frame of another kind: sequential, lossless or arithmetic-coded
        } else if (marker == 0xC4) {
            if (!readHuffmanTables(body, f))
                return false;
        } else if (marker == 0xDB) {
            if (!readQuantTables(body, f))
                return false;
        } else if (marker == 0xDD) {
            if (body.size() < 2)
                return false;
            f.restartInterval = be16(body, 0);
        } else if (marker == 0xEE) {
            if (body.size() >= 12 && body.startsWith("Adobe"))
                f.adobeRgb = quint8(body[11]) == 0;
        } else if (marker == 0xDA) {
            if (!progressive || !readScan(body, f))
                return false;
            f.dataStart = at + 2 + length;
            break;
        }
        at += 2 + length;
    }
    if (f.dataStart < 0)
        return false;
    for (const Component& c : f.components) {
        f.hMax = std::max(f.hMax, c.h);
        f.vMax = std::max(f.vMax, c.v);
    }
    f.mcusX = (f.width + 8 * f.hMax - 1) / (8 * f.hMax);
    f.mcusY = (f.height + 8 * f.vMax - 1) / (8 * f.vMax);
    for (Component& c : f.components) {
        if (f.interleaved) {
            c.blocksX = f.mcusX * c.h;
            c.blocksY = f.mcusY * c.v;
        } else { // one component on its own: its blocks in rows, as many as cover the picture
            c.blocksX = (f.width + 7) / 8;
            c.blocksY = (f.height + 7) / 8;
        }
    }
    return true;
}

qint64 blockCount(const Frame& f)
{
    qint64 blocks = 0;
    for (const Component& c : f.components)
        blocks = saturatingSum(blocks, saturatingProduct(c.blocksX, c.blocksY));
    return blocks;
}

qint64 need(const Frame& f)
{
    const qint64 values = saturatingProduct(blockCount(f), qint64(sizeof(int)));
    return saturatingSum(values, pictureBytes((f.width + 7) / 8, (f.height + 7) / 8, 4));
}

// Huffman-coded data, most significant bit first, with the stuffed zero after every FF byte
// taken out. A marker ends the data: from there on it reads zeros.
class Bits {
public:
    Bits(QByteArrayView b, qint64 at) : b_(b), at_(at) {}

    // The next `n` (at most 25) bits, left where they are.
    int peek(int n)
    {
        while (count_ <= 56)
            load();
        return int((acc_ >> (64 - n)) & ((1u << n) - 1));
    }
    void skip(int n)
    {
        acc_ <<= n;
        count_ -= n;
    }
    int bits(int n)
    {
        if (n == 0)
            return 0;
        const int v = peek(n);
        skip(n);
        return v;
    }
    // At a restart: the bits left in the byte are fill; the RST marker is passed. False when
    // there is none where it should be, and the data cannot be followed further.
    bool restart()
    {
        acc_ = 0;
        count_ = 0;
        while (at_ + 1 < b_.size() && quint8(b_[at_]) == 0xFF && quint8(b_[at_ + 1]) == 0xFF)
            ++at_;
        if (at_ + 1 < b_.size() && quint8(b_[at_]) == 0xFF && quint8(b_[at_ + 1]) >= 0xD0 && quint8(b_[at_ + 1]) <= 0xD7) {
            at_ += 2;
            atMarker_ = false;
            padding_ = 0;
            return true;
        }
        return false;
    }
    // The data ended at a marker and every bit of it has been used.
    bool ended() const { return atMarker_ && count_ <= padding_; }

private:
    void load()
    {
        acc_ |= quint64(nextByte()) << (56 - count_);
        count_ += 8;
    }
    int nextByte()
    {
        if (atMarker_ || at_ >= b_.size()) {
            atMarker_ = true;
            padding_ += 8;
            return 0;
        }
        const int byte = quint8(b_[at_]);
        if (byte != 0xFF) {
            ++at_;
            return byte;
        }
        if (at_ + 1 < b_.size() && quint8(b_[at_ + 1]) == 0x00) {
            at_ += 2;
            return 0xFF;
        }
        atMarker_ = true; // a marker: the scan's data ends here
        padding_ += 8;
        return 0;
    }

    QByteArrayView b_;
    qint64 at_;
    quint64 acc_ = 0; // bits not yet used, from the top
    int count_ = 0;
    int padding_ = 0; // zero bits loaded past the data's end
    bool atMarker_ = false;
};

// One DC difference; false on a code no table holds.
bool decodeDifference(Bits& in, const Huffman& h, int& difference)
{
    int size;
    const int ahead = in.peek(lookupBits);
    if (const int length = h.lookupLength[ahead]) {
        in.skip(length);
        size = h.lookupValue[ahead];
    } else {
        int code = in.bits(lookupBits);
        int l = lookupBits;
        while (l < 16 && code > h.maxCode[l]) {
            code = code << 1 | in.bits(1);
            ++l;
        }
        if (code > h.maxCode[l])
            return false;
        size = h.values[h.firstValue[l] + code - h.minCode[l]];
    }
    if (size > 15)
        return false;
    if (size == 0) {
        difference = 0;
        return true;
    }
    const int v = in.bits(size);
    difference = v < (1 << (size - 1)) ? v - (1 << size) + 1 : v;
    return true;
}

void decodeScan(QByteArrayView b, Frame& f, std::stop_token stop)
{
    for (Component& c : f.components)
        c.dc.assign(size_t(c.blocksX) * size_t(c.blocksY), 0);
    Bits in(b, f.dataStart);
    std::vector<int> predictions(f.components.size(), 0);
    const int unitsX = f.interleaved ? f.mcusX : f.components[0].blocksX;
    const int unitsY = f.interleaved ? f.mcusY : f.components[0].blocksY;
    int untilRestart = f.restartInterval;
    for (int uy = 0; uy < unitsY; ++uy) {
        if (stop.stop_requested())
            return;
        for (int ux = 0; ux < unitsX; ++ux) {
            if (f.restartInterval > 0) {
                if (untilRestart == 0) {
                    if (!in.restart())
                        return;
                    std::fill(predictions.begin(), predictions.end(), 0);
                    untilRestart = f.restartInterval;
                }
                --untilRestart;
            }
            for (size_t ci = 0; ci < f.components.size(); ++ci) {
                Component& c = f.components[ci];
                const int h = f.interleaved ? c.h : 1, v = f.interleaved ? c.v : 1;
                for (int by = 0; by < v; ++by)
                    for (int bx = 0; bx < h; ++bx) {
                        int difference = 0;
                        if (!decodeDifference(in, f.dcTables[c.table], difference))
                            return;
                        predictions[ci] += difference;
                        const int x = ux * h + bx, y = uy * v + by;
                        c.dc[size_t(y) * size_t(c.blocksX) + size_t(x)] = predictions[ci] * (1 << f.shift);
                    }
            }
            // The data ended early (at a marker that is no restart due now): the rest stays grey.
            if (in.ended() && !(f.restartInterval > 0 && untilRestart == 0))
                return;
        }
    }
}

int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

// A block's mean sample from its DC coefficient, as libjpeg's 1/8 decode computes it.
int sampleOf(const Frame& f, const Component& c, int x, int y)
{
    const int bx = std::min(x * c.h / f.hMax, c.blocksX - 1);
    const int by = std::min(y * c.v / f.vMax, c.blocksY - 1);
    const int dc = c.dc[size_t(by) * size_t(c.blocksX) + size_t(bx)] * f.quant[c.quant][0];
    return clampByte(((dc + 4) >> 3) + 128);
}

QImage pictureOf(const Frame& f)
{
    QImage image((f.width + 7) / 8, (f.height + 7) / 8, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const bool grey = f.components.size() == 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int a = sampleOf(f, f.components[0], x, y);
            if (grey) {
                line[x] = qRgb(a, a, a);
                continue;
            }
            const int b = sampleOf(f, f.components[1], x, y);
            const int c = sampleOf(f, f.components[2], x, y);
            if (f.adobeRgb) {
                line[x] = qRgb(a, b, c);
                continue;
            }
            // YCbCr to RGB as JFIF has it, in 16-bit fixed point.
            const int cb = b - 128, cr = c - 128;
            line[x] = qRgb(clampByte(a + ((91881 * cr + 32768) >> 16)),
                           clampByte(a - ((22554 * cb + 46802 * cr - 32768) >> 16)),
                           clampByte(a + ((116130 * cb + 32768) >> 16)));
        }
    }
    return image;
}

// The header, when this reads the first scan and the data can hold it: Huffman coding spends
// at least one bit on every block's DC value.
bool readable(QByteArrayView bytes, Frame& f)
{
    return readHeader(bytes, f) && saturatingProduct(bytes.size() - f.dataStart, 8) >= blockCount(f);
}

} // namespace

qint64 jpegFirstScanNeed(QByteArrayView bytes)
{
    Frame f;
    return readable(bytes, f) ? need(f) : -1;
}

QImage jpegFirstScan(QByteArrayView bytes, std::stop_token stop)
{
    Frame f;
    if (!readable(bytes, f))
        return {};
    decodeScan(bytes, f, stop);
    if (stop.stop_requested())
        return {};
    return pictureOf(f);
}
