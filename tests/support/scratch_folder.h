#pragma once
// Emptying a test's folder through the file layer: QTemporaryDir removes entries through the
// toolkit, which cannot name files whose names are not UTF-8, and leaves them behind.
#include <QByteArray>
#include <QString>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"

inline void emptyFolder(const QString& folder)
{
    const QByteArray base = files::nameToBytes(folder);
    files::listFolder(folder, [&base](const QString& name) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return;
        const QByteArray full = base + '/' + files::nameToBytes(name);
        struct stat st;
        if (::lstat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
            emptyFolder(files::nameFromBytes(full));
            ::rmdir(full.constData());
        } else {
            ::unlink(full.constData());
        }
    });
}
