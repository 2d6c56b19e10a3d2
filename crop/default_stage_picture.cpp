/*
 * Reads the built-in stage picture's bytes from Qt resources, or returns an empty array when the
 * resource cannot be opened.
 */
#include "crop/default_stage_picture.h"

#include <QFile>

QByteArray defaultStagePicture()
{
    QFile resource(QStringLiteral(":/assets/stage_picture.jpg"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}
