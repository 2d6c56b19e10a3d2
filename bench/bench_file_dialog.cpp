// Opening the program's file dialog on a folder of 60,000 pictures, against the toolkit's own
// dialog on the same folder, each until its list is whole and painted: the time that takes,
// and the GUI thread's largest gap meanwhile (the longest it went without serving a 5 ms
// timer), beside its largest gap with nothing to do. A quarter of the names are GBK bytes,
// which the toolkit's dialog leaves out, so it lists fewer.
// Goals: the program's dialog is whole within twice the toolkit's time, and the GUI thread's
// largest gap while it opens is at most 16 ms.
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "base/file_chooser.h"
#include "base/folder_model.h"
#include "files/files.h"
#include "bench_support.h"
#include "scratch_folder.h"

namespace {
constexpr int fileCount = 60000;
constexpr int rounds = 3;
constexpr double gapGoalMs = 16;
const char* const filter = "*.jpg;*.jpeg;*.bmp (*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[bB][mM][pP])";

using Clock = std::chrono::steady_clock;

struct Opening {
    double seconds = 0;
    double gapMs = 0;
    double workMs = 0; // the GUI thread's own CPU time between two ticks, at most: a gap longer
                       // than this was the thread waiting for a core
    int listed = 0;
};

// Runs `open` (which makes and shows a dialog) and the event loop until `whole` says the list
// is complete, with a 5 ms timer ticking throughout; then one more pass paints it.
Opening measure(const std::function<void()>& open, const std::function<bool()>& whole)
{
    Opening o;
    GapWatch pulse;
    pulse.start();
    const auto start = Clock::now();
    open();
    // Blocks until something arrives (the pulse at the latest), so the wait takes no core.
    while (!whole())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    o.seconds = secondsSince(start);
    pulse.stop();
    o.gapMs = pulse.gapMs;
    o.workMs = pulse.workMs;
    return o;
}

Opening programDialog(const QString& folder, double* sortMs = nullptr)
{
    std::unique_ptr<FileChooser> dialog;
    FolderModel* model = nullptr;
    Opening o = measure(
        [&] {
            dialog = std::make_unique<FileChooser>(nullptr, FileChooser::Kind::OpenFile, QString(), folder,
                                                   QString::fromLatin1(filter));
            dialog->show();
            model = qobject_cast<FolderModel*>(dialog->findChild<QTreeView*>(QStringLiteral("treeView"))->model());
        },
        [&] { return !model->listing(); });
    o.listed = model->rowCount();
    if (sortMs) {
        // A click on a column's header sorts the whole list on the GUI thread: by size, then by
        // name again, the longer of the two.
        for (const int column : {1, 0}) {
            const auto start = Clock::now();
            model->sort(column, Qt::AscendingOrder);
            *sortMs = std::max(*sortMs, secondsSince(start) * 1000);
        }
    }
    return o;
}

// The toolkit's dialog lists on a thread of its own and adds the entries in batches: until it
// holds every name it can read.
Opening toolkitDialog(const QString& folder, int readable)
{
    std::unique_ptr<QFileDialog> dialog;
    QFileSystemModel* model = nullptr;
    Opening o = measure(
        [&] {
            dialog = std::make_unique<QFileDialog>(nullptr, QString(), folder, QString::fromLatin1(filter));
            dialog->setOption(QFileDialog::DontUseNativeDialog);
            model = dialog->findChild<QFileSystemModel*>();
            dialog->show();
        },
        [&] { return model->rowCount(model->index(folder)) >= readable; });
    o.listed = model->rowCount(model->index(folder));
    return o;
}

// The GUI thread's largest gap over a second with nothing to do: the machine's own noise.
double idleGap()
{
    const auto end = Clock::now() + std::chrono::seconds(1);
    return measure([] {}, [end] { return Clock::now() >= end; }).gapMs;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray folder = files::nameToBytes(dir.path());
    for (int i = 0; i < fileCount; ++i) {
        // 照片 in GBK for every fourth name, 身份证 in UTF-8 for the rest.
        const QByteArray name = i % 4 == 0 ? "\xd5\xd5\xc6\xac_" + QByteArray::number(i) + ".jpg"
                                           : "photo_" + QByteArray::number(i) + "_\xe8\xba\xab\xe4\xbb\xbd\xe8\xaf\x81.jpg";
        files::writeWhole(files::nameFromBytes(folder + '/' + name), QByteArray());
    }
    const int readable = fileCount - fileCount / 4;

    programDialog(dir.path()); // warms the file system's caches for both
    const double idle = idleGap();
    std::vector<double> seconds[2], gaps[2], work[2];
    int listed[2] = {0, 0};
    double sortMs = 0;
    for (int round = 0; round < rounds; ++round) {
        const Opening program = programDialog(dir.path(), &sortMs);
        const Opening toolkit = toolkitDialog(dir.path(), readable);
        std::printf("  round %d: program's dialog %d listed in %.3f s, largest gap %.1f ms (work %.1f); "
                    "toolkit's dialog %d listed in %.3f s, largest gap %.1f ms (work %.1f)\n",
                    round + 1, program.listed, program.seconds, program.gapMs, program.workMs, toolkit.listed,
                    toolkit.seconds, toolkit.gapMs, toolkit.workMs);
        const Opening* both[2] = {&program, &toolkit};
        for (int d = 0; d < 2; ++d) {
            seconds[d].push_back(both[d]->seconds);
            gaps[d].push_back(both[d]->gapMs);
            work[d].push_back(both[d]->workMs);
            listed[d] = both[d]->listed;
        }
    }
    const double ratio = median(seconds[0]) / median(seconds[1]);
    const double gap = median(gaps[0]);
    std::printf("file dialog on %d files (medians of %d rounds; GUI thread's largest gap with nothing to do: %.1f ms)\n",
                fileCount, rounds, idle);
    std::printf("                              program's   toolkit's   ratio\n");
    std::printf("  whole list (s)              %9.3f   %9.3f   %5.2f\n", median(seconds[0]), median(seconds[1]), ratio);
    std::printf("  largest gap (ms)            %9.1f   %9.1f   %5.2f\n", gap, median(gaps[1]), gap / median(gaps[1]));
    std::printf("  GUI thread's work in it (ms)%9.1f   %9.1f   %5.2f\n", median(work[0]), median(work[1]),
                median(work[0]) / median(work[1]));
    std::printf("  entries listed              %9d   %9d\n", listed[0], listed[1]);
    std::printf("  a column's header clicked: the list sorted on the GUI thread in %.1f ms at most\n", sortMs);
    std::printf("  goals: whole within 2x the toolkit's time %s (%.2f of it); largest gap <= %.0f ms %s\n",
                ratio <= 2 ? "met" : "MISSED", ratio / 2, gapGoalMs, gap <= gapGoalMs ? "met" : "MISSED");
    emptyFolder(dir.path());
    return listed[0] == fileCount ? 0 : 1;
}
