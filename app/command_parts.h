#pragma once
// What the command line's commands share: their options, the report's formats and its
// checked writes, and the entries named by a folder, an archive or a list.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/files.h"
#include "files/folder_walk.h"

namespace cli {

enum class Format { Text, Csv, Json };

struct Options {
    QString folder;
    QStringList operands; // crop: the folders and files named
    QString out;          // crop: the output folder
    bool recursive = false;
    QString filesFrom; // "-" for standard input
    bool null = false;
    bool limitOn = true;
    int limitWidth = 500;
    int limitHeight = 500;
    int threads = 0;
    Format format = Format::Text;
};

// Control characters and backslashes as C escapes (\t \n \r \\ and \xHH for the other bytes
// 00-1F and 7F), so that no name can end its line or add fields to it: a file named
// "evil<TAB>64*48<TAB>成功<TAB>分辨率正常<LF>x.jpg" used to print a success line of its own.
// Every other byte stays as it is, those of names that are not UTF-8 too.
QByteArray escapedText(const QByteArray& bytes);

// A CSV field: escaped as in text, so that a record is always one line, then quoted.
QByteArray csvField(const QByteArray& bytes);

QByteArray jsonString(const QString& text);

void write(std::FILE* file, const QByteArray& bytes);

// A stream of the report with every write checked: a report cut short on a full disk must
// not end with status 0, or a script's next step goes on with it. The first failure is kept
// and nothing more is written after it; on a stream closed from the start, the first write
// fails.
class Report {
public:
    explicit Report(std::FILE* file, bool closed = false) : file_(file), closed_(closed) {}
    bool failed() const { return error_ != 0; }

    void put(const QByteArray& bytes)
    {
        if (closed_)
            error_ = EBADF;
        if (failed())
            return;
        errno = 0;
        if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file_) != size_t(bytes.size()) || std::ferror(file_))
            error_ = errno ? errno : EIO;
    }

    // What is buffered goes out.
    void flush()
    {
        if (failed())
            return;
        errno = 0;
        if (std::fflush(file_) != 0 || std::ferror(file_))
            error_ = errno ? errno : EIO;
    }

    // The last buffered bytes go out; standard output is closed as well, since a file
    // system may report a lost write only there.
    void finish()
    {
        flush();
        errno = 0;
        if (!failed() && file_ == stdout && std::fclose(file_) != 0)
            error_ = errno ? errno : EIO;
    }

    // The status to end with: `status` when every write went out, else 2 with the reason
    // (which goes nowhere when standard error is what failed).
    int status(int status, std::FILE* err) const
    {
        if (!failed())
            return status;
        write(err, QByteArray("batchpic: cannot write the report: ") + std::strerror(error_) + '\n');
        std::fflush(err);
        return 2;
    }

private:
    std::FILE* file_;
    bool closed_;
    int error_ = 0;
};

// What a walk's entry that stands for something unreadable says: a sub-folder that cannot be
// read, or the rest of a damaged archive.
QString walkFailure(const FolderStream& stream, int error);

QString unreadableArchive(const FolderStream& stream);

// A regular file whose name says it is a .zip archive: read like a folder where it is named.
bool namesArchive(const QString& path);

// The paths of a list, one a line or NUL-separated, taken as bytes: a name may hold any byte
// but the separator.
class PathList {
public:
    ~PathList()
    {
        std::free(line_);
        if (file_ && file_ != stdin)
            std::fclose(file_);
    }
    bool open(const QString& name, char separator)
    {
        separator_ = separator;
        file_ = name == QLatin1String("-") ? stdin : std::fopen(files::nameToBytes(name).constData(), "rb");
        error_ = file_ ? 0 : errno;
        return file_ != nullptr;
    }
    int error() const { return error_; }
    bool next(QString& path)
    {
        for (;;) {
            errno = 0;
            ssize_t n = ::getdelim(&line_, &capacity_, separator_, file_);
            if (n < 0) {
                if (std::ferror(file_))
                    error_ = errno ? errno : EIO;
                return false;
            }
            if (n > 0 && line_[n - 1] == separator_)
                --n;
            if (n > 0) { // an empty line names nothing
                path = files::nameFromBytes(QByteArray(line_, n));
                return true;
            }
        }
    }

private:
    std::FILE* file_ = nullptr;
    char separator_ = '\n';
    char* line_ = nullptr;
    size_t capacity_ = 0;
    int error_ = 0;
};

// The paths of a list, an archive listed read like a folder where it stands in the list: its
// members, then (when it is damaged) one entry for the rest.
class ListedEntries {
public:
    ListedEntries(PathList& list, bool recursive) : list_(list), recursive_(recursive) {}
    // The next path; `failure` is the reason when the entry is a failed line by itself.
    bool next(QString& path, QString& failure)
    {
        failure.clear();
        for (;;) {
            if (inArchive_) {
                int error = 0;
                if (archive_.next(path, error)) {
                    if (error)
                        failure = walkFailure(archive_, error);
                    return true;
                }
                inArchive_ = false;
            }
            if (!list_.next(path))
                return false;
            if (!namesArchive(path))
                return true;
            if (!archive_.open(path, recursive_)) {
                failure = unreadableArchive(archive_);
                return true;
            }
            inArchive_ = true;
        }
    }

private:
    PathList& list_;
    bool recursive_;
    FolderStream archive_;
    bool inArchive_ = false;
};

void reportUnreadableList(const Options& options, const PathList& list, std::FILE* err);

// As many workers as asked for, else one per core.
int workerCount(const Options& options);

QString absolutePath(const QString& path);

// The crop command, which the checks leave to the program that runs it: it writes the crop's
// lines to `out` and returns the exit status.
using CropCommand = int (*)(const Options& options, Report& out, std::FILE* err);

} // namespace cli
