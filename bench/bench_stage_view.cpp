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
// The first picture of a 24 MP photo (6000 × 4000, from a real photo where one is installed):
// a baseline JPEG with the camera's Exif thumbnail and a progressive JPEG, each clicked on the
// stage in a process of its own, against the reference measured in the same run: the quarter-
// size decode the stage used to wait for before it showed anything. Goal: <= 50 ms for both,
// the GUI thread's largest gap <= 16 ms. "--first-picture" runs this part alone.
// Then two hostile files clicked the same two ways: a progressive JPEG of a few hundred bytes
// whose header claims 15000 × 15000, and a real 15000 × 15000 PNG: how long the GUI thread
// stops, how much memory the process takes, and what the stage shows.
// Last, the first page's row picture: a click on a grid row of a 24 MP photo until its picture
// is shown, the GUI thread's largest gap meanwhile, against the reference measured in the same
// process, alternated with the clicks: the same decode and measure done on the GUI thread, as
// the click did them before. Goal: largest gap <= 16 ms. "--row-picture" runs this part alone.
#include "app/frame.h"
#include "files/files.h"
#include "bench_support.h"
#include "crop/drawn_picture.h"
#include "crop/picture_decode.h"
#include "crop/stage.h"
#include "exif_fixtures.h"
#include "photo_set.h"
#include "picture/display_decode.h"
#include "picture/picture_check.h"
#include "verify/row_inspection.h"
#include "window_run.h"

#include <QApplication>
#include <QBuffer>
#include <QDirIterator>
#include <QImageReader>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
    double shownMs = 0;    // click to the picture on screen
    double wholeMs = 0;    // click to the whole picture on screen
    double clickGapMs = 0; // the GUI thread's largest gap meanwhile
    double idleGapMs = 0;  // the same with nothing to do: what the machine itself costs
    double clickWorkMs = 0; // the GUI thread's own CPU time between two ticks, at most: a gap
                            // longer than this was the thread waiting for a core
    double zoomStepMs = 0; // the slowest zoom step, its paint included
    double turnStepMs = 0; // the slowest turn at 2000 per mille, its paint included
    int zoomSteps = 0;
    double peakMb = 0;     // VmHWM at the end
};

void sendMouse(Stage& stage, QEvent::Type type, QPoint at)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(stage.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
    QCoreApplication::sendEvent(&stage, &event);
}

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

    // A 5 ms timer's ticks show how long the GUI thread was away.
    GapWatch pulse;
    // The machine's own noise first: the pulse for a second with nothing to do.
    pulse.start();
    for (const auto idleEnd = Clock::now() + std::chrono::seconds(1); Clock::now() < idleEnd;)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pulse.stop();
    f.idleGapMs = pulse.gapMs;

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
    stage.showItem(photo);
    stage.repaint();
    // Blocks until something arrives (the pulse at the latest), so the wait takes no core.
    while (!stage.pictureWhole())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    pulse.stop();
    f.clickGapMs = pulse.gapMs;
    f.clickWorkMs = pulse.workMs;

    while (stage.currentZoom() < 2000) {
        const auto step = Clock::now();
        stage.zoomIn();
        stage.repaint();
        f.zoomStepMs = std::max(f.zoomStepMs, msSince(step));
        ++f.zoomSteps;
    }
    // The picture's centre onto the stage's, so that every turn about it still covers the stage.
    const QPoint centre = stage.pictureCorner() + QPoint(stage.pictureShownSize().width() / 2,
                                                         stage.pictureShownSize().height() / 2);
    const QPoint move = QPoint(Stage::stageWidth / 2, Stage::stageHeight / 2) - centre;
    sendMouse(stage, QEvent::MouseButtonPress, {0, 0});
    sendMouse(stage, QEvent::MouseMove, move);
    sendMouse(stage, QEvent::MouseButtonRelease, move);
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

struct Hostile {
    double wholeMs = 0; // click to the end of the load (or of the decode on the GUI thread)
    double gapMs = 0;   // the GUI thread's largest gap meanwhile
    double peakMb = 0;
    QSize shown;        // the size of the largest image the stage draws from; empty: nothing
    double workMs = 0;  // the GUI thread's own CPU time between two ticks, at most
};

