#include "picture/jpeg_first_scan.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace {

// One run of libjpeg, with the error manager first: libjpeg hands it back, and the callbacks
// find the run from it.
struct FirstScan {
    jpeg_error_mgr err;
    std::jmp_buf escape;
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    CancelHook cancelled = nullptr;
    bool created = false;
};

FirstScan& runOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<FirstScan*>(cinfo->err);
}

[[noreturn]] void leave(j_common_ptr cinfo)
{
    std::longjmp(runOf(cinfo).escape, 1);
}

void ignoreMessage(j_common_ptr, int) {}
void noOutput(j_common_ptr) {}

void watchProgress(j_common_ptr cinfo)
{
    FirstScan& run = runOf(cinfo);
    if (run.cancelled && run.cancelled())
        leave(cinfo);
}

// Holds no C++ object of its own, so libjpeg's longjmp skips no destructor; `image` is the
// caller's.
bool decode(FirstScan& run, QByteArrayView bytes, qint64 memoryCap, QImage& image)
{
    if (setjmp(run.escape))
        return false;
    jpeg_decompress_struct& cinfo = run.cinfo;
    jpeg_create_decompress(&cinfo);
    run.created = true;
    cinfo.progress = &run.progress;
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), (unsigned long)bytes.size());
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || !cinfo.progressive_mode)
        return false;
    if (cinfo.jpeg_color_space != JCS_YCbCr && cinfo.jpeg_color_space != JCS_RGB
        && cinfo.jpeg_color_space != JCS_GRAYSCALE)
        return false;
    // Beyond the cap libjpeg would ask for a backing store, which it has not: an error.
    cinfo.mem->max_memory_to_use = long(memoryCap);
    cinfo.buffered_image = TRUE;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.out_color_space = JCS_EXT_BGRX; // QImage's RGB32 in memory
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.dct_method = JDCT_IFAST;
    jpeg_start_decompress(&cinfo);
    image = QImage(int(cinfo.output_width), int(cinfo.output_height), QImage::Format_RGB32);
    if (image.isNull())
        return false;
    // The output of scan 1 reads the input only as far as that scan.
    jpeg_start_output(&cinfo, 1);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = image.scanLine(int(cinfo.output_scanline));
        if (jpeg_read_scanlines(&cinfo, &row, 1) != 1)
            return false;
    }
    jpeg_finish_output(&cinfo);
    return true;
}

} // namespace

bool progressiveJpeg(QByteArrayView bytes)
{
    if (bytes.size() < 4 || quint8(bytes[0]) != 0xFF || quint8(bytes[1]) != 0xD8)
        return false;
    qint64 at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return false;
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        if (marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE)
            return true;
        if (marker == 0xDA || marker == 0xD9 || (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
                                                  && marker != 0xCC))
            return false; // a scan, the end, or a frame of another kind
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        at += 2 + (quint8(bytes[at + 2]) << 8 | quint8(bytes[at + 3]));
    }
    return false;
}

QImage jpegFirstScan(QByteArrayView bytes, qint64 memoryCap, CancelHook cancelled)
{
    QImage image;
    FirstScan run;
    run.cinfo.err = jpeg_std_error(&run.err);
    run.err.error_exit = leave;
    run.err.emit_message = ignoreMessage;
    run.err.output_message = noOutput;
    run.progress.progress_monitor = watchProgress;
    run.cancelled = cancelled;
    const bool decoded = decode(run, bytes, memoryCap, image);
    if (run.created)
        jpeg_destroy_decompress(&run.cinfo);
    return decoded ? image : QImage();
}
