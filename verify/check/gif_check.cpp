/*
 * Judges GIF bytes by decoding them with giflib through a read callback over PictureBytes.
 * checkGif opens a decoder on a cursor at offset 0, and walk reads records up to the trailer,
 * decoding each frame and skipping extension blocks. Once one frame has decoded, a later failure
 * counts as damage rather than no picture.
 */
#include "verify/check/gif_check.h"

#include <QImageReader>

#include <gif_lib.h>
#include <vector>

namespace {

// Read position shared with readGif through the decoder's user data; it advances only by bytes
// actually read.
struct Cursor {
    const PictureBytes* bytes;
    qint64 offset;
};

int readGif(GifFileType* gif, GifByteType* data, int count)
{
    auto* cursor = static_cast<Cursor*>(gif->UserData);
    const qint64 got = cursor->bytes->readAt(cursor->offset, reinterpret_cast<char*>(data), count);
    // A failed or empty read hands back zero bytes, so giflib sees a short read.
    if (got <= 0)
        return 0;
    cursor->offset += got;
    return int(got);
}

bool withinAllocationLimit(qint64 width, qint64 height)
{
    // The limit is in megabytes: 256 shifts to 268435456 bytes, checked at four bytes per pixel.
    // Zero or less means no limit.
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit <= 0 || width * height * 4 <= limit;
}

// Walks the records up to the trailer, decoding every frame line by line into one row.
PictureVerdict walk(GifFileType* gif)
{
    // A logical screen over the limit is refused before any frame is read.
    if (!withinAllocationLimit(gif->SWidth, gif->SHeight))
        return PictureVerdict::NoPicture;
    std::vector<GifPixelType> row;
    int frames = 0;
    for (;;) {
        GifRecordType type;
        if (DGifGetRecordType(gif, &type) == GIF_ERROR)
            return frames ? PictureVerdict::Damaged : PictureVerdict::NoPicture;
        switch (type) {
        case IMAGE_DESC_RECORD_TYPE: {
            if (DGifGetImageDesc(gif) == GIF_ERROR)
                return PictureVerdict::Damaged;
            const int width = gif->Image.Width;
            const int height = gif->Image.Height;
            if (width <= 0 || height <= 0 || !withinAllocationLimit(width, height))
                return PictureVerdict::Damaged;
            // One row buffer serves every frame, resized to that frame's width.
            row.resize(size_t(width));
            for (int y = 0; y < height; ++y) {
                if (DGifGetLine(gif, row.data(), width) == GIF_ERROR)
                    return PictureVerdict::Damaged;
            }
            ++frames;
            break;
        }
        case EXTENSION_RECORD_TYPE: {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR)
                return PictureVerdict::Damaged;
            // Sub-blocks are skipped until giflib reports the terminator with a null block.
            while (block) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR)
                    return PictureVerdict::Damaged;
            }
            break;
        }
        case TERMINATE_RECORD_TYPE:
            return frames ? PictureVerdict::Picture : PictureVerdict::NoPicture;
        default:
            return frames ? PictureVerdict::Damaged : PictureVerdict::NoPicture;
        }
    }
}

} // namespace

bool looksLikeGif(const QByteArray& head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

PictureVerdict checkGif(const PictureBytes& bytes)
{
    Cursor cursor{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&cursor, readGif, &error);
    if (!gif)
        return PictureVerdict::NoPicture;
    const PictureVerdict verdict = walk(gif);
    // The decoder is closed whatever the verdict.
    DGifCloseFile(gif, &error);
    return verdict;
}