Hostile hostileNew(const QString& path)
{
    Hostile h;
    Stage stage;
    stage.setUp();
    waitExposed(stage);
    GapWatch pulse;
    pulse.start();
    const auto start = Clock::now();
    stage.showItem(path);
    stage.repaint();
    while (!stage.pictureWhole())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    stage.repaint();
    h.wholeMs = msSince(start);
    pulse.stop();
    h.gapMs = pulse.gapMs;
    h.workMs = pulse.workMs;
    h.peakMb = statusKb("VmHWM") / 1024.0;
    h.shown = stage.pictureSourceSize();
    return h;
}

Hostile hostileOld(const QString& path)
{
    Hostile h;
    OldStage stage;
    const auto start = Clock::now();
    QByteArray bytes;
    files::readWhole(path, bytes, qint64(512) << 20);
    stage.picture = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
    bytes.clear();
    if (!stage.picture.isNull()) {
        stage.zoom = 250;
        stage.render();
        stage.paint();
    }
    h.wholeMs = h.gapMs = h.workMs = msSince(start);
    h.peakMb = statusKb("VmHWM") / 1024.0;
    h.shown = stage.picture.size();
    return h;
}

void printHostile(const Hostile& h)
{
    std::printf("%.3f %.3f %.1f %d %d %.3f\n", h.wholeMs, h.gapMs, h.peakMb, h.shown.width(), h.shown.height(), h.workMs);
}

bool runHostile(const QString& side, const QString& path, Hostile& h)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {side, path});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 6)
        return false;
    h = {v[0].toDouble(), v[1].toDouble(), v[2].toDouble(), QSize(v[3].toInt(), v[4].toInt()), v[5].toDouble()};
    return true;
}

// A 15000 × 15000 PNG of gradients.
QByteArray largePng()
{
    QImage image(15000, 15000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / 15000, y * 255 / 15000, 128);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.write(image);
    return bytes;
}

// A progressive JPEG of 16 × 16 whose frame header says 15000 × 15000.
QByteArray forgedJpeg()
{
    QImage small(16, 16, QImage::Format_RGB32);
    small.fill(Qt::gray);
    QByteArray bytes = jpegOf(small, -1, true);
    const qsizetype sof = bytes.indexOf("\xFF\xC2");
    if (sof < 0)
        return {};
    for (int at : {5, 7}) {
        bytes[sof + at] = char(15000 >> 8);
        bytes[sof + at + 1] = char(15000 & 0xff);
    }
    return bytes;
}

void print(const Figures& f)
{
    std::printf("%.3f %.3f %.3f %.3f %.3f %d %.1f %.3f %.3f\n", f.shownMs, f.wholeMs, f.clickGapMs, f.zoomStepMs,
                f.turnStepMs, f.zoomSteps, f.peakMb, f.idleGapMs, f.clickWorkMs);
}

bool runSide(const QString& side, const QString& photo, Figures& f)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {side, photo});
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return false;
    const QList<QByteArray> v = child.readAllStandardOutput().trimmed().split(' ');
    if (v.size() != 9)
        return false;
    f.shownMs = v[0].toDouble();
    f.wholeMs = v[1].toDouble();
    f.clickGapMs = v[2].toDouble();
    f.zoomStepMs = v[3].toDouble();
    f.turnStepMs = v[4].toDouble();
    f.zoomSteps = v[5].toInt();
    f.peakMb = v[6].toDouble();
    f.idleGapMs = v[7].toDouble();
    f.clickWorkMs = v[8].toDouble();
    return true;
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

// A real photo to make the 24 MP files from: a raster wallpaper of Debian's wallpaper packages,
// else a photo of scikit-image's samples; empty when neither is installed.
QString realPhoto()
{
    for (const char* folder : {"/usr/share/wallpapers", "/usr/share/backgrounds"}) {
        QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.jpg"), QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        if (it.hasNext())
            return it.next();
    }
    const QString sample = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/coffee.png");
    return QFile::exists(sample) ? sample : QString();
}

