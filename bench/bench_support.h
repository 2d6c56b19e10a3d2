#pragma once
// Small helpers the benchmarks share: a stand-in for the dialogs, the process's memory,
// clocks, and the GUI thread's pulse.
#include <QFile>
#include <QString>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <deque>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "base/dialogs.h"

// Answers the folder browser from a list; says nothing else.
class BenchDialogs : public Dialogs {
public:
    std::deque<QString> folders;
    QString chooseFolder(QWidget*, const QString&) override
    {
        if (folders.empty())
            return {};
        QString f = folders.front();
        folders.pop_front();
        return f;
    }
    QString chooseOpenFile(QWidget*, const QString&) override { return {}; }
    void message(QWidget*, const QString&) override {}
    QAction* popUpMenu(QMenu*, const QPoint&) override { return nullptr; }
};

// A line of /proc/self/status in kilobytes ("VmRSS", "VmHWM").
inline long statusKb(const char* key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Benchmarks draw off screen unless QT_QPA_PLATFORM names a platform; call before QApplication.
inline void drawOffscreenUnlessTold()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

inline double msSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The calling thread's own CPU time.
inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The GUI thread's pulse while something runs: a 5 ms timer whose ticks show the largest gap
// the thread went without serving it, and the thread's own CPU time between two ticks at most.
// A gap longer than that work was the thread waiting for a core.
class GapWatch {
public:
    double gapMs = 0;
    double workMs = 0;

    GapWatch()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { tick(); });
    }
    // Starts afresh.
    void start()
    {
        gapMs = 0;
        workMs = 0;
        last = std::chrono::steady_clock::now();
        lastCpu = threadCpuMs();
        timer.start();
    }
    // Stops it; the time since the last tick counts as a gap too.
    void stop()
    {
        tick();
        timer.stop();
    }

private:
    void tick()
    {
        gapMs = std::max(gapMs, msSince(last));
        last = std::chrono::steady_clock::now();
        const double cpu = threadCpuMs();
        workMs = std::max(workMs, cpu - lastCpu);
        lastCpu = cpu;
    }

    QTimer timer;
    std::chrono::steady_clock::time_point last;
    double lastCpu = 0;
};

extern char** environ;

// A program run as a child process of its own, its standard output read line by line and
// dropped: when its first line came, how long it ran, its CPU time and its peak memory.
struct ChildRun {
    double firstLineMs = -1;
    double seconds = 0;
    double cpuSeconds = 0; // user and system time of the child and what it waited for
    long peakKb = 0;
    long lines = 0;
    int status = -1;
};

inline double cpuOf(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs argv with its standard output read here line by line and dropped.
inline ChildRun runChild(const std::vector<QByteArray>& args)
{
    ChildRun run;
    std::vector<char*> argv;
    for (const QByteArray& a : args)
        argv.push_back(const_cast<char*>(a.constData()));
    argv.push_back(nullptr);
    int ends[2];
    if (::pipe(ends) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    posix_spawn_file_actions_addclose(&actions, ends[1]);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = -1;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    if (spawned != 0) {
        ::close(ends[0]);
        return run;
    }
    char chunk[65536];
    for (ssize_t n; (n = ::read(ends[0], chunk, sizeof chunk)) > 0;) {
        const long newLines = long(std::count(chunk, chunk + n, '\n'));
        if (newLines > 0 && run.firstLineMs < 0)
            run.firstLineMs = secondsSince(start) * 1000;
        run.lines += newLines;
    }
    ::close(ends[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    run.seconds = secondsSince(start);
    run.cpuSeconds = cpuOf(usage);
    run.peakKb = usage.ru_maxrss;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
