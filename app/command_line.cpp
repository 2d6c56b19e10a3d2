/*
 * Parses the command line, picks verify or the supplied crop function, and runs verify by
 * streaming a folder walk, an archive or a path list through checkInOrder, with one report line
 * per entry. Arguments are taken as the name's own bytes. parseOptions fills an Options value, and
 * verifyEntries reads it. Each line is formatted as text, CSV or JSON with the escaping helpers,
 * which keep one entry on one line. Lines are written through a Report that records its first
 * failed write. The exit status is the command's own unless a write to either report stream
 * failed, which turns it into 2.
 */
#include "app/command_line.h"

#include <QDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "app/checks_in_order.h"
#include "app/command_parts.h"
#include "base/decoder_chatter.h"
#include "files/files.h"
#include "files/folder_walk.h"
#include "picture/image_probe.h"
#include "base/resolution_text.h"
#include "files/text_bytes.h"
#include "verify/row_judgement.h"
#include "verify/verification_texts.h"

namespace cli {

QByteArray escapedText(const QByteArray& bytes)
{
    // Indexed by a nibble: the byte 0x1B gives \x1b, with 1 from u >> 4 and b from u & 15.
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    // A size for the common case of no escapes; each byte becomes one, two or four bytes, so the
    // output never shrinks.
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // The byte is compared as unsigned so that bytes from 0x80 up, parts of UTF-8 or other
        // encodings, fall through unchanged instead of reading as negative values below 0x20.
        const uchar u = uchar(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else if (u < 0x20 || u == 0x7F)
            out += QByteArray("\\x") + hex[u >> 4] + hex[u & 15];
        else
            out += c;
    }
    return out;
}

QByteArray csvField(const QByteArray& bytes)
{
    // Escaping leaves quotes alone, so the doubling then sees every quote: a"b becomes a""b and is
    // written as "a""b".
    QByteArray quoted = escapedText(bytes);
    quoted.replace('"', "\"\"");
    return '"' + quoted + '"';
}

QByteArray jsonString(const QString& text)
{
    QByteArray out = "\"";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += '\\';
            out += char(u);
        } else if (u < 0x20 || (u >= 0xD800 && u <= 0xDFFF) || u == 0x2028 || u == 0x2029) {
            // Control characters, and surrogates: escaped bytes and the halves of characters
            // beyond the basic plane alike, which JSON writes as \u pairs. The line and
            // paragraph separators end a line for JavaScript and for many line readers.
            out += QStringLiteral("\\u%1").arg(int(u), 4, 16, QLatin1Char('0')).toLatin1();
        } else {
            // Everything else, non-ASCII included, goes out as UTF-8; a QChar reaching here is
            // never a surrogate, so it converts whole.
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

void write(std::FILE* file, const QByteArray& bytes)
{
    // Unchecked, unlike Report: used for usage and error messages, whose own failure is not
    // reported.
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), file);
}

QString walkFailure(const FolderStream& stream, int error)
{
    // brokenArchive is the walk's own code, not an errno, so it takes the stream's reason; any
    // other code is an errno from reading a sub-folder and is described by strerror in the
    // locale's encoding.
    if (error == FolderStream::brokenArchive)
        return QStringLiteral("压缩包已损坏，其余文件无法读取：") + stream.brokenReason();
    return QStringLiteral("文件夹无法读取：") + QString::fromLocal8Bit(std::strerror(error));
}

QString unreadableArchive(const FolderStream& stream)
{
    return QStringLiteral("压缩包无法读取：") + stream.errorText();
}

bool namesArchive(const QString& path)
{
    // The cheap name test comes first, so the file system is asked only about names that pass it.
    if (!files::isArchiveName(path))
        return false;
    const int attributes = files::attributes(path);
    // -1 means the attributes could not be read, which counts as not an archive, so the path is
    // judged as a plain file.
    return attributes != -1 && (attributes & files::Archive);
}

