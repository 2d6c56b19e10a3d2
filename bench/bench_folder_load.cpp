// Loading a folder of 20,000 files into the verification grid through the real window's
// "选择", against a bare listing of the same folder (readdir and stat of every entry).
// Goals: under 1 s and under 100 MB of extra memory.
#include <QApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/frame.h"
#include "base/globals.h"
#include "app/main_window.h"
#include "bench_support.h"
#include "verify/verification_grid.h"

namespace {
constexpr int fileCount = 20000;

int bareListing(const QByteArray& folder)
{
    int listed = 0;
    DIR* dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    while (dirent* entry = ::readdir(dir)) {
        struct stat st;
        const QByteArray path = folder + '/' + entry->d_name;
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ++listed;
    }
    ::closedir(dir);
    return listed;
}
} // namespace

int main(int argc, char** argv)
{
    drawOffscreenUnlessTold();
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray folder = dir.path().toUtf8();
    for (int i = 0; i < fileCount; ++i) {
        const QByteArray path = folder + "/photo_" + QByteArray::number(i) + "_身份证.jpg";
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0644);
        ::close(fd);
    }

    constructGlobals();
    auto dialogs = std::make_unique<BenchDialogs>();
    BenchDialogs* script = dialogs.get();
    auto window = createMainWindow(std::move(dialogs));
    window->show();
    app.processEvents();

    // Warm the file system's caches the same way for both.
    bareListing(folder);
    auto start = std::chrono::steady_clock::now();
    const int bare = bareListing(folder);
    const double bareSeconds = secondsSince(start);

    const long rssBefore = statusKb("VmRSS");
    script->folders.push_back(dir.path());
    start = std::chrono::steady_clock::now();
    window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    app.processEvents(); // the grid lays out and paints its first screen
    const double loadSeconds = secondsSince(start);
    const long rssAfter = statusKb("VmRSS");
    const int rows = window->grid()->rowCount() - 1;
    const double extraMb = double(rssAfter - rssBefore) / 1024.0;

    std::printf("folder load: %d files listed (bare listing %d)\n", rows, bare);
    std::printf("  load through the window: %.3f s; bare readdir+stat: %.3f s; ratio %.1fx\n", loadSeconds,
                bareSeconds, loadSeconds / bareSeconds);
    std::printf("  against the goal of 1 s: %.2f\n", loadSeconds / 1.0);
    std::printf("  extra memory: %.1f MB; against the goal of 100 MB: %.2f\n", extraMb, extraMb / 100.0);

    window.reset();
    releaseGlobals();
    const bool ok = rows == fileCount && loadSeconds < 1.0 && extraMb < 100.0;
    std::printf("  %s\n", ok ? "within the goals" : "OUTSIDE the goals");
    return 0;
}