// The photo at 6000 × 4000 with a sensor's grain over it, as a camera's 24 MP file holds it
// (an enlarged picture without grain would compress, and decode, far too easily).
QImage cameraSizePhoto(const QString& source)
{
    const QImage photo = source.isEmpty() ? QImage() : QImage(source);
    if (photo.isNull())
        return photoLike(6000, 4000, 3, 12);
    QImage large = photo.convertToFormat(QImage::Format_RGB32)
                       .scaled(6000, 4000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    quint32 state = 12345;
    for (int y = 0; y < large.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(large.scanLine(y));
        for (int x = 0; x < large.width(); ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = int((state >> 16) % 17u) - 8;
            const QRgb c = line[x];
            line[x] = qRgb(qBound(0, qRed(c) + noise, 255), qBound(0, qGreen(c) + noise, 255), qBound(0, qBlue(c) + noise, 255));
        }
    }
    return large;
}

// The reference: the quarter-size decode as the stage's worker does it, the file read first,
// the best of three.
double scaledDecodeMs(const QString& path)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        QByteArray bytes;
        files::readWhole(path, bytes, qint64(512) << 20);
        decodeFirstPicture(PictureBytes{&bytes, nullptr}, 4, {});
        best = std::min(best, msSince(start));
    }
    return best;
}

