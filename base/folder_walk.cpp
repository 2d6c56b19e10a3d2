#include "base/folder_walk.h"

#include "base/files.h"

void walkFolder(QString& folder, const FolderVisitor& visitor)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString base = folder; // the visitor gets copies; the folder text stays fixed here
    constexpr int listed = files::ReadOnly | files::Hidden | files::System | files::Directory | files::Archive;
    files::listFolder(base, [&](const QString& name) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return;
        int attributes = files::attributes(base + name);
        if (attributes != -1)
            attributes &= listed;
        if (attributes == 0 || attributes == files::Directory)
            return;
        visitor(base, name);
    });
}