void reportUnreadableList(const Options& options, const PathList& list, std::FILE* err)
{
    // Names the list by its own bytes with the errno kept by PathList. It serves both when opening
    // fails and when reading stops with an error.
    write(err, "batchpic: cannot read the list " + files::nameToBytes(options.filesFrom) + ": " + std::strerror(list.error()) + "\n");
}

int workerCount(const Options& options)
{
    // A --threads value (1 to 256 once parsed) wins; the default 0 means one per core, and max
    // keeps at least one worker.
    return std::max(1, options.threads > 0 ? options.threads : QThread::idealThreadCount());
}

QString absolutePath(const QString& path)
{
    // A path not starting with / is joined to the current directory; an absolute one is kept as
    // given.
    return path.startsWith(QLatin1Char('/')) ? path : QDir::currentPath() + QLatin1Char('/') + path;
}

} // namespace cli

using namespace cli;

namespace {
// Written to standard error after a usage error, and through the checked report for --help, so the
// help text can fail with status 2 like any report.
constexpr const char* usage =
    "Usage: batchpic                      start the window\n"
    "       batchpic verify FOLDER [--recursive] [OPTIONS]\n"
    "       batchpic verify --files-from FILE|- [--null] [--recursive] [OPTIONS]\n"
    "       batchpic crop --out DIR [--recursive] [CROP OPTIONS] FOLDER|FILE...\n"
    "       batchpic crop --out DIR --files-from FILE|- [--null] [--recursive] [CROP OPTIONS]\n"
    "       batchpic --help | --version\n"
    "OPTIONS: [--limit W*H | --no-limit] [--threads N] [--format text|csv|json] [--]\n"
    "CROP OPTIONS: [--threads N] [--format text|csv|json] [--]\n"
    "\n"
    "verify checks every entry of FOLDER as the window's first page does: does it decode as\n"
    "a sound picture, and is it within the limit (500*500 unless given). One line per entry,\n"
    "in the folder's order, printed as it is checked, then the summary \"成功：N 失败：M\".\n"
    "  --recursive       the sub-folders too, depth first, each folder where it is met; a link\n"
    "                    to a folder is not followed; a folder that cannot be read is one\n"
    "                    failed line with the reason, and the run goes on\n"
    "  --files-from FILE exactly the paths listed in FILE (- for standard input), one a line,\n"
    "                    in their order, printed as listed; --null: separated by NUL bytes\n"
    "A .zip archive named as FOLDER, as a line of FILE or to crop is read like a folder: its\n"
    "members, those at its top (with --recursive, all of them) in the archive's order, each\n"
    "as the archive's path, \"/\" and the member's path as stored (a line may name one member\n"
    "so). Nothing is unpacked. An encrypted member fails with \"加密的文件，无法读取\"; a\n"
    "damaged archive gives the members it still holds, then one failed line for the rest\n"
    "(\"压缩包已损坏，其余文件无法读取：\" and why); one that cannot be read at all is one\n"
    "failed line (\"压缩包无法读取：\" and why), or, as FOLDER, status 2.\n"
    "  --                ends the options: what follows is the folder, even if it begins with -\n"
    "crop crops every picture named, or found in a folder named, by its face as the window's\n"
    "\"人脸裁剪\" does: the largest face placed as on an ID photo in the 316*372 frame, written\n"
    "into DIR as the name up to its first \".\" + \".jpg\" (32-bit BMP data, as \"裁剪图片\"\n"
    "saves it). It never writes over a picture it was given, nor twice to one name. One line\n"
    "per picture, in the order given, printed as it is done: path, result (\"已裁剪\",\n"
    "\"未找到人脸\" or why it failed: \"图片无法读取\", \"图片过大\", \"不能覆盖原图片\",\n"
    "\"不能覆盖同名图片\", \"文件写入失败\") and the output path; no summary. Exit status 0\n"
    "when every picture was cropped, 1 when some were not, 2 as for verify. --recursive,\n"
    "--files-from, --null, --threads and the formats work as for verify (csv's header:\n"
    "path,result,output).\n"
    "\n"
    "  text  path, resolution, result and reason, separated by tabs; the summary last\n"
    "  csv   a header line, then one quoted record (RFC 4180) per entry, one a line; the\n"
    "        summary on standard error\n"
    "  json  one JSON object per line, then {\"summary\": ...}; names that are not UTF-8\n"
    "        carry each such byte as \\udcXX (as Python's surrogateescape reads it); U+2028\n"
    "        and U+2029 are written \\u2028 and \\u2029\n"
    "Names that are not UTF-8 are written as their own bytes in text and csv. There, so that\n"
    "one entry is always one line, control characters and backslashes are written as C\n"
    "escapes: \\t \\n \\r \\\\ and \\xHH for the other bytes 00-1F and 7F.\n"
    "--threads N checks N files at once (default: one per core).\n"
    "Exit status: 0 every entry succeeded, 1 some failed, 2 usage error, unreadable folder\n"
    "or list, or a report that could not be written: standard output (or, for csv, standard\n"
    "error) closed or full (\"batchpic: cannot write the report: \" and why, when standard\n"
    "error takes it).\n"
    "\n"
    "Sharing an archive among jobs or machines (GNU parallel; -S host1,host2 for machines);\n"
    "each job's status is in the job log (1: some entries failed, 2: an error):\n"
    "  find ARCHIVE -type f -print0 | parallel --pipe --recend '\\0' -N 10000 --joblog jobs.log \\\n"
    "    batchpic verify --files-from - --null --format json > shard-all.jsonl\n"
    "or, for a batch queue's array jobs, the same list cut into one piece per task:\n"
    "  find ARCHIVE -type f -print0 > all.list && split -t '\\0' -n l/64 -d -a 3 all.list part.\n"
    "  batchpic verify --files-from part.$(printf %03d $TASK_ID) --null --format json > shard-$TASK_ID.jsonl\n"
    "Merging: every line but the {\"summary\": ...} lines is one entry; the totals are the sums\n"
    "of the summaries' \"succeeded\" and \"failed\":\n"
    "  grep -hv '^{\"summary\"' shard-*.jsonl > merged.jsonl\n"
    "  grep -h '^{\"summary\"' shard-*.jsonl | sed 's/.*\"succeeded\": \\([0-9]*\\), \"failed\": \\([0-9]*\\).*/\\1 \\2/' \\\n"
    "    | awk '{s += $1; f += $2} END {print \"成功：\" s \" 失败：\" f}'\n";

bool parseLimit(const QString& text, Options& options)
{
    // Exactly one '*' is allowed: "500*500" gives 500 and 500, while "500x500" or "1*2*3" is
    // rejected.
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return false;
    bool okW = false;
    bool okH = false;
    const int w = parts[0].toInt(&okW);
    const int h = parts[1].toInt(&okH);
    // Zero is accepted and negative sizes are not; if either part fails to parse, the whole value
    // is refused.
    if (!okW || !okH || w < 0 || h < 0)
        return false;
    // Turns the limit back on, so the later of --limit and --no-limit wins.
    options.limitOn = true;
    options.limitWidth = w;
    options.limitHeight = h;
    return true;
}

enum class Command { Verify, Crop };

// The options after the command; an empty text when they are fine, else what is wrong.
// verify takes one folder, crop any number of folders and files ("-" among them).
QString parseOptions(Command command, const QStringList& args, Options& options)
{
    const bool crop = command == Command::Crop;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An operand is anything after "--", anything not starting with '-', or, for crop, a lone
        // "-". For verify, a lone "-" reaches the option branch and is an unknown option.
        if (optionsEnded || !a.startsWith(QLatin1Char('-')) || (crop && a == QLatin1String("-"))) {
            // crop gathers every operand in order; verify keeps the first and rejects a second.
            if (crop)
                options.operands << a;
            else if (!options.folder.isEmpty())
                return QStringLiteral("one folder only");
            else
                options.folder = a;
            continue;
        }
        // Takes the argument after the option and moves i past it, so a value is never read as an
        // option itself; false when the option is the last argument.
        auto value = [&args, &i](QString& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        QString v;
        if (a == QLatin1String("--")) {
            optionsEnded = true;
        } else if (a == QLatin1String("--recursive")) {
            options.recursive = true;
        } else if (a == QLatin1String("--null")) {
            options.null = true;
        } else if (a == QLatin1String("--files-from")) {
            // An empty value is refused as well, since an empty filesFrom is how the rest of the
            // code means that no list was given.
            if (!value(options.filesFrom) || options.filesFrom.isEmpty())
                return QStringLiteral("--files-from takes a file of paths, or - for standard input");
        } else if (a == QLatin1String("--threads")) {
            bool ok = false;
            // The comma expression stores the parsed number before ok and the range are tested, so
            // a value such as 0, 300 or "x" returns at once.
            if (!value(v) || (options.threads = v.toInt(&ok), !ok) || options.threads < 1 || options.threads > 256)
                return QStringLiteral("--threads takes a number from 1 to 256");
        } else if (a == QLatin1String("--format")) {
            if (!value(v))
                return QStringLiteral("--format takes text, csv or json");
            if (v == QLatin1String("text"))
                options.format = Format::Text;
            else if (v == QLatin1String("csv"))
                options.format = Format::Csv;
            else if (v == QLatin1String("json"))
                options.format = Format::Json;
            else
                return QStringLiteral("--format takes text, csv or json");
        } else if (!crop && a == QLatin1String("--no-limit")) {
            // --no-limit and --limit exist only for verify; for crop they fall through to "unknown
            // option".
            options.limitOn = false;
        } else if (!crop && a == QLatin1String("--limit")) {
            if (!value(v) || !parseLimit(v, options))
                return QStringLiteral("--limit takes W*H, as in 500*500");
        } else if (crop && a == QLatin1String("--out")) {
            if (!value(options.out) || options.out.isEmpty())
                return QStringLiteral("--out takes the output folder");
        } else {
            return QStringLiteral("unknown option ") + a;
        }
    }
    // These checks run in order after the loop, so crop without --out is reported before a missing
    // operand.
    if (crop && options.out.isEmpty())
        return QStringLiteral("crop needs --out DIR");
    const bool named = crop ? !options.operands.isEmpty() : !options.folder.isEmpty();
    // A list stands in for the operands, so naming both is an error, and --null is accepted only
    // together with a list.
    if (!options.filesFrom.isEmpty()) {
        if (!named)
            return {};
        return crop ? QStringLiteral("--files-from takes the place of FOLDER|FILE") : QStringLiteral("--files-from takes the place of FOLDER");
    }
    if (options.null)
        return QStringLiteral("--null goes with --files-from");
    // An empty string tells the caller the options are fine.
    if (named)
        return {};
    return crop ? QStringLiteral("crop needs a folder or a file") : QStringLiteral("verify needs a folder");
}

QByteArray line(const CheckedEntry& e, Format format)
{
    // Text and CSV carry the name's own bytes; JSON takes the QString, so undecodable bytes come
    // out as escapes there.
    const QByteArray path = files::nameToBytes(e.path);
    switch (format) {
    case Format::Text:
        // Each of the four tab-separated fields is escaped, so a tab or newline inside a name
        // cannot add a field or a line.
        return escapedText(path) + '\t' + escapedText(e.outcome.resolution.toUtf8()) + '\t'
            + escapedText(e.outcome.result.toUtf8()) + '\t' + escapedText(e.outcome.reason.toUtf8()) + '\n';
    case Format::Csv:
        // Records end with CRLF, like the header written in verifyEntries.
        return csvField(path) + ',' + csvField(e.outcome.resolution.toUtf8()) + ',' + csvField(e.outcome.result.toUtf8())
            + ',' + csvField(e.outcome.reason.toUtf8()) + "\r\n";
    case Format::Json:
        return "{\"path\": " + jsonString(e.path) + ", \"resolution\": " + jsonString(e.outcome.resolution)
            + ", \"result\": " + jsonString(e.outcome.result) + ", \"reason\": " + jsonString(e.outcome.reason) + "}\n";
    }
    // Reached only for a Format value outside the three handled above.
    return {};
}

// A line that fails by itself, with no picture looked at.
RowOutcome failedLine(const QString& reason)
{
    // A zero resolution and the failure result, with the given reason. It is used for entries the
    // source settles without a worker.
    return {resolutionText(0, 0), vtext::failure(), reason, true};
}

// `summaryErr` carries the part of the report that goes to standard error (csv's summary).
int verifyEntries(const Options& options, Report& out, Report& summaryErr, std::FILE* err)
{
    // folder and list outlive checkInOrder, which returns only after joining its workers, so the
    // sources may refer to them. The source itself is called only on this thread.
    FolderStream folder;
    PathList list;
    EntrySource source;
    if (options.filesFrom.isEmpty()) {
        QString path = options.folder;
        if (!path.startsWith(QLatin1Char('/')))
            path = QDir::currentPath() + QLatin1Char('/') + path;
        // Listed the way the first page lists it: every entry, in the file system's order.
        // A .zip archive is listed as a folder of its members.
        if (!folder.open(path, options.recursive)) {
            // Only the top folder or archive failing to open ends the run here; a sub-folder that
            // cannot be read later becomes a failed line.
            write(err, "batchpic: cannot read the folder " + files::nameToBytes(options.folder) + ": " + folder.errorText().toUtf8() + "\n");
            return 2;
        }
        source = [&folder](CheckedEntry& entry) {
            int error = 0;
            if (!folder.next(entry.path, error))
                return false;
            // A non-zero error marks an entry the walk could not read. Setting judged makes
            // judgeInOrder hand it out without a worker.
            if (error) {
                entry.outcome = failedLine(walkFailure(folder, error));
                entry.judged = true;
            }
            return true;
        };
    } else {
        // --null switches the separator to NUL, so listed names may hold newlines.
        if (!list.open(options.filesFrom, options.null ? '\0' : '\n')) {
            reportUnreadableList(options, list, err);
            return 2;
        }
        // The shared_ptr lets every copy of the std::function share one ListedEntries, which reads
        // from list by reference.
        source = [listed = std::make_shared<ListedEntries>(list, options.recursive)](CheckedEntry& entry) {
            QString failure;
            if (!listed->next(entry.path, failure))
                return false;
            if (!failure.isEmpty()) {
                entry.outcome = failedLine(failure);
                entry.judged = true;
            }
            return true;
        };
    }

    // The header goes out first, through the same checked stream as the records.
    if (options.format == Format::Csv)
        out.put("path,resolution,result,reason\r\n");
    // Changed only by the sink, which judgeInOrder calls on this thread, so no lock guards them.
    qint64 succeeded = 0;
    qint64 failed = 0;
    const int threads = workerCount(options);
    // The last callback flushes the report before the run waits, so a reader sees each line soon
    // after its entry is judged.
    checkInOrder(
        source,
        [&options](const QString& path, ReadBuffer& buffer) {
            // Each worker passes its own buffer; the limit comes from the options, which default
            // to on at 500*500.
            return judgeRow(examinePictureFile(path, buffer, {}), options.limitOn, options.limitWidth, options.limitHeight);
        },
        threads,
        [&](const CheckedEntry& entry) {
            out.put(line(entry, options.format));
            (entry.outcome.failed ? failed : succeeded)++;
            // A failed write ends the run, and the entries still in flight are dropped.
            return !out.failed();
        },
        [&out] { out.flush(); });
    // A failed report takes precedence: no summary, status 2.
    if (out.failed())
        return 2;
    // A read error partway through the list ends the source early. The lines already written
    // stand, but there is no summary and the status is 2.
    if (list.error()) {
        reportUnreadableList(options, list, err);
        return 2;
    }

    const QString summary = QStringLiteral("成功：") + QString::number(succeeded) + QStringLiteral(" 失败：") + QString::number(failed);
    // Text puts the summary last on standard output, and CSV sends it to standard error so that
    // standard output holds only records. JSON adds the counts as numbers so shards can be summed.
    if (options.format == Format::Text)
        out.put(summary.toUtf8() + '\n');
    else if (options.format == Format::Csv)
        summaryErr.put(summary.toUtf8() + '\n');
    else
        out.put("{\"summary\": " + jsonString(summary) + ", \"succeeded\": " + QByteArray::number(succeeded)
                       + ", \"failed\": " + QByteArray::number(failed) + "}\n");
    // 1 when any entry failed, including walk, archive and list failures; a run with no entries
    // gives 0.
    return failed > 0 ? 1 : 0;
}
} // namespace