bool measureFirstPictures(const QString& folder)
{
    const QString source = realPhoto();
    const QImage photo = cameraSizePhoto(source);
    QImage small = photo.scaled(160, 120, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray thumbnail = exiffixtures::jpegBytes(small, 75);
    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
    } photos[] = {
        {"baseline JPEG with an Exif thumbnail", QStringLiteral("baseline.jpg"),
         exiffixtures::withExif(jpegOf(photo), 1, thumbnail)},
        {"progressive JPEG", QStringLiteral("progressive.jpg"), jpegOf(photo, 90, true)},
    };
    std::printf("stage's first picture of a 6000 x 4000 photo made from %s\n",
                source.isEmpty() ? "generated gradients (no real photo installed)" : qPrintable(source));
    std::printf("                                          stage   reference   stage/reference   largest gap\n");
    bool shownMet = true, gapMet = true;
    for (const auto& file : photos) {
        const QString path = folder + QLatin1Char('/') + file.name;
        files::writeWhole(path, file.bytes);
        const double reference = scaledDecodeMs(path);
        Figures f;
        if (!runSide(QStringLiteral("--new"), path, f)) {
            std::printf("a measuring process failed\n");
            return false;
        }
        std::printf("  %-36s (%4.1f MB) %5.1f ms  %7.1f ms   %6.3f          %5.1f ms\n", file.what,
                    file.bytes.size() / 1048576.0, f.shownMs, reference, f.shownMs / reference, f.clickGapMs);
        std::printf("  %-36s            whole picture on screen after %.1f ms; the GUI thread's own work\n"
                    "  %-36s            between two ticks at most %.1f ms, its largest gap idle %.1f ms\n",
                    "", f.wholeMs, "", f.clickWorkMs, f.idleGapMs);
        shownMet = shownMet && f.shownMs <= 50;
        gapMet = gapMet && f.clickGapMs <= 16;
    }
    std::printf("  (reference: the quarter-size decode the stage showed first before, measured here)\n");
    std::printf("  goals for both: first picture <= 50 ms %s, largest gap <= 16 ms %s (a gap far beyond the\n"
                "  GUI thread's own work is the thread waiting for a core)\n", verdict(shownMet), verdict(gapMet));
    return true;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// In a process of its own: the window on `folder` (two copies of the photo), five clicks on its
// rows and five decodes on the GUI thread, alternated. Prints the medians and the idle gap.
void measureRowClicks(const QString& folder)
{
    WindowBench bench(5);
    bench.choose(folder);
    double idleGap = 0;
    {
        GuiPulse idle;
        for (const auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const std::vector<double> gaps = idle.stop();
        idleGap = *std::max_element(gaps.begin(), gaps.end());
    }
    const QString files[] = {folder + QStringLiteral("/a.jpg"), folder + QStringLiteral("/b.jpg")};
    std::vector<double> clickGaps, clickShown, guiGaps, guiShown;
    for (int i = 0; i < 5; ++i) {
        const WindowBench::RowClick click = bench.clickRow(1 + i % 2);
        clickGaps.push_back(click.largestGapMs);
        clickShown.push_back(click.shownMs);
        const QString path = files[i % 2];
        const WindowBench::RowClick onGui = WindowBench::onGuiThread([&path] {
            DisplayRequest request;
            request.box = rowPictureSize;
            decodeFileForDisplay(path, request, {});
            probePictureFile(path);
        });
        guiGaps.push_back(onGui.largestGapMs);
        guiShown.push_back(onGui.shownMs);
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f\n", median(clickGaps), median(clickShown), median(guiGaps), median(guiShown),
                idleGap);
}

bool measureRowPicture(const QString& folder)
{
    const QString source = realPhoto();
    const QByteArray jpeg = jpegOf(cameraSizePhoto(source));
    for (const char* name : {"a.jpg", "b.jpg"})
        files::writeWhole(folder + QLatin1Char('/') + QString::fromLatin1(name), jpeg);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--row"), folder});
    const QList<QByteArray> v = child.waitForFinished(600000) && child.exitCode() == 0
        ? child.readAllStandardOutput().trimmed().split(' ')
        : QList<QByteArray>();
    if (v.size() != 5) {
        std::printf("a measuring process failed\n");
        return false;
    }
    const double clickGap = v[0].toDouble(), clickShown = v[1].toDouble();
    const double guiGap = v[2].toDouble(), guiShown = v[3].toDouble(), idleGap = v[4].toDouble();
    std::printf("row picture of the first page, a 6000 x 4000 JPEG of %.1f MB made from %s,\n"
                "medians of five clicks each, alternated in one process\n", jpeg.size() / 1048576.0,
                source.isEmpty() ? "generated gradients (no real photo installed)" : qPrintable(source));
    std::printf("                                 click   reference   click/reference\n");
    std::printf("  GUI thread's largest gap (ms) %6.1f   %9.1f   %6.3f\n", clickGap, guiGap, clickGap / guiGap);
    std::printf("  picture shown after (ms)      %6.1f   %9.1f\n", clickShown, guiShown);
    std::printf("  (reference: the decode and measure on the GUI thread, as the click did them before; with\n"
                "  nothing to do the GUI thread's largest gap is %.1f ms, the machine's own noise)\n", idleGap);
    std::printf("  goal: largest gap <= 16 ms %s\n", verdict(clickGap <= 16));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3)
        configureProcess(); // the decoder's limits as the program sets them
    if (args.size() == 3 && args[1] == QStringLiteral("--new-hostile")) {
        printHostile(hostileNew(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--old-hostile")) {
        printHostile(hostileOld(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--row")) {
        measureRowClicks(args[2]);
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--new")) {
        print(measureNew(args[2]));
        return 0;
    }
    if (args.size() == 3 && args[1] == QStringLiteral("--old")) {
        print(measureOld(args[2]));
        return 0;
    }

    QTemporaryDir dir;
    if (args.size() == 2 && args[1] == QStringLiteral("--first-picture"))
        return measureFirstPictures(dir.path()) ? 0 : 1;
    if (args.size() == 2 && args[1] == QStringLiteral("--row-picture"))
        return measureRowPicture(dir.path()) ? 0 : 1;
    const QString photo = dir.path() + QStringLiteral("/photo.jpg");
    const QByteArray jpeg = jpegOf(photoLike(6000, 4000, 1, 12));
    files::writeWhole(photo, jpeg);
    // The floor under "shown": the quarter-size decode alone, bare and as the stage's worker
    // does it (format, header, budget share, then the same decode).
    const auto bareStart = Clock::now();
    {
        QByteArray shared = jpeg;
        QBuffer buffer(&shared);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setScaledSize(QSize(1500, 1000));
        reader.read();
    }
    const double bareQuarterMs = msSince(bareStart);
    const auto firstStart = Clock::now();
    decodeFirstPicture(PictureBytes{&jpeg, nullptr}, 4, {});
    const double firstMs = msSince(firstStart);
    Figures now, before;
    if (!runSide(QStringLiteral("--new"), photo, now) || !runSide(QStringLiteral("--old"), photo, before)) {
        std::printf("a measuring process failed\n");
        return 1;
    }
    std::printf("crop stage, 6000 x 4000 JPEG of %.1f MB, each side in a process of its own\n", jpeg.size() / 1048576.0);
    std::printf("                               stage   reference   stage/reference\n");
    std::printf("  click: picture shown (ms)  %7.1f   %9.1f   %6.3f\n", now.shownMs, before.shownMs, now.shownMs / before.shownMs);
    std::printf("  quarter-size decode alone: %.1f ms as the stage's worker does it, %.1f ms bare\n", firstMs,
                bareQuarterMs);
    std::printf("  click: whole picture (ms)  %7.1f   %9.1f   %6.3f\n", now.wholeMs, before.wholeMs, now.wholeMs / before.wholeMs);
    std::printf("  click: largest gap (ms)    %7.1f   %9.1f   %6.3f\n", now.clickGapMs, before.clickGapMs,
                now.clickGapMs / before.clickGapMs);
    std::printf("  click: the GUI thread's own work between two ticks, at most %.1f ms; with nothing to do its\n"
                "  largest gap is %.1f ms (the machine's own noise)\n", now.clickWorkMs, now.idleGapMs);
    std::printf("  zoom to 2000: slowest step %7.1f   %9.1f   %6.3f   (%d steps against %d)\n", now.zoomStepMs,
                before.zoomStepMs, now.zoomStepMs / before.zoomStepMs, now.zoomSteps, before.zoomSteps);
    std::printf("  turn at 2000: slowest step %7.1f   %9.1f   %6.3f\n", now.turnStepMs, before.turnStepMs,
                now.turnStepMs / before.turnStepMs);
    std::printf("  peak memory (MB)           %7.1f   %9.1f   %6.3f\n", now.peakMb, before.peakMb, now.peakMb / before.peakMb);
    std::printf("  goals: click gap <= 16 ms %s, shown within 50 ms %s, steps <= 16 ms %s, peak <= 250 MB %s\n",
                verdict(now.clickGapMs <= 16), verdict(now.shownMs <= 50),
                verdict(std::max(now.zoomStepMs, now.turnStepMs) <= 16), verdict(now.peakMb <= 250));

    if (!measureFirstPictures(dir.path()))
        return 1;

    const struct {
        const char* what;
        QString name;
        QByteArray bytes;
    } hostile[] = {{"forged 15000 x 15000 progressive JPEG", QStringLiteral("forged.jpg"), forgedJpeg()},
                   {"real 15000 x 15000 PNG", QStringLiteral("large.png"), largePng()}};
    for (const auto& file : hostile) {
        const QString path = dir.path() + QLatin1Char('/') + file.name;
        files::writeWhole(path, file.bytes);
        Hostile a, b;
        if (!runHostile(QStringLiteral("--new-hostile"), path, a) || !runHostile(QStringLiteral("--old-hostile"), path, b)) {
            std::printf("a measuring process failed\n");
            return 1;
        }
        std::printf("%s of %lld bytes, clicked     stage   reference   stage/reference\n", file.what,
                    qint64(file.bytes.size()));
        std::printf("  GUI thread's largest gap (ms) %8.1f   %9.1f   %6.3f\n", a.gapMs, b.gapMs, a.gapMs / b.gapMs);
        std::printf("  its own work between ticks    %8.1f   %9.1f\n", a.workMs, b.workMs);
        std::printf("  until the load ends (ms)      %8.1f   %9.1f\n", a.wholeMs, b.wholeMs);
        std::printf("  peak memory (MB)              %8.1f   %9.1f   %6.3f\n", a.peakMb, b.peakMb, a.peakMb / b.peakMb);
        std::printf("  drawn from                    %5d x %-5d %5d x %d\n", a.shown.width(), a.shown.height(),
                    b.shown.width(), b.shown.height());
    }
    return measureRowPicture(dir.path()) ? 0 : 1;
}
