#pragma once
// Photo-like JPEG files for the benchmarks: gradients with noise, written into a folder on
// every core, and a bare parallel full decode of them as the reference.
#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QString>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include "files/files.h"

inline QImage photoLike(int width, int height, unsigned seed, int noiseAmplitude)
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

// A JPEG as Qt writes one; quality -1 is Qt's own default.
inline QByteArray jpegOf(const QImage& image, int quality = 90, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// Runs work(i) for i in [0, count) on `threads` threads; returns when all are done.
inline void onThreads(int count, int threads, const std::function<void(int)>& work)
{
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&next, count, &work] {
            for (int i; (i = next.fetch_add(1)) < count;)
                work(i);
        });
    for (std::thread& t : pool)
        t.join();
}

inline int coreCount()
{
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Writes `count` photos of width × height into `folder`: `distinct` different pictures
// (seeded apart) encoded once and repeated, which keeps a large set quick to make.
inline std::vector<QString> writePhotoSet(const QString& folder, const QString& prefix, int count, int width,
                                          int height, int noise, int distinct = 8)
{
    distinct = std::max(1, std::min(count, distinct));
    std::vector<QByteArray> encoded(distinct);
    onThreads(distinct, coreCount(), [&](int i) { encoded[i] = jpegOf(photoLike(width, height, unsigned(i + 1), noise)); });
    std::vector<QString> paths(count);
    for (int i = 0; i < count; ++i) {
        paths[i] = folder + QLatin1Char('/') + prefix + QString::number(i) + QStringLiteral(".jpg");
        files::writeWhole(paths[i], encoded[i % distinct]);
    }
    return paths;
}

// The reference: every file read and fully decoded with QImageReader, on every core.
inline bool bareFullDecode(const std::vector<QString>& paths)
{
    std::atomic<int> decoded{0};
    onThreads(int(paths.size()), coreCount(), [&](int i) {
        QByteArray bytes;
        if (!files::readWhole(paths[i], bytes, qint64(256) << 20))
            return;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.read().isNull())
            decoded.fetch_add(1);
    });
    return decoded.load() == int(paths.size());
}
