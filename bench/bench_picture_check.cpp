// The verification's picture check against a bare full decode of the same JPEG photos, side by
// side on all cores: the check alone, QImageReader's full decode, libjpeg-turbo's full decode.
// Prints seconds and the check's ratios to both references.
#include "app/files.h"
#include "app/image_probe.h"
#include "verify/check/picture_check.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <jpeglib.h>
#include <thread>
#include <vector>

namespace {

QImage photo(int width, int height, unsigned seed, int noiseAmplitude)
{
    QImage image(width, height, QImage::Format_RGB32);
    quint32 state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int((state >> 16) % unsigned(2 * noiseAmplitude + 1)) - noiseAmplitude;
            const int r = (x * 255 / width + int(seed) * 37) % 256;
            const int g = y * 255 / height;
            const int b = ((x + y) * 255 / (width + height) + 128) % 256;
            line[x] = qRgb(qBound(0, r + noise, 255), qBound(0, g + noise, 255), qBound(0, b + noise, 255));
        }
    }
    return image;
}

QByteArray jpegOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    return bytes;
}

// Runs `work` over every path on `threads` workers; returns seconds.
double timed(const std::vector<QString>& paths, int threads, const std::function<void(const QString&, QByteArray&)>& work)
{
    std::atomic<size_t> next{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            QByteArray scratch;
            for (size_t i; (i = next.fetch_add(1)) < paths.size();)
                work(paths[i], scratch);
        });
    }
    for (std::thread& w : workers)
        w.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool libjpegFullDecode(const QByteArray& bytes)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr); // the photos are sound; an error here would end the run
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGRX; // what Qt's RGB32 holds
    jpeg_start_decompress(&cinfo);
    std::vector<JSAMPLE> pixels(size_t(cinfo.output_width) * cinfo.output_components * cinfo.output_height);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = pixels.data() + size_t(cinfo.output_scanline) * cinfo.output_width * cinfo.output_components;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return pixels[0] != 1 || pixels.back() != 1;
}

struct Figures {
    double check = 1e9, qt = 1e9, libjpeg = 1e9;
};

Figures measure(const std::vector<QString>& paths, int threads, int rounds)
{
    Figures best;
    std::atomic<int> bad{0};
    for (int round = 0; round < rounds; ++round) {
        best.check = std::min(best.check, timed(paths, threads, [&](const QString& path, QByteArray&) {
            thread_local ReadBuffer buffer;
            bad += examinePictureFile(path, buffer).verdict != PictureVerdict::Picture;
        }));
        best.qt = std::min(best.qt, timed(paths, threads, [&](const QString& path, QByteArray& bytes) {
            files::readWhole(path, bytes, qint64(1) << 30);
            QBuffer device(&bytes);
            device.open(QIODevice::ReadOnly);
            QImageReader reader(&device);
            bad += reader.read().isNull();
        }));
        best.libjpeg = std::min(best.libjpeg, timed(paths, threads, [&](const QString& path, QByteArray& bytes) {
            files::readWhole(path, bytes, qint64(1) << 30);
            bad += !libjpegFullDecode(bytes);
        }));
    }
    if (bad)
        std::printf("  (%d files were not judged sound)\n", bad.load());
    return best;
}

void report(const char* set, const Figures& f)
{
    std::printf("%-28s check %7.3f s | QImageReader %7.3f s | libjpeg-turbo %7.3f s\n", set, f.check, f.qt, f.libjpeg);
    std::printf("%-28s check / QImageReader full decode = %.2f (goal <= 0.50)   check / libjpeg-turbo full decode = %.2f (goal <= 0.80)\n",
        "", f.check / f.qt, f.check / f.libjpeg);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    configureImageDecoding();
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;

    // 1,000 photos of 1600 x 1200 from 10 different pictures, and 12 noisy 4000 x 3000 ones.
    std::vector<QString> photos, noisy;
    std::vector<QByteArray> variants(10);
    std::vector<std::thread> makers;
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([&, t] {
            for (size_t v = size_t(t); v < variants.size(); v += size_t(threads))
                variants[v] = jpegOf(photo(1600, 1200, unsigned(v), 6));
        });
    }
    for (std::thread& m : makers)
        m.join();
    makers.clear();
    for (int i = 0; i < 1000; ++i) {
        photos.push_back(dir.path() + QString("/photo-%1.jpg").arg(i));
        files::writeWhole(photos.back(), variants[size_t(i) % variants.size()]);
    }
    noisy.resize(12);
    for (int t = 0; t < threads; ++t) {
        makers.emplace_back([&, t] {
            for (size_t i = size_t(t); i < noisy.size(); i += size_t(threads)) {
                noisy[i] = dir.path() + QString("/noisy-%1.jpg").arg(i);
                files::writeWhole(noisy[i], jpegOf(photo(4000, 3000, unsigned(100 + i), 40)));
            }
        });
    }
    for (std::thread& m : makers)
        m.join();

    std::printf("picture check on %d threads, best of 2 rounds\n", threads);
    report("1000 photos 1600x1200", measure(photos, threads, 2));
    report("12 noisy photos 4000x3000", measure(noisy, threads, 2));
    return 0;
}
