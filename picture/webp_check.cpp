#include "picture/webp_check.h"

#include "picture/decoder_limits.h"
#include "picture/check_share.h"

#include <QByteArray>

#include <algorithm>
#include <optional>

#include <webp/decode.h>
#include <webp/demux.h>

// libwebp decodes at an eighth of the size: every block of the bitstream is still decoded, so
// corrupt and missing data show, while the picture it hands back is small. A still picture is
// fed to the incremental decoder a piece at a time, so a closing window ends a long decode
// and a file too large for the worker's buffer is read from the file; an animation's frames
// are found by libwebp's demuxer, which needs the whole file, and each is decoded in turn.

namespace {

// The first bytes hold the headers that libwebp reads the picture's features from.
constexpr qint64 headBytes = 64 * 1024;
// Bytes handed to the decoder between two looks at the stop token.
constexpr qint64 feedBytes = qint64(1) << 20;
// Tables, row caches and the decoder's state beside the picture's own buffers.
constexpr qint64 workingBytes = qint64(4) << 20;

int eighth(int side)
{
    return std::max(1, (side + 7) / 8);
}

// What libwebp holds while decoding a picture (or frame) of this size: a lossless one keeps all
// its pixels, a lossy one its alpha plane and a few rows of blocks; and the reduced output.
qint64 decodeNeed(int width, int height, bool lossless, bool alpha)
{
    qint64 need = workingBytes;
    if (lossless)
        need = saturatingSum(need, pictureBytes(width, height, 4));
    else if (alpha)
        need = saturatingSum(need, pictureBytes(width, height, 1));
    need = saturatingSum(need, pictureBytes(width, 64, 4));
    return saturatingSum(need, pictureBytes(eighth(width), eighth(height), 4));
}

// The decoder's settings for a picture or frame of this size, reduced to an eighth.
void reduce(WebPDecoderConfig& config, int width, int height)
{
    config.options.use_scaling = 1;
    config.options.scaled_width = eighth(width);
    config.options.scaled_height = eighth(height);
    config.output.colorspace = MODE_RGBA;
}

PictureVerdict verdictOf(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK:
        return PictureVerdict::Picture;
    case VP8_STATUS_BITSTREAM_ERROR:
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: // every byte given, and the decoder still waits for more
        return PictureVerdict::Damaged;
    case VP8_STATUS_OUT_OF_MEMORY:
    case VP8_STATUS_INVALID_PARAM:
    case VP8_STATUS_UNSUPPORTED_FEATURE:
    case VP8_STATUS_USER_ABORT:
        break;
    }
    return PictureVerdict::NoPicture;
}

// A still picture, fed to the incremental decoder from memory or from the file.
VP8StatusCode decodeStill(const PictureBytes& bytes, WebPDecoderConfig& config, std::stop_token stop)
{
    WebPIDecoder* decoder = WebPIDecode(nullptr, 0, &config);
    if (!decoder)
        return VP8_STATUS_OUT_OF_MEMORY;
    QByteArray piece;
    VP8StatusCode status = VP8_STATUS_SUSPENDED;
    for (qint64 fed = 0; status == VP8_STATUS_SUSPENDED && fed < bytes.size();) {
        if (stop.stop_requested()) {
            status = VP8_STATUS_USER_ABORT;
            break;
        }
        const qint64 count = std::min(feedBytes, bytes.size() - fed);
        if (bytes.whole) {
            // The decoder reads the caller's bytes in place, up to the length given.
            status = WebPIUpdate(decoder, reinterpret_cast<const uint8_t*>(bytes.whole->constData()), size_t(fed + count));
        } else {
            piece.resize(count);
            if (bytes.readAt(fed, piece.data(), count) != count)
                break;
            status = WebPIAppend(decoder, reinterpret_cast<const uint8_t*>(piece.constData()), size_t(count));
        }
        fed += count;
    }
    WebPIDelete(decoder);
    WebPFreeDecBuffer(&config.output);
    return status;
}

// Every frame of an animation, each decoded on its own.
VP8StatusCode decodeFrames(const QByteArray& whole, std::stop_token stop)
{
    const WebPData data{reinterpret_cast<const uint8_t*>(whole.constData()), size_t(whole.size())};
    WebPDemuxer* demuxer = WebPDemux(&data);
    if (!demuxer)
        return VP8_STATUS_BITSTREAM_ERROR; // the container is cut or broken
    VP8StatusCode status = VP8_STATUS_OK;
    WebPIterator frame;
    if (WebPDemuxGetFrame(demuxer, 1, &frame)) {
        do {
            if (stop.stop_requested()) {
                status = VP8_STATUS_USER_ABORT;
                break;
            }
            WebPDecoderConfig config;
            WebPInitDecoderConfig(&config);
            reduce(config, frame.width, frame.height);
            status = WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
            WebPFreeDecBuffer(&config.output);
        } while (status == VP8_STATUS_OK && WebPDemuxNextFrame(&frame));
        WebPDemuxReleaseIterator(&frame);
    } else {
        status = VP8_STATUS_BITSTREAM_ERROR;
    }
    WebPDemuxDelete(demuxer);
    return status;
}

} // namespace

PictureVerdict checkWebp(const PictureBytes& bytes, std::stop_token stop)
{
    std::optional<BudgetShare> share; // outlives the decoder and the file's copy
    QByteArray head(std::min(headBytes, bytes.size()), '\0');
    head.resize(std::max<qint64>(bytes.readAt(0, head.data(), head.size()), 0));
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return PictureVerdict::NoPicture;
    if (WebPGetFeatures(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()), &config.input)
        != VP8_STATUS_OK)
        return PictureVerdict::NoPicture;
    const WebPBitstreamFeatures& features = config.input;
    const bool animated = features.has_animation;
    // An animation's frames may be of either kind; the file is read whole for the demuxer.
    qint64 need = decodeNeed(features.width, features.height, animated || features.format == 2, features.has_alpha);
    const bool copyWhole = animated && !bytes.whole;
    if (copyWhole)
        need = saturatingSum(need, bytes.size());
    if (const PictureVerdict shared = takeCheckShare(share, need, stop); shared != PictureVerdict::Picture)
        return shared;
    VP8StatusCode status;
    if (animated) {
        QByteArray copy;
        if (copyWhole) {
            copy.resize(bytes.size());
            if (bytes.readAt(0, copy.data(), copy.size()) != copy.size())
                return PictureVerdict::NoPicture;
        }
        status = decodeFrames(copyWhole ? copy : *bytes.whole, stop);
    } else {
        reduce(config, features.width, features.height);
        status = decodeStill(bytes, config, stop);
    }
    if (stop.stop_requested())
        return PictureVerdict::NoPicture;
    return verdictOf(status);
}
