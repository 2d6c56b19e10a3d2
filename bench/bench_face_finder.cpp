// The face finder on one core: building its model once per process, a thread's first search
// (its own copy of the detector), and searches of a portrait at 400 and 800 pixels, each beside
// the reference a click on the stage pays anyway: decoding the same picture from a JPEG of that
// size. Goal for a click that places by the face: the search adds at most 30 ms.
#include "picture/face_finder.h"
#include "bench_support.h"
#include "face_photos.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <thread>

namespace {

// The least thread CPU time of `runs` calls: what the work costs when it has a core to itself.
template <typename F>
double leastMs(int runs, F work)
{
    double least = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = threadCpuMs();
        work();
        least = std::min(least, threadCpuMs() - start);
    }
    return least;
}

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    QImageWriter(&out, "jpeg").write(image);
    return bytes;
}

QImage decoded(const QByteArray& jpeg)
{
    QBuffer in;
    in.setData(jpeg);
    in.open(QIODevice::ReadOnly);
    return QImageReader(&in, "jpeg").read();
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QImage portrait(QStringLiteral(SAMPLE_PICTURES "/astronaut.png"));
    if (portrait.isNull()) {
        std::fprintf(stderr, "no sample portrait\n");
        return 1;
    }
    const long rssBefore = statusKb("VmRSS");
    const double buildMs = leastMs(1, [] { prepareFaceFinder(); });
    const long rssModel = statusKb("VmRSS");
    std::printf("model built once per process: %.0f ms CPU, %ld kB\n", buildMs, rssModel - rssBefore);

    // A new thread's first search against its second: the difference is its copy of the detector.
    const QImage small = portrait.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    double firstMs = 0, secondMs = 0;
    std::thread([&] {
        firstMs = leastMs(1, [&] { findFaces(small); });
        secondMs = leastMs(1, [&] { findFaces(small); });
    }).join();
    std::printf("a thread's first search: %.2f ms CPU, its second %.2f ms\n", firstMs, secondMs);

    // A camera-size photo reduced as the stage shows it, beside the portrait alone.
    const QImage camera = cameraPhoto(portrait);
    const struct {
        const char* what;
        QImage picture;
    } rows[] = {
        {"portrait 400 x 400", small},
        {"portrait 800 x 800", portrait.scaled(800, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation)},
        {"camera photo 400 x 267", camera.scaled(400, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation)},
        {"camera photo 800 x 533", camera.scaled(800, 800, Qt::KeepAspectRatio, Qt::SmoothTransformation)},
    };
    constexpr int runs = 7;
    for (const auto& r : rows) {
        const QByteArray jpeg = jpegOf(r.picture);
        size_t faces = 0;
        const double searchMs = leastMs(runs, [&] { faces = findFaces(r.picture).size(); });
        const double decodeMs = leastMs(runs, [&] { decoded(jpeg); });
        std::printf("%-24s search %6.1f ms CPU, %zu face(s); JPEG decode %5.1f ms; ratio %.1f\n", r.what, searchMs,
                    faces, decodeMs, searchMs / decodeMs);
    }
    return 0;
}
