// The crop stage with a 6000 × 4000 photo: a click until the picture shows and until it is
// whole, zooming from the first picture to 2000 per mille in steps of 50, four turns there, and
// the process's peak memory. Each side runs in a process of its own, so the peaks do not mix:
//  - today's stage ("--new"): the file read and decoded on a worker, a quarter-size picture
//    first, every paint drawing only the stage's area through one transform;
//  - the reference ("--old"): the file read and decoded on the GUI thread, and the whole turned
//    and zoomed picture made again on every change and copied by the paint, done inline here
//    as the stage used to do it.
// Goals: on a click the GUI thread's largest gap <= 16 ms and the picture shown within 50 ms;
// each zoom or turn step <= 16 ms; peak memory at 2000 per mille <= 250 MB.
#include "base/files.h"
#include "bench_support.h"
#include "crop/drawn_picture.h"
#include "crop/stage.h"
#include "photo_set.h"

#include <QApplication>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures {
    double shownMs = 0;    // click to the picture on screen
    double wholeMs = 0;    // click to the whole picture on screen
    double clickGapMs = 0; // the GUI thread's largest gap meanwhile
    double zoomStepMs = 0; // the slowest zoom step, its paint included
    double turnStepMs = 0; // the slowest turn at 2000 per mille, its paint included
    int zoomSteps = 0;
    double peakMb = 0;     // VmHWM at the end
};

