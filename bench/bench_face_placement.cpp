// "人脸定位" on the real window: clicks on a 6000 × 4000 JPEG with a face, the box ticked against
// unticked, alternating in one run. For each click: until the first picture shows, until the
// whole picture is there, and (ticked) until the picture is placed by its face; the GUI
// thread's largest gap meanwhile, beside its largest gap with nothing to do. Two photos: a
// head-and-shoulders shot whose face the quick look finds, and a half figure whose face only
// the search at full side finds. The background is a raster wallpaper from the system's
// wallpaper folders when there is one, else generated.
// Goals: placed within 30 ms of the first picture; the GUI thread's largest gap <= 16 ms.
#include "app/frame.h"
#include "base/globals.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "bench_support.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/face_seeker.h"
#include "crop/stage.h"
#include "photo_set.h"
#include "picture/face_finder.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QImageReader>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The largest raster picture in the system's wallpaper folders, or none.
QString wallpaperPhoto()
{
    QString best;
    qint64 bestSize = 0;
    for (const QString& root : {QStringLiteral("/usr/share/wallpapers"), QStringLiteral("/usr/share/backgrounds")}) {
        QDirIterator it(root, {QStringLiteral("*.jpg"), QStringLiteral("*.jpeg"), QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
        while (it.hasNext()) {
            it.next();
            if (it.fileInfo().size() > bestSize) {
                bestSize = it.fileInfo().size();
                best = it.filePath();
            }
        }
    }
    return best;
}

// A 6000 × 4000 background: the wallpaper stretched over it, else a generated photo.
QImage background(const QString& wallpaper)
{
    const QSize size(6000, 4000);
    if (!wallpaper.isEmpty()) {
        QImageReader reader(wallpaper);
        const QImage read = reader.read();
        if (!read.isNull())
            return read.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                .copy(QRect(QPoint(0, 0), size))
                .convertToFormat(QImage::Format_RGB32);
    }
    return photoLike(size.width(), size.height(), 5, 12);
}

// The part `cut` of the sample portrait drawn into `target` of `photo`.
QImage composed(QImage photo, QRect cut, QRect target)
{
    const QImage portrait(QStringLiteral(SAMPLE_PICTURES "/astronaut.png"));
    QPainter painter(&photo);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, portrait, cut);
    return photo;
}

struct Click {
    double shownMs = 0;
    double wholeMs = 0;
    double placedMs = -1; // none when not placed
    double gapMs = 0;
    double workMs = 0; // the GUI thread's own CPU time between two ticks, at most: a gap longer
                       // than this was the thread waiting for a core
};

class Bench {
public:
    Bench()
    {
        configureProcess();
        constructGlobals();
        auto owned = std::make_unique<BenchDialogs>();
        dialogs = owned.get();
        window = createMainWindow(std::move(owned));
        window->show();
        window->tabs()->setCurrentIndex(1);
        QApplication::processEvents();
        stage = window->findChild<Stage*>(QStringLiteral("动画框1"));
        box = window->findChild<QCheckBox*>(QStringLiteral("选择框_人脸定位"));
        seeker = window->findChild<FaceSeeker*>();
        view = window->findChild<QTreeView*>(QStringLiteral("超级列表框1"));
    }
    ~Bench()
    {
        onMainWindowDestroying(*window);
        window.reset();
        releaseGlobals();
    }

    void list(const QString& folder)
    {
        dialogs->folders.push_back(folder);
        window->findChild<QPushButton*>(QStringLiteral("按钮_选择图片路径"))->click();
        QApplication::processEvents();
    }

    // The GUI thread's largest gap over a second with nothing to do: the machine's own noise.
    double idleGap()
    {
        GapWatch pulse;
        pulse.start();
        for (const auto end = Clock::now() + std::chrono::seconds(1); Clock::now() < end;)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return pulse.gapMs;
    }

    Click click(int row, bool ticked)
    {
        // Ticking places the picture shown: that search ends before the click is timed.
        box->setChecked(ticked);
        while (seeker->busy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QApplication::processEvents();
        Click c;
        bool shown = false;
        bool whole = false;
        bool placed = false;
        GapWatch pulse;
        const auto start = Clock::now();
        // After the page's own handlers: the stage has its picture, or its placement, by then.
        const QMetaObject::Connection arrived = QObject::connect(stage, &Stage::pictureArrived, [&](bool isWhole) {
            stage->repaint();
            if (!shown) {
                shown = true;
                c.shownMs = msSince(start);
            }
            if (isWhole) {
                whole = true;
                c.wholeMs = msSince(start);
            }
        });
        const QMetaObject::Connection sought = QObject::connect(seeker, &FaceSeeker::faceSought, [&](const QRectF& face) {
            stage->repaint();
            placed = true;
            if (!face.isEmpty())
                c.placedMs = msSince(start);
        });
        pulse.start();
        const QRect item = view->visualRect(window->cropPage()->listModel().index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, item.center());
        // Blocks until something arrives (the pulse at the latest), so the wait takes no core.
        while (!whole || (ticked && !placed))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        pulse.stop();
        c.gapMs = pulse.gapMs;
        c.workMs = pulse.workMs;
        QObject::disconnect(arrived);
        QObject::disconnect(sought);
        return c;
    }

private:
    BenchDialogs* dialogs = nullptr;
    std::unique_ptr<MainWindow> window;
    Stage* stage = nullptr;
    QCheckBox* box = nullptr;
    FaceSeeker* seeker = nullptr;
    QTreeView* view = nullptr;
};

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double largest(const std::vector<double>& v)
{
    return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

const char* verdict(bool met)
{
    return met ? "met" : "missed";
}

} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    const int clicks = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    QTemporaryDir dir;
    const QString wallpaper = wallpaperPhoto();
    const QImage back = background(wallpaper);
    const struct {
        const char* what;
        QString name;
        QRect cut;
        QRect target;
    } photos[] = {
        // The face about a quarter of the photo's width: found at the quick look.
        {"head and shoulders", QStringLiteral("a-shot.jpg"), {120, 20, 220, 220}, {1700, 60, 3900, 3900}},
        // The face about a ninth of the photo's width: found only at full side.
        {"half figure", QStringLiteral("b-figure.jpg"), {0, 0, 512, 512}, {2000, 60, 3900, 3900}},
    };
    double sizeMb = 0;
    double searchAloneMs[2] = {0, 0};
    prepareFaceFinder();
    for (int i = 0; i < 2; ++i) {
        const auto& p = photos[i];
        const QImage photo = composed(back, p.cut, p.target);
        const QByteArray jpeg = jpegOf(photo);
        sizeMb = std::max(sizeMb, jpeg.size() / 1048576.0);
        files::writeWhole(dir.path() + QLatin1Char('/') + p.name, jpeg);
        // The search alone, with the machine otherwise idle, on the quarter-size first picture
        // the stage shows: the least of three.
        const QImage first = photo.scaled(photo.size() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        searchAloneMs[i] = 1e300;
        for (int run = 0; run < 3; ++run) {
            const auto start = Clock::now();
            largestFaceForPlacement(first, photo.size());
            searchAloneMs[i] = std::min(searchAloneMs[i], msSince(start));
        }
    }

    Bench bench;
    bench.list(dir.path());
    const double idle = bench.idleGap();
    std::printf("人脸定位 on a click, 6000 x 4000 JPEGs of up to %.1f MB, background %s; median of %d clicks a side,\n"
                "ticked and unticked alternating; the GUI thread's largest gap with nothing to do: %.1f ms\n",
                sizeMb, wallpaper.isEmpty() ? "generated" : qPrintable(wallpaper), clicks, idle);
    for (int row = 0; row < 2; ++row) {
        // One click each first: the pool's threads, the detectors they copy and the file cache.
        bench.click(row, true);
        bench.click(row, false);
        std::vector<double> shown[2], whole[2], gap[2], work[2], added;
        int placed = 0;
        for (int i = 0; i < clicks; ++i)
            for (const bool ticked : {false, true}) {
                const Click c = bench.click(row, ticked);
                shown[ticked].push_back(c.shownMs);
                whole[ticked].push_back(c.wholeMs);
                gap[ticked].push_back(c.gapMs);
                work[ticked].push_back(c.workMs);
                if (ticked && c.placedMs >= 0) {
                    ++placed;
                    added.push_back(c.placedMs - c.shownMs);
                }
            }
        const double addedMs = median(added);
        const double worstGap = largest(gap[1]);
        std::printf("%s (placed by its face in %d of %d ticked clicks)\n", photos[row].what, placed, clicks);
        std::printf("                                     unticked    ticked   ticked/unticked\n");
        std::printf("  click: first picture shown (ms)   %8.1f  %8.1f   %6.3f\n", median(shown[0]), median(shown[1]),
                    median(shown[1]) / median(shown[0]));
        std::printf("  click: whole picture (ms)         %8.1f  %8.1f   %6.3f\n", median(whole[0]), median(whole[1]),
                    median(whole[1]) / median(whole[0]));
        std::printf("  placed by the face after the first picture (ms)  %8.1f   (worst %.1f; the search alone %.1f)\n",
                    addedMs, largest(added), searchAloneMs[row]);
        std::printf("  GUI thread's largest gap (ms), median %8.1f  %8.1f   %6.3f\n", median(gap[0]), median(gap[1]),
                    median(gap[1]) / median(gap[0]));
        std::printf("                               worst  %8.1f  %8.1f\n", largest(gap[0]), worstGap);
        std::printf("  its own work between two ticks (ms), worst %5.1f  %8.1f\n", largest(work[0]), largest(work[1]));
        std::printf("  goals: placed within 30 ms of the first picture %s, largest gap <= 16 ms %s\n",
                    verdict(addedMs <= 30), verdict(worstGap <= 16));
    }
    return 0;
}
