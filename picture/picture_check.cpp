#include "picture/picture_check.h"

#include "picture/decoder_limits.h"
#include "picture/dib_header.h"
#include "files/files.h"
#include "picture/image_probe.h"
#include "picture/bmp_check.h"
#include "picture/gif_check.h"
#include "picture/icon_check.h"
#include "picture/jpeg_check.h"
#include "picture/picture_bytes.h"
#include "picture/picture_device.h"
#include "picture/picture_format.h"
#include "picture/png_check.h"
#include "picture/tiff_check.h"
#include "picture/tiff_stream_check.h"
#include "picture/loadable_readers.h"
#include "picture/webp_check.h"

// The verdict has four answers. No picture: nothing a decoder can show (not a picture at
// all, a header that cannot be read, or a kind of picture neither Qt's readers nor libtiff
// support). Damaged: there is evidence that pixels are missing or wrong: data cut short or
// corrupt. Too large to judge: a sound header whose data cannot be read within the decode
// budget even in pieces, or whose format cannot be read in pieces. JPEG, PNG, GIF, BMP, TIFF,
// WebP and icons get checks of their own, because Qt's readers fill a cut picture with grey and
// accept it, refuse a cut file just as they refuse what they do not support, or need the
// whole picture in memory; a TIFF is decoded by libtiff and a WebP by libwebp, which say
// when their data is broken; for every other format Qt's full decode is the judge. Being too
// large to hold is no fault: a picture beyond the budget is read in pieces and judged like
// any other.

// A member of an archive is held in memory as far as a file is read whole.
static_assert(files::ReadFile::memberHoldCap == ReadBuffer::readCap);

namespace {

// Enough leading bytes for the probe's file-name case (a name is no longer than the system
// allows) and for the signature of every format.
constexpr qint64 headBytes = 4097;

// Damage that the file's layout shows before anything is decoded; Picture when it shows none.
PictureVerdict layoutVerdict(PictureFormat format, const PictureBytes& bytes, const QByteArray& head,
                             std::stop_token stop)
{
    switch (format) {
    case PictureFormat::Gif:
        return checkGif(bytes, stop);
    case PictureFormat::Bmp:
        return checkBmp(head, bytes.size());
    case PictureFormat::Dib:
        return checkBmp(bmpFileHeaderForDib(head, bytes.size()) + head, bytes.size() + 14);
    case PictureFormat::Tiff:
        return tiffDataBeyondEnd(bytes) ? PictureVerdict::Damaged : PictureVerdict::Picture;
    case PictureFormat::Ico: {
        PictureDevice device(bytes, stop);
        return iconDataBeyondEnd(&device) ? PictureVerdict::Damaged : PictureVerdict::Picture;
    }
    default:
        return PictureVerdict::Picture;
    }
}

// A picture too large to decode whole within the budget (or over the decoder's limit) whose
// layout showed no damage: its data read in pieces, where its format can be read so.
PictureVerdict inPieces(PictureFormat format, const PictureBytes& bytes, std::stop_token stop)
{
    switch (format) {
    case PictureFormat::Gif:
        return PictureVerdict::Picture; // its layout check has followed every frame's codes
    case PictureFormat::Tiff:
        return checkTiffStreamed(bytes, stop);
    case PictureFormat::None:
    case PictureFormat::Jpeg:
    case PictureFormat::Png:
    case PictureFormat::Bmp:
    case PictureFormat::Dib:
    case PictureFormat::Webp:
    case PictureFormat::Ico:
    case PictureFormat::Other:
        break;
    }
    return PictureVerdict::TooLargeToJudge;
}

// `ownSize` is the file's own header's, whatever file its first bytes may name.
PictureVerdict judge(PictureFormat format, const PictureBytes& bytes, const QByteArray& head, QSize ownSize,
                     std::stop_token stop)
{
    if (format == PictureFormat::None)
        return PictureVerdict::NoPicture;
    // JPEG and PNG are read a few rows at a time, whatever their size.
    if (format == PictureFormat::Jpeg)
        return checkJpeg(bytes, stop);
    if (format == PictureFormat::Png)
        return checkPng(bytes, stop);
    if (format == PictureFormat::Webp)
        return checkWebp(bytes, stop);
    const PictureVerdict layout = layoutVerdict(format, bytes, head, stop);
    if (layout != PictureVerdict::Picture)
        return layout;
    // A header over the decoder's limit is never decoded whole, however short the file.
    if (!withinAllocationLimit(pictureBytes(ownSize.width(), ownSize.height(), 4)))
        return inPieces(format, bytes, stop);
    switch (toolkitDecode(bytes, format, stop)) {
    case DecodeOutcome::Decoded:
        return PictureVerdict::Picture;
    case DecodeOutcome::Refused:
        // Qt's readers refuse kinds they do not support as they refuse broken data.
        return PictureVerdict::NoPicture;
    case DecodeOutcome::Broken:
        return PictureVerdict::Damaged;
    case DecodeOutcome::TooLarge:
        return inPieces(format, bytes, stop);
    case DecodeOutcome::Cancelled:
        break;
    }
    return PictureVerdict::NoPicture;
}

// The first bytes of an opened file, into `out`.
void readHead(const files::ReadFile& file, QByteArray& out)
{
    out.resize(std::min(headBytes, file.size()));
    out.resize(std::max<qint64>(file.readAt(0, out.data(), out.size()), 0));
}

PictureFormat formatOf(const QByteArray& head, const PictureBytes& file)
{
    PictureDevice device(file, {});
    return sniffPictureFormat(head, &device);
}

QSize measure(const PictureBytes& bytes)
{
    PictureDevice device(bytes, {});
    return measurePicture(&device);
}

} // namespace

PictureFacts examinePictureFile(const QString& path, ReadBuffer& buffer, std::stop_token stop)
{
    files::ReadFile file;
    if (!file.open(path))
        return {file.encrypted() ? PictureVerdict::Encrypted : PictureVerdict::NoPicture, 0, 0};
    QByteArray& bytes = buffer.bytes();
    readHead(file, bytes);
    const QByteArray head(bytes.constData(), bytes.size());
    const PictureBytes streamed{nullptr, &file};
    const PictureFormat format = formatOf(head, streamed);
    const QString named = probeNamedPath(head);
    if (format == PictureFormat::None) {
        // A file that no decoder claims is never read further, whatever its size.
        buffer.recycle();
        const QSize size = named.isEmpty() ? QSize(0, 0) : probeImageSize(head);
        return {PictureVerdict::NoPicture, size.width(), size.height()};
    }
    // Files above the cap, or grown past it since they were opened, are judged in pieces.
    PictureBytes picture = streamed;
    if (file.size() <= ReadBuffer::readCap && file.readAll(bytes, ReadBuffer::readCap))
        picture = PictureBytes{&bytes, nullptr};
    const QSize ownSize = measure(picture);
    const PictureVerdict verdict = judge(format, picture, head, ownSize, stop);
    buffer.recycle();
    const QSize size = named.isEmpty() ? ownSize : probeImageSize(head);
    return {verdict, size.width(), size.height()};
}

QSize probePictureFile(const QString& path)
{
    files::ReadFile file;
    if (!file.open(path))
        return {0, 0};
    QByteArray head;
    readHead(file, head);
    if (!probeNamedPath(head).isEmpty())
        return probeImageSize(head);
    return measure(PictureBytes{nullptr, &file});
}