void waitExposed(QWidget& widget)
{
    widget.show();
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!(widget.windowHandle() && widget.windowHandle()->isExposed()) && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Today's stage, as the crop page drives it.
Figures measureNew(const QString& photo)
{
    Figures f;
    Stage stage;
    stage.setUp();
    waitExposed(stage);
    stage.repaint();

    // A 1 ms timer's ticks show how long the GUI thread was away.
    QTimer pulse;
    pulse.setInterval(1);
    auto last = Clock::now();
    double largest = 0;
    QObject::connect(&pulse, &QTimer::timeout, [&] {
        largest = std::max(largest, msSince(last));
        last = Clock::now();
    });
    bool shown = false;
    const auto start = Clock::now();
    QObject::connect(&stage, &Stage::pictureArrived, [&](bool whole) {
        stage.repaint();
        if (!shown) {
            shown = true;
            f.shownMs = msSince(start);
        }
        if (whole)
            f.wholeMs = msSince(start);
    });
    pulse.start();
    last = Clock::now();
    stage.showItem(photo);
    stage.repaint();
    while (!stage.pictureWhole())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    f.clickGapMs = std::max(largest, msSince(last));
    pulse.stop();

    while (stage.currentZoom() < 2000) {
        const auto step = Clock::now();
        stage.zoomIn();
        stage.repaint();
        f.zoomStepMs = std::max(f.zoomStepMs, msSince(step));
        ++f.zoomSteps;
    }
    for (int i = 0; i < 4; ++i) {
        const auto step = Clock::now();
        stage.rotate();
        stage.repaint();
        f.turnStepMs = std::max(f.turnStepMs, msSince(step));
    }
    f.peakMb = statusKb("VmHWM") / 1024.0;
    return f;
}

// The stage as it was: one rendered image of the whole picture, turned and zoomed, made again
// on every change, of which a paint copies the part on the stage.
class OldStage {
public:
    QImage picture;
    int angle = 0;
    int zoom = 1000;
    QImage drawn;
    QImage screen{Stage::stageWidth, Stage::stageHeight, QImage::Format_RGB32};

    void render()
    {
        const bool swaps = angle == 90 || angle == 270;
        const QSize turned = swaps ? picture.size().transposed() : picture.size();
        const QSize size((turned.width() * zoom + 500) / 1000, (turned.height() * zoom + 500) / 1000);
        const QSize unturned = swaps ? size.transposed() : size;
        drawn = QImage(); // the old one goes first, as it did
        if (qint64(unturned.width()) * unturned.height() < qint64(picture.width()) * picture.height())
            drawn = picture.scaled(unturned, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                        .transformed(QTransform().rotate(angle));
        else
            drawn = picture.transformed(QTransform().rotate(angle))
                        .scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    void paint()
    {
        QPainter painter(&screen);
        painter.fillRect(screen.rect(), Qt::white);
        painter.drawImage(QPoint(0, 0), drawn, screen.rect());
    }
};

Figures measureOld(const QString& photo)
{
    Figures f;
    OldStage stage;
    const auto start = Clock::now();
    QByteArray bytes;
    files::readWhole(photo, bytes, qint64(512) << 20);
    stage.picture = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    bytes.clear();
    stage.angle = 0;
    stage.zoom = 250;
    stage.render();
    stage.paint();
    f.shownMs = f.wholeMs = f.clickGapMs = msSince(start); // all of it on the GUI thread
    // Every fifth step only: each large one makes hundreds of megabytes.
    for (int zoom = 500; zoom <= 2000; zoom += 250) {
        const auto step = Clock::now();
        stage.zoom = zoom;
        stage.render();
        stage.paint();
        f.zoomStepMs = std::max(f.zoomStepMs, msSince(step));
        ++f.zoomSteps;
    }
    for (int i = 0; i < 4; ++i) {
        const auto step = Clock::now();
        stage.angle = (stage.angle + 90) % 360;
        stage.render();
        stage.paint();
        f.turnStepMs = std::max(f.turnStepMs, msSince(step));
    }
    f.peakMb = statusKb("VmHWM") / 1024.0;
    return f;
}

void print(const Figures& f)
{
    std::printf("%.3f %.3f %.3f %.3f %.3f %d %.1f\n", f.shownMs, f.wholeMs, f.clickGapMs, f.zoomStepMs, f.turnStepMs,
                f.zoomSteps, f.peakMb);
}

bool runSide(const QString& side, const QString& photo, Figures& f)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {side, photo});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 7)
        return false;
    f = {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), v[3].toDouble(), v[4].toDouble(), v[5].toInt(), v[6].toDouble()};
    return true;
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QStringLiteral("--new")) {
        print(measureNew(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--old")) {
        print(measureOld(args[2]));
        return 0;
    }

    QTemporaryDir dir;
    const QString photo = dir.path() + QStringLiteral("/photo.jpg");
    const QByteArray jpeg = jpegOf(photoLike(6000, 4000, 1, 12));
    files::writeWhole(photo, jpeg);
    Figures now, before;
    if (!runSide(QStringLiteral("--new"), photo, now) || !runSide(QStringLiteral("--old"), photo, before)) {
        std::printf("a measuring process failed\n");
        return 1;
    }
    std::printf("crop stage, 6000 x 4000 JPEG of %.1f MB, each side in a process of its own\n", jpeg.size() / 1048576.0);
    std::printf("                               stage   reference   stage/reference\n");
    std::printf("  click: picture shown (ms)  %7.1f   %9.1f   %6.3f\n", now.shownMs, before.shownMs, now.shownMs / before.shownMs);
    std::printf("  click: whole picture (ms)  %7.1f   %9.1f   %6.3f\n", now.wholeMs, before.wholeMs, now.wholeMs / before.wholeMs);
    std::printf("  click: largest gap (ms)    %7.1f   %9.1f   %6.3f\n", now.clickGapMs, before.clickGapMs,
                now.clickGapMs / before.clickGapMs);
    std::printf("  zoom to 2000: slowest step %7.1f   %9.1f   %6.3f   (%d steps against %d)\n", now.zoomStepMs,
                before.zoomStepMs, now.zoomStepMs / before.zoomStepMs, now.zoomSteps, before.zoomSteps);
    std::printf("  turn at 2000: slowest step %7.1f   %9.1f   %6.3f\n", now.turnStepMs, before.turnStepMs,
                now.turnStepMs / before.turnStepMs);
    std::printf("  peak memory (MB)           %7.1f   %9.1f   %6.3f\n", now.peakMb, before.peakMb, now.peakMb / before.peakMb);
    std::printf("  goals: click gap <= 16 ms %s, shown within 50 ms %s, steps <= 16 ms %s, peak <= 250 MB %s\n",
                verdict(now.clickGapMs <= 16), verdict(now.shownMs <= 50),
                verdict(std::max(now.zoomStepMs, now.turnStepMs) <= 16), verdict(now.peakMb <= 250));
    return 0;
}
