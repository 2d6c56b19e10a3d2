/*
 * Supplies the files interface with fixed answers. Names convert to and from plain UTF-8.
 * Attribute queries give -1, and every listing, existence test, read, write and removal reports
 * false, with readWhole emptying its output. The fault hooks do nothing.
 */
#include "app/files.h"
// Stub until the file layer lands.
namespace files {
QString nameFromBytes(const QByteArray& bytes) { return QString::fromUtf8(bytes); }
QByteArray nameToBytes(const QString& name) { return name.toUtf8(); }
int attributes(const QString&) { return -1; }
bool listFolder(const QString&, const std::function<void(const QString&)>&) { return false; }
bool pathExists(const QString&) { return false; }
bool readWhole(const QString&, QByteArray& out, qint64) { out.clear(); return false; }
bool writeWhole(const QString&, const QByteArray&) { return false; }
bool removeFile(const QString&) { return false; }
namespace faults {
void deny(const QString&) {}
void clear() {}
}
}
