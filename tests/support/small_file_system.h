#pragma once
// A folder on a file system of its own that holds only a few bytes, for writes that meet a
// full disk. Mounting a tmpfs needs root (as tests run here and in CI); where it is refused
// the folder is not made and `why` says so, for the test to skip with.
#include <QByteArray>
#include <QString>
#include <cstdlib>
#include <sys/mount.h>
#include <unistd.h>

#include "scratch_folder.h"

class SmallFileSystem {
public:
    explicit SmallFileSystem(qint64 bytes)
    {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("needs root to mount a small tmpfs");
            return;
        }
        char pattern[] = "/tmp/batchpic-full-XXXXXX";
        if (!::mkdtemp(pattern)) {
            why_ = QStringLiteral("no temporary folder");
            return;
        }
        folder_ = QByteArray(pattern);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", folder_.constData(), "tmpfs", 0, options.constData()) != 0) {
            why_ = QStringLiteral("mounting a tmpfs was refused");
            ::rmdir(folder_.constData());
            folder_.clear();
            return;
        }
        mounted_ = true;
    }
    ~SmallFileSystem()
    {
        if (mounted_)
            ::umount(folder_.constData());
        if (!folder_.isEmpty())
            ::rmdir(folder_.constData());
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool ready() const { return mounted_; }
    QString path() const { return QString::fromUtf8(folder_); }
    std::string why() const { return why_.toStdString(); }
    // Names in the folder besides "." and "..".
    QStringList entries() const
    {
        QStringList names;
        files::listFolder(path(), [&names](const QString& name) {
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << name;
        });
        names.sort();
        return names;
    }

private:
    QByteArray folder_;
    QString why_;
    bool mounted_ = false;
};
