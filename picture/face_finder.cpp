#include "picture/face_finder.h"

// The program's only reader of dlib's headers: they take seconds to compile.
#include <dlib/image_processing/frontal_face_detector.h>

#include <cmath>
#include <cstring>
#include <exception>
#include <istream>
#include <streambuf>

#include "picture/face_model.h"

namespace {

// Bytes in memory as a stream, which dlib reads without a copy.
class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(std::string_view bytes)
    {
        char* start = const_cast<char*>(bytes.data()); // only ever read
        setg(start, start, start + bytes.size());
    }
};

// The model's plain bytes stored in the program read back: a few milliseconds, where dlib's own
// compressed copy takes most of a second to unpack. The bytes were written by this dlib when
// the program was built, so reading them does not fail; should it (dlib throws), dlib's copy
// still serves.
dlib::frontal_face_detector loadDetector()
{
    const std::string_view bytes = faceModelBytes();
    MemoryBuffer buffer(bytes);
    std::istream in(&buffer);
    dlib::frontal_face_detector detector;
    try {
        dlib::deserialize(detector, in);
        return detector;
    } catch (const std::exception&) {
    }
    try {
        return dlib::get_frontal_face_detector();
    } catch (const std::exception&) {
    }
    return {};
}

// Built once per process. Copying the built detector costs a tenth of a millisecond.
const dlib::frontal_face_detector& sharedDetector()
{
    static const dlib::frontal_face_detector detector = loadDetector();
    return detector;
}

// A search changes the detector it runs on (it keeps the picture's features in it): one
// detector per thread.
dlib::frontal_face_detector& threadDetector()
{
    thread_local dlib::frontal_face_detector detector = sharedDetector();
    return detector;
}

// The picture in grey, as dlib reads it: a quarter faster than in colour, and found alike.
dlib::array2d<unsigned char> dlibPicture(const QImage& picture)
{
    const QImage grey = picture.convertToFormat(QImage::Format_Grayscale8);
    dlib::array2d<unsigned char> out(grey.height(), grey.width());
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(&out[y][0], grey.constScanLine(y), size_t(grey.width()));
    return out;
}

// Faces must score this far above the detector's own threshold. At that threshold the badges
// on a portrait's suit pass for faces at some scales (scoring up to 0.3), and the largest of
// them would place the photo; a frontal face clear of the smallest size found scores 0.8 and more.
constexpr double scoreMargin = 0.5;

} // namespace

void prepareFaceFinder()
{
    sharedDetector();
}

std::vector<QRect> findFaces(const QImage& picture, int side)
{
    if (picture.isNull() || side < 1)
        return {};
    QImage searched = picture;
    if (std::max(picture.width(), picture.height()) > side)
        searched = picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (searched.isNull())
        return {};
    const double sx = double(picture.width()) / searched.width();
    const double sy = double(picture.height()) / searched.height();

    const std::vector<dlib::rectangle> found = threadDetector()(dlibPicture(searched), scoreMargin);
    std::vector<QRect> faces;
    faces.reserve(found.size());
    for (const dlib::rectangle& r : found) {
        // dlib's right and bottom are inclusive, as QRect's are: the box's edges are left and
        // right + 1 in pixel-edge terms, and those are what scale.
        const int left = int(std::lround(r.left() * sx));
        const int top = int(std::lround(r.top() * sy));
        const int right = int(std::lround((r.right() + 1) * sx));
        const int bottom = int(std::lround((r.bottom() + 1) * sy));
        faces.emplace_back(left, top, right - left, bottom - top);
    }
    return faces;
}
