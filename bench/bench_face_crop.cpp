// `batchpic crop` over 24 camera-size photos (6000 × 4000 JPEG, a portrait composed into a
// landscape) on both cores, against `vipsthumbnail --size 316x372 --smartcrop attention` (the
// batch tool an office would otherwise pick) run two at a time over the same files, one
// process a core, in the same run. The landscapes are the desktop's wallpapers when there are
// any as PNG or JPEG, else drawn here.
#include <QCoreApplication>
#include <QDirIterator>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

#include "bench_support.h"
#include "photo_set.h"

namespace {

constexpr int photoCount = 24;
constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;

QStringList wallpapers()
{
    QStringList found;
    for (const char* root : {"/usr/share/wallpapers", "/usr/share/backgrounds"}) {
        QDirIterator it(QString::fromLatin1(root), {QStringLiteral("*.png"), QStringLiteral("*.jpg"), QStringLiteral("*.jpeg")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A landscape: sky over hills, with noise as a camera's sensor adds.
QImage drawnLandscape(unsigned seed)
{
    QImage scene = photoLike(photoWidth, photoHeight, seed, 6);
    QPainter painter(&scene);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(60 + int(seed * 13 % 60), 120, 70));
    QPolygon hills;
    hills << QPoint(0, photoHeight);
    for (int x = 0; x <= photoWidth; x += 200)
        hills << QPoint(x, photoHeight / 2 + int((x * 7 + seed * 911) % 900));
    hills << QPoint(photoWidth, photoHeight);
    painter.drawPolygon(hills);
    return scene;
}

bool runTogether(std::vector<QProcess*>& processes)
{
    bool ok = true;
    for (QProcess* p : processes) {
        p->waitForFinished(-1);
        ok = ok && p->exitStatus() == QProcess::NormalExit;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString vips = QStringLiteral("/usr/bin/vipsthumbnail");
    const QImage portrait(QStringLiteral(SAMPLE_PICTURES "/astronaut.png"));
    if (portrait.isNull()) {
        std::printf("no sample portrait\n");
        return 1;
    }
    const QStringList papers = wallpapers();
    std::printf("face crop of %d photos %dx%d, 2 at a time, against vipsthumbnail --smartcrop attention; backgrounds: %s\n",
                photoCount, photoWidth, photoHeight, papers.isEmpty() ? "drawn" : "wallpapers");

    QTemporaryDir dir;
    const QString src = dir.path() + QStringLiteral("/src");
    const QString outCrop = dir.path() + QStringLiteral("/crop");
    const QString outVips = dir.path() + QStringLiteral("/vips");
    for (const QString& f : {src, outCrop, outVips})
        files::makeFolder(f);
    QStringList paths;
    for (int i = 0; i < photoCount; ++i)
        paths << src + QStringLiteral("/photo%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
    onThreads(photoCount, coreCount(), [&](int i) {
        QImage scene = papers.isEmpty() ? drawnLandscape(unsigned(i + 1))
                                        : QImage(papers[i % papers.size()])
                                              .scaled(photoWidth, photoHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                              .convertToFormat(QImage::Format_RGB32);
        // The portrait off centre, large enough that its face is a tenth of the photo's long
        // side or more, as on a photo taken for an ID (the finder's least).
        const int side = 2800 + (i * 397) % 1200;
        const QRect where((i * 1231) % (photoWidth - side), (i * 677) % (photoHeight - side), side, side);
        {
            QPainter painter(&scene);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(where, portrait);
        }
        files::writeWhole(paths[i], jpegOf(scene, 90));
    });

    // The page cache warmed alike for both.
    for (const QString& p : paths) {
        QByteArray bytes;
        files::readWhole(p, bytes, qint64(64) << 20);
    }

    auto start = std::chrono::steady_clock::now();
    QProcess crop;
    crop.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    crop.start(QStringLiteral(BATCHPIC_EXE), QStringList{QStringLiteral("crop"), QStringLiteral("--out"), outCrop,
                                                         QStringLiteral("--threads"), QStringLiteral("2"), src});
    crop.waitForFinished(-1);
    const double ours = secondsSince(start);
    const QList<QByteArray> lines = crop.readAllStandardOutput().split('\n');
    const auto cropped = std::count_if(lines.begin(), lines.end(), [](const QByteArray& l) { return l.contains("\t已裁剪\t"); });

    if (::access(vips.toLocal8Bit().constData(), X_OK) != 0) {
        std::printf("  batchpic crop: %.2f s, %d of %d cropped (status %d); vipsthumbnail not installed, no comparison\n",
                    ours, int(cropped), photoCount, crop.exitCode());
        return 0;
    }
    // Two processes, each over half of the photos one after another, each on one core.
    start = std::chrono::steady_clock::now();
    std::vector<QProcess*> halves;
    for (int half = 0; half < 2; ++half) {
        auto* p = new QProcess(&app);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VIPS_CONCURRENCY"), QStringLiteral("1"));
        p->setProcessEnvironment(env);
        QStringList args{QStringLiteral("--size"), QStringLiteral("316x372"), QStringLiteral("--smartcrop"),
                         QStringLiteral("attention"), QStringLiteral("-o"), outVips + QStringLiteral("/%s.jpg")};
        for (int i = half; i < photoCount; i += 2)
            args << paths[i];
        p->start(vips, args);
        halves.push_back(p);
    }
    const bool vipsRan = runTogether(halves);
    const double theirs = secondsSince(start);
    const double ratio = ours / theirs;
    std::printf("  batchpic crop: %.2f s (%d of %d cropped, status %d); vipsthumbnail: %.2f s%s; ratio %.2f (goal <= 1.00)%s\n",
                ours, int(cropped), photoCount, crop.exitCode(), theirs, vipsRan ? "" : " (failed)", ratio,
                ratio <= 1.0 && cropped == photoCount ? "" : "  OUTSIDE");
    return 0;
}