bool wantsCommandLine(int argc, char**)
{
    // Any argument at all selects the command line; with none the window starts.
    return argc > 1;
}

int runCommand(int argc, char** argv, std::FILE* out, std::FILE* err, StandardStreams closed, CropCommand cropCommand)
{
    QStringList args;
    // Each argument keeps its own bytes, so a folder name that is not UTF-8 still opens.
    for (int i = 1; i < argc; ++i)
        args << files::nameFromBytes(QByteArray(argv[i])); // a folder name keeps its own bytes
    // Reached only when called with no arguments: usage on standard error and status 2.
    if (args.isEmpty()) {
        write(err, usage);
        return 2;
    }
    Report report(out, closed.outputClosed);
    Report summaryErr(err, closed.errorClosed);
    // Asked before "--" only: after it, "--help" is a folder's name.
    const QStringList beforeEnd = args.mid(0, args.indexOf(QLatin1String("--")));
    // indexOf gives -1 when there is no "--", and mid with length -1 takes the whole list. So
    // "verify x --help" asks for help, while "verify -- --help" names a folder.
    const auto asks = [&beforeEnd](const char* option) { return beforeEnd.contains(QLatin1String(option)); };
    if (asks("--help") || asks("-h")) {
        report.put(usage);
        report.finish();
        // Help goes through the checked report, so a closed standard output still ends with 2.
        return report.status(0, err);
    }
    // --version counts only as the first argument.
    if (args[0] == QLatin1String("--version")) {
        report.put("batchpic " BATCHPIC_VERSION "\n");
        report.finish();
        return report.status(0, err);
    }
    // "crop" is a command only when a crop function was passed in.
    const bool crop = cropCommand && args[0] == QLatin1String("crop");
    if (args[0] != QLatin1String("verify") && !crop) {
        write(err, "batchpic: unknown command " + files::nameToBytes(args[0]) + "\n\n" + usage);
        return 2;
    }
    Options options;
    // The options after the command word; an empty problem means they parsed.
    const QString problem = parseOptions(crop ? Command::Crop : Command::Verify, args.mid(1), options);
    if (!problem.isEmpty()) {
        write(err, "batchpic: " + problem.toUtf8() + "\n\n" + usage);
        return 2;
    }
    // No application object: the toolkit's picture readers find their plugins without one,
    // and nothing here waits on an event loop.
    configureImageDecoding();
    // Both are set before any entry is judged, since the workers start reading pictures at once.
    quietDecoderChatter();
    const int status = crop ? cropCommand(options, report, err) : verifyEntries(options, report, summaryErr, err);
    // Standard output is flushed and closed before the status is taken, so a write lost only at
    // close still counts.
    report.finish();
    summaryErr.flush();
    // Chained: a failed standard output turns the status into 2 first, then a failed standard
    // error does. Each failure prints its reason to err.
    return summaryErr.status(report.status(status, err), err);
}
