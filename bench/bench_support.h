#pragma once
// Small helpers the benchmarks share: a stand-in for the dialogs, the process's memory,
// and a clock.
#include <QFile>
#include <QString>
#include <chrono>
#include <deque>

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
