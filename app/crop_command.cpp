/*
 * Implements the crop subcommand of the command line. Picture paths come either from the operands
 * or from a list file. A folder operand, or an archive operand, is walked entry by entry, and any
 * other operand is one picture. Each path claims its output name in input order. Faces are then
 * cropped on workerCount threads through judgeInOrder, and one line per picture is written in
 * text, CSV or JSON. The exit status is 0 when every picture was cropped, 1 when any was not, and
 * 2 when the output folder, the report, an operand folder or the list fails.
 */
#include "app/crop_command.h"

#include <functional>
#include <memory>

#include "app/checks_in_order.h"
#include "app/command_parts.h"
#include "crop/batch_item.h"
#include "crop/face_crop.h"
#include "crop/name_cut.h"
#include "files/files.h"
#include "files/folder_walk.h"

using namespace cli;

namespace {
// One picture's line of the crop: what became of it, and where its output goes.
struct CropLine {
    QString result;
    QString output;
    // Only the Written case sets this; the sink folds it into allCropped, which decides between
    // exit status 0 and 1.
    bool cropped = false;
};

// Reduces an item's outcome through itemEnd to one of three ends. A written picture and a picture
// with no face get fixed texts, and a failure gets itemFailure's wording; the output path is
// passed through unchanged.
CropLine cropLine(const ItemResult& result)
{
    switch (itemEnd(result.outcome)) {
    case ItemEnd::Written:
        return {QStringLiteral("已裁剪"), result.output, true};
    case ItemEnd::NoFace:
        return {QStringLiteral("未找到人脸"), result.output};
    case ItemEnd::Failed:
        return {itemFailure(result.outcome), result.output};
    }
    // Reached only when itemEnd yields a value outside the three cases, giving an empty line whose
    // cropped stays false.
    return {};
}

// Builds one report row. Text rows are tab-separated escapedText fields ending in "\n". CSV rows
// use csvField and end in "\r\n", matching the header line. JSON rows are one object per line,
// built from the QStrings directly rather than from the converted bytes.
QByteArray cropLineText(const InOrderEntry<CropLine>& e, Format format)
{
    const QByteArray path = files::nameToBytes(e.path);
    const QByteArray output = files::nameToBytes(e.outcome.output);
    switch (format) {
    case Format::Text:
        return escapedText(path) + '\t' + escapedText(e.outcome.result.toUtf8()) + '\t' + escapedText(output) + '\n';
    case Format::Csv:
        return csvField(path) + ',' + csvField(e.outcome.result.toUtf8()) + ',' + csvField(output) + "\r\n";
    case Format::Json:
        return "{\"path\": " + jsonString(e.path) + ", \"result\": " + jsonString(e.outcome.result)
            + ", \"output\": " + jsonString(e.outcome.output) + "}\n";
    }
    return {};
}

// The name a path's file goes by: what follows its last "/".
QString fileNameOf(const QString& path)
{
    // lastIndexOf gives -1 when there is no "/", so +1 returns the whole string: "a/b/c.png" gives
    // "c.png", "c.png" stays "c.png", and "dir/" gives "".
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

int cropEntries(const Options& options, Report& out, std::FILE* err)
{
    files::EntryFacts outFacts;
    // Failing to examine the output folder and finding a non-folder both end the command with 2
    // before any operand is read.
    if (!files::entryFacts(options.out, outFacts) || !outFacts.isFolder) {
        write(err, "batchpic: the output folder " + files::nameToBytes(options.out) + " is no folder\n");
        return 2;
    }
    // Every operand in turn: a folder is walked as verify walks it, anything else is one entry.
    qsizetype operand = 0;
    // The walk state lives outside nextPath, which captures it by reference, so each call resumes
    // the folder or archive that an earlier call opened.
    FolderStream folder;
    bool inFolder = false;
    // Read after judging: a folder operand that could not be opened turns the exit status into 2
    // whatever the pictures did.
    bool failedToOpen = false;
    // Declared here even when unused, so that its error can be checked once the run ends.
    PathList list;
    // The next path; `failure` is the reason when the entry is a failed line by itself.
    std::function<bool(QString&, QString&)> nextPath;
    if (options.filesFrom.isEmpty()) {
        nextPath = [&](QString& path, QString& failure) {
            failure.clear();
            for (;;) {
                if (inFolder) {
                    int error = 0;
                    // A walk error still yields an entry: the path comes back with walkFailure's
                    // reason, and it becomes a failed line instead of stopping the walk.
                    if (folder.next(path, error)) {
                        if (error)
                            failure = walkFailure(folder, error);
                        return true;
                    }
                    // The current walk is exhausted; the loop goes on to the next operand.
                    inFolder = false;
                }
                if (operand >= options.operands.size())
                    return false;
                const QString named = options.operands[operand++];
                // Tested before entryFacts, so an archive file is walked like a folder instead of
                // being taken as one picture.
                if (namesArchive(named)) {
                    // An archive that cannot be read is one failed line; the others go on.
                    path = absolutePath(named);
                    if (!folder.open(path, options.recursive)) {
                        failure = unreadableArchive(folder);
                        return true;
                    }
                    inFolder = true;
                    // Goes back to the top of the loop so the archive's first entry is returned by
                    // this same call.
                    continue;
                }
                files::EntryFacts facts;
                // Anything that is not a folder, including a path whose facts cannot be read, is
                // handed on as a single entry for the crop to judge.
                if (!files::entryFacts(named, facts) || !facts.isFolder) {
                    path = named;
                    return true;
                }
                if (!folder.open(absolutePath(named), options.recursive)) {
                    // Unlike an unreadable archive, a folder that cannot be opened ends the whole
                    // input: the message goes to err and returning false stops the source.
                    write(err, "batchpic: cannot read the folder " + files::nameToBytes(named) + ": " + std::strerror(folder.error()) + "\n");
                    failedToOpen = true;
                    return false;
                }
                inFolder = true;
            }
        };
    } else {
        // Entries are separated by NUL when options.null is set, by newline otherwise.
        if (!list.open(options.filesFrom, options.null ? '\0' : '\n')) {
            reportUnreadableList(options, list, err);
            return 2;
        }
        // The shared_ptr keeps the std::function copyable while every copy advances the same
        // ListedEntries built over list.
        nextPath = [listed = std::make_shared<ListedEntries>(list, options.recursive)](QString& path, QString& failure) {
            return listed->next(path, failure);
        };
    }

    // No output replaces a picture given, nor the output of an earlier one: the pictures are
    // listed and the names claimed in their order, before any is cropped.
    BatchOutputs outputs({});
    // Read once, before any work starts, and handed to every item.
    const QColor background = stageBackgroundColour();
    const auto source = [&](InOrderEntry<CropLine>& entry) {
        QString failure;
        if (!nextPath(entry.path, failure))
            return false;
        if (!failure.isEmpty()) {
            // A path that came with a failure gets no output, and its cropped stays false, so the
            // exit status becomes at least 1.
            entry.outcome = {failure, {}};
            entry.judged = true;
            return true;
        }
        // Records the path among the given pictures, so no claimed output name can replace it.
        outputs.addListed(entry.path);
        const QString name = fileNameOf(entry.path);
        QString piece;
        firstDotPiece(name, piece);
        // The claimed name is the piece firstDotPiece takes from the file name plus ".jpg". When
        // the claim fails, the entry is judged NameTaken at once, with the output path
        // faceCropOutputPath gives for it.
        if (!outputs.claim(options.out, piece + QStringLiteral(".jpg"))) {
            entry.outcome = cropLine({ItemOutcome::NameTaken, faceCropOutputPath(options.out, name)});
            entry.judged = true;
        }
        return true;
    };
    // The header is written once, before any row, with the same "\r\n" ending as the rows.
    if (options.format == Format::Csv)
        out.put("path,result,output\r\n");
    bool allCropped = true;
    const int threads = workerCount(options);
    judgeInOrder<CropLine>(
        source,
        [&](const QString& path, ReadBuffer&) {
            // The worker crops one picture into options.out against the shared outputs; the
            // ReadBuffer is not used here.
            return cropLine(faceCropItem({path, fileNameOf(path), options.out, background}, outputs, {}));
        },
        threads,
        [&](const InOrderEntry<CropLine>& entry) {
            // Rows are written in input order. Returning false once the report has failed tells
            // judgeInOrder the output is lost.
            out.put(cropLineText(entry, options.format));
            allCropped = allCropped && entry.outcome.cropped;
            return !out.failed();
        },
        [&out] { out.flush(); });
    // A failed report or an unopenable folder outranks the per-picture results.
    if (out.failed() || failedToOpen)
        return 2;
    // A read error in the list, found after the last entry, is reported the same way as a list
    // that could not be opened.
    if (list.error()) {
        reportUnreadableList(options, list, err);
        return 2;
    }
    return allCropped ? 0 : 1;
}
} // namespace

int runCommandLine(int argc, char** argv, std::FILE* out, std::FILE* err, StandardStreams closed)
{
    // Hands cropEntries to runCommand as the crop handler; main passes nullptr there for the
    // checks it runs itself.
    return runCommand(argc, argv, out, err, closed, &cropEntries);
}
