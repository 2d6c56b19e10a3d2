// The verification's picture check against a bare full decode of the same JPEG photos, side by
// side on all cores: the check alone, the verification run through the real window,
// QImageReader's full decode and libjpeg-turbo's full decode. Prints seconds and the ratios.
#include "files/files.h"
#include "picture/image_probe.h"
#include "picture/picture_check.h"
#include "photo_set.h"
#include "window_run.h"

#include <QBuffer>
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
    double check = 1e9, run = 1e9, qt = 1e9, libjpeg = 1e9;
};

Figures measure(WindowBench& window, const QString& folder, const std::vector<QString>& paths, int threads, int rounds)
{
    Figures best;
    std::atomic<int> bad{0};
    for (int round = 0; round < rounds; ++round) {
        best.check = std::min(best.check, timed(paths, threads, [&](const QString& path, QByteArray&) {
            thread_local ReadBuffer buffer;
            bad += examinePictureFile(path, buffer).verdict != PictureVerdict::Picture;
        }));
        const WindowBench::Figures run = window.verify(folder);
        bad += int(paths.size()) - run.done;
        best.run = std::min(best.run, run.seconds);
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
    std::printf("%-28s check %7.3f s | run %7.3f s | QImageReader %7.3f s | libjpeg-turbo %7.3f s\n", set, f.check,
                f.run, f.qt, f.libjpeg);
    std::printf("%-28s check / QImageReader full decode = %.2f (goal <= 0.50)   check / libjpeg-turbo full decode = %.2f "
                "(goal <= 0.80)   run / QImageReader full decode = %.2f (goal <= 0.60)\n",
                "", f.check / f.qt, f.check / f.libjpeg, f.run / f.qt);
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const int threads = coreCount();
    WindowBench window(threads);
    QTemporaryDir photosDir, noisyDir;
    if (!photosDir.isValid() || !noisyDir.isValid())
        return 1;

    // 1,000 photos of 1600 x 1200 from 10 different pictures, and 12 different noisy 4000 x 3000 ones.
    const std::vector<QString> photos = writePhotoSet(photosDir.path(), QStringLiteral("photo-"), 1000, 1600, 1200, 6, 10);
    const std::vector<QString> noisy = writePhotoSet(noisyDir.path(), QStringLiteral("noisy-"), 12, 4000, 3000, 40, 12);

    // Best of several rounds: the small noisy set takes a fraction of a second a round, so a
    // single stall of the machine would otherwise decide its figure.
    std::printf("picture check on %d threads, best of 3 rounds (photos) and 9 rounds (noisy)\n", threads);
    report("1000 photos 1600x1200", measure(window, photosDir.path(), photos, threads, 3));
    report("12 noisy photos 4000x3000", measure(window, noisyDir.path(), noisy, threads, 9));
    return 0;
}
