#include "picture/gif_check.h"

#include "picture/decoder_limits.h"
#include "picture/byte_reader.h"

#include <array>

namespace {

quint16 le16(const uchar* p)
{
    return quint16(p[0] | p[1] << 8);
}

bool readInto(ByteReader& in, uchar* out, int count)
{
    for (int i = 0; i < count; ++i) {
        const int b = in.next();
        if (b < 0)
            return false;
        out[i] = uchar(b);
    }
    return true;
}

// The data sub-blocks of one block (an extension, a frame's LZW codes) as one stream.
class SubBlocks {
public:
    static constexpr int end = -1; // the empty block that closes them
    static constexpr int cut = -2; // the file ended first

    explicit SubBlocks(ByteReader& in) : in_(in) {}

    int next()
    {
        while (left_ == 0) {
            if (closed_)
                return end;
            const int length = in_.next();
            if (length < 0)
                return cut;
            closed_ = length == 0;
            left_ = length;
        }
        const int b = in_.next();
        if (b < 0)
            return cut;
        --left_;
        return b;
    }

    // On to the closing block; false when the file ends first.
    bool skipRest()
    {
        for (;;) {
            if (closed_)
                return true;
            if (!in_.skip(left_))
                return false;
            const int length = in_.next();
            if (length < 0)
                return false;
            closed_ = length == 0;
            left_ = length;
        }
    }

private:
    ByteReader& in_;
    int left_ = 0;
    bool closed_ = false;
};

enum class FrameData {
    Whole,            // every pixel of the frame, closed by the empty block
    WholeAtFileEnd,   // every pixel, and then the file ends
    Wrong,            // pixels missing, codes that no table holds, or cut short
};

constexpr int maxCodeBits = 12;
constexpr int tableSize = 1 << maxCodeBits;

// Follows the LZW codes as giflib's decoder reads them (the same code widths, the same
// table), counting the pixels each code stands for instead of writing them. `wanted` is the
// frame's pixel count, `rowPixels` its width.
FrameData walkFrame(ByteReader& in, qint64 wanted, qint64 rowPixels)
{
    const int minCodeSize = in.next();
    if (minCodeSize < 0 || minCodeSize > 8)
        return FrameData::Wrong;
    SubBlocks data(in);
    const int clear = 1 << minCodeSize;
    const int endOfData = clear + 1;
    int bits = minCodeSize + 1;
    int widthLimit = 1 << bits;
    int runningCode = endOfData + 1;
    int nextFree = clear + 2; // the table entry the next code defines
    int last = -1;            // no previous code since the last clear
    std::array<quint16, tableSize> lengths; // pixels each defined entry stands for
    auto lengthOf = [&](int code) -> qint64 { return code < clear ? 1 : lengths[size_t(code)]; };
    quint32 bitBuffer = 0;
    int bitCount = 0;
    qint64 pixels = 0;
    for (;;) {
        while (bitCount < bits) {
            const int b = data.next();
            if (b < 0) {
                if (pixels != wanted)
                    return FrameData::Wrong;
                return b == SubBlocks::end ? FrameData::Whole : FrameData::WholeAtFileEnd;
            }
            bitBuffer |= quint32(b) << bitCount;
            bitCount += 8;
        }
        const int code = int(bitBuffer & ((1u << bits) - 1));
        bitBuffer >>= bits;
        bitCount -= bits;
        if (runningCode < tableSize + 1 && ++runningCode > widthLimit && bits < maxCodeBits) {
            widthLimit <<= 1;
            ++bits;
        }
        if (code == clear) {
            bits = minCodeSize + 1;
            widthLimit = 1 << bits;
            runningCode = endOfData + 1;
            nextFree = clear + 2;
            last = -1;
            continue;
        }
        if (code == endOfData) {
            if (pixels < wanted)
                return FrameData::Wrong;
            // Bytes after the end code are never decoded.
            if (pixels == wanted)
                return data.skipRest() ? FrameData::Whole : FrameData::WholeAtFileEnd;
            // Some writers code more pixels than the frame holds, a row or more; decoders drop
            // the rest and no pixel is missing. A changed byte in the codes makes one string a
            // few pixels longer or shorter, and codes read out of step meet an end code only by
            // chance, with data left after it: both stay damage.
            if (pixels - wanted < rowPixels)
                return FrameData::Wrong;
            const int after = data.next();
            return after == SubBlocks::end ? FrameData::Whole
                 : after == SubBlocks::cut ? FrameData::WholeAtFileEnd
                                           : FrameData::Wrong;
        }
        qint64 length;
        if (code < clear || code < nextFree)
            length = lengthOf(code);
        else if (code == nextFree && last >= 0 && nextFree < tableSize)
            length = lengthOf(last) + 1; // the entry this very code defines
        else
            return FrameData::Wrong;
        if (last >= 0 && nextFree < tableSize) {
            lengths[size_t(nextFree)] = quint16(lengthOf(last) + 1);
            ++nextFree;
        }
        pixels += length;
        last = code;
    }
}

} // namespace

bool looksLikeGif(const QByteArray& head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

PictureVerdict checkGif(const PictureBytes& bytes, std::stop_token stop)
{
    ByteReader in(bytes);
    uchar screen[13]; // signature and logical screen descriptor
    if (!readInto(in, screen, sizeof screen)
        || !looksLikeGif(QByteArray::fromRawData(reinterpret_cast<const char*>(screen), 6)))
        return PictureVerdict::NoPicture;
    if (!withinAllocationLimit(pictureBytes(le16(screen + 6), le16(screen + 8), 4)))
        return PictureVerdict::NoPicture;
    if ((screen[10] & 0x80) && !in.skip(3 << ((screen[10] & 7) + 1)))
        return PictureVerdict::NoPicture;
    int frames = 0;
    for (;;) {
        if (stop.stop_requested())
            return PictureVerdict::NoPicture;
        switch (in.next()) {
        case -1:   // the file ends between blocks: at most the trailer is missing
        case 0x3B: // the trailer
            return frames ? PictureVerdict::Picture : PictureVerdict::NoPicture;
        case 0x21: { // an extension
            if (in.next() < 0 || !SubBlocks(in).skipRest())
                return PictureVerdict::Damaged;
            break;
        }
        case 0x2C: { // a frame
            uchar frame[9];
            if (!readInto(in, frame, sizeof frame))
                return PictureVerdict::Damaged;
            const qint64 width = le16(frame + 4);
            const qint64 height = le16(frame + 6);
            if (width == 0 || height == 0 || !withinAllocationLimit(pictureBytes(width, height, 4)))
                return PictureVerdict::Damaged;
            if ((frame[8] & 0x80) && !in.skip(3 << ((frame[8] & 7) + 1)))
                return PictureVerdict::Damaged;
            switch (walkFrame(in, width * height, width)) {
            case FrameData::Whole:
                ++frames;
                break;
            case FrameData::WholeAtFileEnd:
                return PictureVerdict::Picture;
            case FrameData::Wrong:
                return PictureVerdict::Damaged;
            }
            break;
        }
        default:
            return frames ? PictureVerdict::Damaged : PictureVerdict::NoPicture;
        }
    }
}
