#pragma once
// The program's one file layer over POSIX calls: every step reads, writes, deletes, tests
// and lists files through it. It carries names losslessly (bytes that are not UTF-8 travel
// as U+DC80..U+DCFF escapes in the QString), opens only regular files for reading, never
// blocks on a FIFO, and reads no more of a file than its caller asks for.
#include <QByteArray>
#include <QString>
#include <functional>

namespace files {

// File name bytes <-> QString. Valid UTF-8 decodes as usual; every byte of an invalid
// sequence becomes U+DC00 + byte, and encoding turns such escapes back into the raw byte.
QString nameFromBytes(const QByteArray& bytes);
QByteArray nameToBytes(const QString& name);

// Windows-style attributes: read-only 1, hidden 2, directory 16, archive 32.
enum Attribute { ReadOnly = 1, Hidden = 2, System = 4, Directory = 16, Archive = 32 };

// Regular file: Archive; directory: Directory; name beginning with ".": Hidden; owner's
// write bit clear: ReadOnly. FIFOs, sockets and devices carry none (0). -1 when the entry
// cannot be examined (missing, no access, a dangling link).
int attributes(const QString& path);

// Calls `visit` with every entry name of `folder` in the order the file system gives them
// ("." and ".." included when the system reports them). False when the folder cannot be
// opened; then `visit` is never called.
bool listFolder(const QString& folder, const std::function<void(const QString& name)>& visit);

// True when a file or folder of that name exists.
bool pathExists(const QString& path);

// Reads a regular file whole into `out` (replacing its contents) when it holds at most
// `cap` bytes. False for anything else: missing, unreadable, not a regular file (a FIFO is
// refused without blocking), or larger than `cap` (then `out` holds nothing).
bool readWhole(const QString& path, QByteArray& out, qint64 cap);

// Creates or truncates the file and writes `bytes`; false on any failure.
bool writeWhole(const QString& path, const QByteArray& bytes);

// Deletes a file; false on failure.
bool removeFile(const QString& path);

// Test seam: while a path is denied, every attempt to open it (file or folder) fails as
// if permission were refused. Tests run as root, where file modes hide nothing.
namespace faults {
void deny(const QString& path);
void clear();
} // namespace faults

} // namespace files
