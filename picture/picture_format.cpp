/*
 * Names a file's format from its first bytes. The formats that have checks of their own are tried
 * by signature in a fixed order. Only when none of them matches is the device put to the loaded
 * readers' claim, and then it is rewound.
 */
#include "picture/picture_format.h"

#include "picture/dib_header.h"
#include "picture/bmp_check.h"
#include "picture/gif_check.h"
#include "picture/jpeg_check.h"
#include "picture/loadable_readers.h"

namespace {

// False when `head` is shorter than `at` + `length`, so a short head never matches.
bool startsWith(const QByteArray& head, const char* signature, qsizetype length, qsizetype at = 0)
{
    return head.size() >= at + length && head.mid(at, length) == QByteArray::fromRawData(signature, length);
}

} // namespace

PictureFormat sniffPictureFormat(const QByteArray& head, QIODevice* device)
{
    if (looksLikeJpeg(head))
        return PictureFormat::Jpeg;
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return PictureFormat::Png;
    if (looksLikeGif(head))
        return PictureFormat::Gif;
    if (looksLikeBmp(head))
        return PictureFormat::Bmp;
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4))
        return PictureFormat::Tiff;
    if (startsWith(head, "RIFF", 4) && startsWith(head, "WEBP", 4, 8))
        return PictureFormat::Webp;
    if (looksLikeDib(head))
        return PictureFormat::Dib;
    // Icons and cursors; Qt's icon reader also claims other files that begin the same way.
    if (startsWith(head, "\0\0\1\0", 4) || startsWith(head, "\0\0\2\0", 4))
        return PictureFormat::Ico;
    if (!device)
        return PictureFormat::None;
    const bool claimed = toolkitClaims(device);
    // The claim reads from the device; rewinding leaves the device at its start for the caller.
    device->seek(0);
    return claimed ? PictureFormat::Other : PictureFormat::None;
}
