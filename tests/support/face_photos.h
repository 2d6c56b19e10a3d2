#pragma once
// Photos with a face where the program has to find it: the astronaut's portrait from
// scikit-image's sample pictures laid off-centre on a large background, stored upright or on
// its side with the EXIF orientation that turns it back, and the same package's cat (no face).
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

// The sample pictures' folder (SAMPLE_PICTURES of the tests that use them).
QImage samplePicture(const QString& folder, const char* name);

// `background` (scaled to fill `size`) with `portrait` drawn over `where`.
QImage composedPhoto(QSize size, const QImage& background, const QImage& portrait, const QRect& where);

// `portrait` off centre to the right and to the top of a 3000 × 2000 photo of one colour, large
// enough that the face is still found once the photo is reduced to the side the stage searches.
// Inline: the benchmarks draw it too, without the tests' library.
inline QImage cameraPhoto(const QImage& portrait)
{
    QImage camera(3000, 2000, QImage::Format_RGB32);
    camera.fill(QColor(96, 120, 104));
    QPainter p(&camera);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(1000, 30, 1946, 1946), portrait);
    return camera;
}

// A landscape-like background of `size`: sky, hills and noise, no face.
QImage sceneBackground(QSize size, unsigned seed);

// The bytes of an APP1 segment holding an Exif block whose first directory has only the
// orientation (tag 274) set to `orientation`, in big-endian ("MM") order.
QByteArray exifOrientationSegment(int orientation);

// A baseline JPEG of `upright` stored as a camera stores it for `orientation` (1, 3, 6 or 8):
// the pixels turned the other way, the tag written right after the start of the image.
QByteArray jpegStoredWithOrientation(const QImage& upright, int orientation, int quality = 90);
