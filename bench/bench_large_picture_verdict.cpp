// The verdict of pictures too large to decode whole: a sound 16384 x 16384 PNG (8-bit RGB)
// and baseline JPEG (4:2:0) judged with no limit, each in a process of its own, for the
// process's peak memory and the time taken. References measured in the same run: reading the
// file's bytes (a floor for time and memory), `jpeginfo -c` on the JPEG (a full decode by
// libjpeg), and the decode budget, which a whole decode would have needed more than.
// With "--huge", also a 100000 x 100000 one-bit PNG (slow to write: about a minute in all).
#include "files/files.h"
#include "picture/image_probe.h"
#include "picture/decode_budget.h"
#include "picture/picture_check.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>
#include <fcntl.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The pictures are written a row at a time straight into their files.
void pngRows(const QString& path, int width, int height, int bitDepth, int colourType)
{
    FILE* out = std::fopen(files::nameToBytes(path).constData(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // Lifts libpng's user limits on width and height to the format's largest value, so
    // png_set_IHDR's checks accept sizes such as 100000 x 100000.
    png_set_user_limits(png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), bitDepth, colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, PNG_FILTER_NONE);
    // No filtering and the run-length strategy, which only looks for matches one byte back, keep
    // deflate's work per row small.
    png_set_compression_strategy(png, 3 /* Z_RLE */);
    png_write_info(png, info);
    // One row buffer serves every row, so the picture is the same line repeated. Its bytes cycle
    // 200, 120, 40: in 8-bit RGB each pixel gets that colour, and a 16384-wide row is 49152 bytes;
    // in 1-bit grey a 100000-wide row is 12500 bytes of bit pattern.
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = png_byte(i % 3 == 0 ? 200 : i % 3 == 1 ? 120 : 40);
    for (int y = 0; y < height; ++y)
        png_write_row(png, row.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void jpegRows(const QString& path, int width, int height)
{
    FILE* out = std::fopen(files::nameToBytes(path).constData(), "wb");
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    // Set before jpeg_set_defaults, which picks the stored colour space and sampling from it:
    // YCbCr with luma sampled 2 x 2, that is 4:2:0.
    cinfo.in_color_space = JCS_YCbCr;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 75, TRUE);
    // Raw input hands libjpeg the planes already sampled, skipping its colour conversion and
    // downsampling; each call then takes 16 luma rows and 8 of each chroma plane.
    cinfo.raw_data_in = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> luma(size_t(width), 150), chroma(size_t((width + 1) / 2), 100);
    JSAMPROW lumaRows[16], chromaRows[8];
    // Every row pointer names the same single line, so one line per plane stands for the whole
    // picture; chroma lines are half the width, 8192 samples for 16384.
    std::fill(std::begin(lumaRows), std::end(lumaRows), luma.data());
    std::fill(std::begin(chromaRows), std::end(chromaRows), chroma.data());
    JSAMPARRAY planes[3] = {lumaRows, chromaRows, chromaRows};
    // Each call advances next_scanline by 16, so 16384 rows take 1024 calls.
    while (cinfo.next_scanline < cinfo.image_height)
        jpeg_write_raw_data(&cinfo, planes, 16);
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::fclose(out);
}

struct Figures {
    double seconds = 0;
    long peakKb = 0;
    int verdict = -1;
};

// Runs `work` in a child process of its own, so that its peak memory is its own.
template <class Work>
Figures inChild(Work work)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        Figures f;
        const auto start = std::chrono::steady_clock::now();
        f.verdict = work();
        f.seconds = secondsSince(start);
        f.peakKb = statusKb("VmHWM");
        (void)!::write(pipeEnds[1], &f, sizeof f);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    Figures f;
    if (::read(pipeEnds[0], &f, sizeof f) != ssize_t(sizeof f))
        f = {};
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return f;
}

long idleKb()
{
    // Peak of a child that does no work, printed as the process at rest beside each judged peak.
    return inChild([] { return 0; }).peakKb;
}

Figures judged(const QString& path)
{
    return inChild([&] {
        ReadBuffer buffer;
        // Turned into an int so the verdict fits Figures and crosses the pipe.
        return int(examinePictureFile(path, buffer).verdict);
    });
}

Figures readBytes(const QString& path)
{
    return inChild([&] {
        files::ReadFile file;
        if (!file.open(path))
            return -1;
        std::vector<char> chunk(1 << 16);
        quint8 sum = 0;
        // Reads 64 KiB at a time until readAt returns 0 or less; the first byte of each chunk
        // feeds a sum so the reads produce a result, returned as 0 or 1.
        for (qint64 at = 0, got; (got = file.readAt(at, chunk.data(), qint64(chunk.size()))) > 0; at += got)
            sum += quint8(chunk[0]);
        return int(sum & 1);
    });
}

// Runs jpeginfo by exec rather than through inChild, so peak memory comes from wait4's resource
// usage (ru_maxrss, in kilobytes on Linux) and the verdict is the exit status: -1 when the program
// is absent or the child did not exit normally, and 127 also when exec failed.
Figures jpeginfo(const QString& path)
{
    Figures f;
    if (::access("/usr/bin/jpeginfo", X_OK) != 0)
        return f;
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        // Its report goes to /dev/null; only the exit status and resource usage are used.
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::execl("/usr/bin/jpeginfo", "jpeginfo", "-c", files::nameToBytes(path).constData(), nullptr);
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    f.seconds = secondsSince(start);
    f.peakKb = usage.ru_maxrss;
    f.verdict = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return f;
}

const char* verdictName(int v)
{
    switch (PictureVerdict(v)) {
    case PictureVerdict::Picture: return "picture";
    case PictureVerdict::Damaged: return "damaged";
    case PictureVerdict::NoPicture: return "no picture";
    case PictureVerdict::TooLargeToJudge: return "too large to judge";
    case PictureVerdict::Encrypted: return "encrypted";
    }
    // Values outside the enumeration, such as the -1 of a failed child, print as ?.
    return "?";
}

void report(const char* name, const QString& path, bool withJpeginfo, long idle)
{
    const Figures verdict = judged(path);
    const Figures bytes = readBytes(path);
    const double budgetMb = double(decodeBudget::total()) / (1 << 20);
    const double peakMb = verdict.peakKb / 1024.0;
    std::printf("%s (%.1f MB file): %s\n", name, QFileInfo(path).size() / 1048576.0, verdictName(verdict.verdict));
    std::printf("  judged:         %7.2f s, peak %7.1f MB (process at rest %.1f MB); goal <= 400 MB: %s\n",
                verdict.seconds, peakMb, idle / 1024.0, peakMb <= 400 ? "met" : "MISSED");
    std::printf("  reading bytes:  %7.2f s, peak %7.1f MB; judging takes %.1f x its time\n", bytes.seconds,
                bytes.peakKb / 1024.0, verdict.seconds / std::max(bytes.seconds, 1e-6));
    std::printf("  decode budget:  %7.1f MB; peak is %.2f of it\n", budgetMb, peakMb / budgetMb);
    if (withJpeginfo) {
        const Figures reference = jpeginfo(path);
        if (reference.verdict < 0)
            std::printf("  jpeginfo -c:    not installed, no comparison\n");
        else
            std::printf("  jpeginfo -c:    %7.2f s, peak %7.1f MB; judging takes %.2f x its time, %.2f x its memory\n",
                        reference.seconds, reference.peakKb / 1024.0, verdict.seconds / reference.seconds,
                        peakMb / (reference.peakKb / 1024.0));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    configureImageDecoding();
    // Only the first argument is looked at.
    const bool huge = argc > 1 && std::strcmp(argv[1], "--huge") == 0;
    QTemporaryDir dir;
    const QString png = dir.path() + "/sound-16384x16384.png";
    const QString jpeg = dir.path() + "/sound-16384x16384.jpg";
    pngRows(png, 16384, 16384, 8, PNG_COLOR_TYPE_RGB);
    jpegRows(jpeg, 16384, 16384);
    // Measured once and reused for every report.
    const long idle = idleKb();
    report("PNG 16384 x 16384, 8-bit RGB", png, false, idle);
    report("JPEG 16384 x 16384, baseline 4:2:0", jpeg, true, idle);
    if (huge) {
        const QString hugePng = dir.path() + "/sound-100000x100000.png";
        pngRows(hugePng, 100000, 100000, 1, PNG_COLOR_TYPE_GRAY);
        report("PNG 100000 x 100000, 1-bit grey", hugePng, false, idle);
    }
    return 0;
}
