#pragma once
// The temporary files a killed writer leaves, planted in a folder under the writers a sweep
// must tell apart: a process that is gone, a live process of another program (one that ran
// something else after it was made), a live copy of this program, this very process. Beside
// them, hidden files that only look alike.
#include <QByteArray>
#include <QByteArrayList>
#include <QProcess>
#include <QString>
#include <cerrno>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/files.h"

// A process id that no process holds: a child made, ended and reaped.
inline pid_t goneProcessId()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    return child;
}

// A live copy of this program: a child that runs nothing else and waits for its pipe to close.
class LiveCopy {
public:
    LiveCopy()
    {
        if (::pipe2(pipe_, O_CLOEXEC) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(pipe_[1]);
            char c;
            while (::read(pipe_[0], &c, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(pipe_[0]);
    }
    ~LiveCopy()
    {
        ::close(pipe_[1]);
        while (pid_ > 0 && ::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    LiveCopy(const LiveCopy&) = delete;
    LiveCopy& operator=(const LiveCopy&) = delete;
    pid_t pid() const { return pid_; }

private:
    int pipe_[2] = {-1, -1};
    pid_t pid_ = -1;
};

// A live process that runs another program ("cat", waiting for its input).
class OtherProgram {
public:
    OtherProgram()
    {
        process_.start(QStringLiteral("cat"), {});
        process_.waitForStarted(30000); // started means the program has been run
    }
    ~OtherProgram()
    {
        process_.closeWriteChannel();
        process_.waitForFinished(30000);
    }
    pid_t pid() { return pid_t(process_.processId()); }

private:
    QProcess process_;
};

// One set of leftovers in a folder: what a sweep must remove and what it must keep.
class Leftovers {
public:
    static QByteArray temporaryName(pid_t writer, const char* rest)
    {
        return ".batchpic-" + QByteArray::number(qint64(writer)) + rest;
    }

    explicit Leftovers(const QString& folder)
        : folder_(files::nameToBytes(folder))
    {
        EXPECT_GT(other_.pid(), 0);
        EXPECT_GT(copy_.pid(), 0);
        const pid_t gone = goneProcessId();
        removed_ = {temporaryName(gone, "-0-1a2b3c.tmp"), temporaryName(gone, "-17-ff.tmp"),
                    temporaryName(other_.pid(), "-3-abc.tmp")};
        kept_ = {temporaryName(copy_.pid(), "-0-1.tmp"), temporaryName(::getpid(), "-999999-e.tmp"),
                 // Alike, but not ours.
                 ".batchpic-notes.tmp", temporaryName(gone, "-1-2.tmp.keep"), temporaryName(gone, "-1-xyz.tmp"),
                 temporaryName(gone, "-1.tmp"), "batchpic-" + QByteArray::number(qint64(gone)) + "-1-2.tmp", ".hidden",
                 ".batchpic-0-1-2.tmp", ".batchpic--1-1-2.tmp"};
        for (const QByteArray& name : removed_ + kept_)
            EXPECT_TRUE(files::writeWhole(files::nameFromBytes(folder_ + '/' + name), "half a picture"));
        // A folder of such a name is not a file anyone left.
        folderNamed_ = temporaryName(gone, "-5-5.tmp");
        EXPECT_EQ(::mkdir((folder_ + '/' + folderNamed_).constData(), 0755), 0);
    }

    // The names of the planted entries still there, and those that should be.
    QByteArrayList present() const
    {
        QByteArrayList names;
        for (const QByteArray& name : removed_ + kept_ + QByteArrayList{folderNamed_})
            if (files::pathExists(files::nameFromBytes(folder_ + '/' + name)))
                names << name;
        return names;
    }
    QByteArrayList expected() const { return kept_ + QByteArrayList{folderNamed_}; }

private:
    QByteArray folder_;
    OtherProgram other_;
    LiveCopy copy_;
    QByteArrayList removed_;
    QByteArrayList kept_;
    QByteArray folderNamed_;
};
