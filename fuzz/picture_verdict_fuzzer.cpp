// The verification's verdict over arbitrary file contents, as a worker reaches it: the input
// is written to an in-memory file and judged through the file layer with one buffer kept
// across inputs. Beyond not crashing, hanging or allocating past the budget (libFuzzer's
// -timeout and -rss_limit_mb), the figures must be consistent, and the checks that read a
// large file in pieces must judge it as they judge it read whole.
#include "base/decoder_chatter.h"
#include "files/files.h"
#include "picture/image_probe.h"
#include "fuzz_check.h"
#include "fuzz_qt.h"
#include "picture/gif_check.h"
#include "picture/jpeg_check.h"
#include "picture/picture_check.h"
#include "picture/tiff_check.h"

#include <sys/mman.h>
#include <unistd.h>

namespace {
int inputFd = -1;
QString inputPath;
ReadBuffer workerBuffer;

bool isSize(QSize size)
{
    return size.width() >= 0 && size.height() >= 0 && (size.width() == 0) == (size.height() == 0);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    startQtForFuzzing();
    configureImageDecoding();
    quietDecoderChatter();
    inputFd = ::memfd_create("batchpic-fuzz-input", MFD_CLOEXEC);
    fuzzRequire(inputFd >= 0, "an in-memory file for the inputs");
    inputPath = QStringLiteral("/proc/self/fd/%1").arg(inputFd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzRequire(::ftruncate(inputFd, 0) == 0 && ::pwrite(inputFd, data, size, 0) == ssize_t(size),
                "the input written to its file");
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));

    const PictureFacts facts = examinePictureFile(inputPath, workerBuffer, {});
    fuzzRequire(facts.verdict == PictureVerdict::Picture || facts.verdict == PictureVerdict::Damaged
                    || facts.verdict == PictureVerdict::NoPicture || facts.verdict == PictureVerdict::TooLargeToJudge,
                "one of the four verdicts");
    fuzzRequire(isSize(QSize(facts.width, facts.height)), "a width and a height, or neither");
    fuzzRequire(workerBuffer.bytes().isEmpty(), "the worker's buffer emptied after use");
    fuzzRequire(probePictureFile(inputPath) == QSize(facts.width, facts.height),
                "measuring alone gives the verdict's figures");
    fuzzRequire(isSize(probeImageSize(bytes)), "the probe gives a width and a height, or neither");

    files::ReadFile file;
    fuzzRequire(file.open(inputPath), "the input opened as a regular file");
    const PictureBytes inPieces{nullptr, &file};
    const PictureBytes whole{&bytes, nullptr};
    if (looksLikeJpeg(bytes))
        fuzzRequire(checkJpeg(inPieces, {}) == checkJpeg(whole, {}),
                    "a JPEG read in pieces judged as read whole");
    if (looksLikeGif(bytes))
        fuzzRequire(checkGif(inPieces, {}) == checkGif(whole, {}),
                    "a GIF read in pieces judged as read whole");
    fuzzRequire(tiffDataBeyondEnd(inPieces) == tiffDataBeyondEnd(whole), "a TIFF's layout read in pieces as read whole");
    return 0;
}
