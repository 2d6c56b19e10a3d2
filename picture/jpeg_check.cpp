#include "picture/jpeg_check.h"

#include "picture/decoder_limits.h"
#include "picture/jpeg_source.h"
#include "picture/check_share.h"
#include "picture/jpeg_needs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

#include <jerror.h>
#include <jpeglib.h>

// The JPEG check reads the file with libjpeg-turbo at 1/8 scale: every block's entropy-coded
// data is still decoded, so truncation and corrupt data show, while the full-size inverse
// transform, upsampling and colour conversion are skipped. Rows of a single-scan file are
// skipped outright (libjpeg then decodes and discards the coefficients).
//
// What each libjpeg warning means for the verdict:
//
// | warning                | verdict | why                                                       |
// |------------------------|---------|-----------------------------------------------------------|
// | JWRN_JPEG_EOF          | sound   | when every scan arrived whole: only the end marker is     |
// |                        |         | missing, and every pixel decodes as in the whole file     |
// |                        | damaged | otherwise: the file ends before the picture is complete;  |
// |                        |         | and always when arithmetic-coded (a cut there is silent)  |
// | JWRN_HIT_MARKER        | damaged | a scan's data ends early: cut or overwritten data         |
// | JWRN_HUFF_BAD_CODE     | damaged | corrupt Huffman-coded data                                 |
// | JWRN_ARITH_BAD_CODE    | damaged | corrupt arithmetic-coded data                              |
// | JWRN_MUST_RESYNC       | damaged | a restart marker out of order: data lost or overwritten   |
// | JWRN_BOGUS_PROGRESSION | damaged | scans refine coefficients they never started: broken file |
// | JWRN_TOO_MUCH_DATA     | damaged | cannot happen here (no row is read twice); kept strict    |
// | JWRN_EXTRANEOUS_DATA   | sound   | when the bytes skipped are FF fill (stuffed or not)       |
// |                        | damaged | anything else, wherever it stands: zeros or data between  |
// |                        |         | header segments are overwritten header bytes; left over   |
// |                        |         | after a scan, the scan was decoded out of step, which is  |
// |                        |         | what a changed byte in it does                            |
// | JWRN_NOT_SEQUENTIAL    | sound   | odd scan parameters of a baseline file, ignored; pixels intact |
// | JWRN_ADOBE_XFORM       | sound   | unknown colour transform code; every pixel still decoded  |
// | JWRN_JFIF_MAJOR        | sound   | unknown JFIF version number; the data is unaffected       |
// | JWRN_BOGUS_ICC         | sound   | a broken colour profile marker; the pixels are intact     |
// | any other warning      | damaged | unknown to this table: better a false alarm than a broken upload |
//
// A fatal error before the frame header is read means no picture; after it, damage, except
// that running out of the memory granted means too large to judge. The check never holds the
// picture, so its size is no fault: a single-scan file of any size is read a few rows at a
// time. A file in several scans keeps every block's coefficients until its last scan (no
// scaling spares them); when they alone need more than the whole decode budget, nothing
// can be judged within it, and the file is too large to judge, not broken and not "no
// picture". So are sizes past libjpeg's own limit of 65500 pixels a side.

namespace {

bool warningIsDamage(int code)
{
    switch (code) {
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return false;
    default:
        return true;
    }
}

// A progressive file has about ten scans; thousands only make the check spin.
constexpr int scanCap = 1000;
// Rows of a single-scan file skipped between two looks at the stop token.
constexpr JDIMENSION skipChunk = 256;

// One run of libjpeg over one file. Standard layout, with the error manager first: libjpeg
// hands the error manager back, and the callbacks find the run from it.
struct Check {
    JpegEscape escape;
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    const PictureBytes* bytes;
    JpegChunkSource* file; // set when the file is read in chunks, else the bytes are in memory
    std::stop_token stop;
    bool created;
    bool damaged;
    bool endedEarly;      // the data ran out; libjpeg went on with an end marker of its own
    bool complete;        // every scan arrived: all components, every coefficient's last bit
    bool wasCancelled;
    unsigned componentsScanned; // bit per component seen in a scan
};

Check& checkOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<Check*>(cinfo->err);
}

// Where libjpeg's reading stands in the file; the end of the file once it reads its own end
// marker.
qint64 sourcePosition(const Check& c)
{
    const qint64 size = c.bytes->size();
    if (c.file)
        return c.file->atEnd ? size : c.file->offset - qint64(c.file->pub.bytes_in_buffer);
    const auto at = reinterpret_cast<std::uintptr_t>(c.cinfo.src->next_input_byte);
    const auto base = reinterpret_cast<std::uintptr_t>(c.bytes->whole->constData());
    return at >= base && at - base <= std::uintptr_t(size) ? qint64(at - base) : size;
}

// Where the marker that libjpeg found after skipping bytes begins (its first FF byte): past
// where its reading last stood there are only stuffed FF 00 pairs and FF bytes, which it skips
// without moving that position. The end of the file for the end marker libjpeg supplies itself
// there; -1 when no marker is found near.
qint64 markerAfterSkippedBytes(const Check& c)
{
    constexpr qint64 reach = 4096;
    char ahead[reach];
    const qint64 from = sourcePosition(c);
    const qint64 got = std::max<qint64>(c.bytes->readAt(from, ahead, reach), 0);
    for (qint64 i = 0; i < got;) {
        if (quint8(ahead[i]) != 0xFF)
            return -1;
        qint64 next = i;
        while (next < got && quint8(ahead[next]) == 0xFF)
            ++next;
        if (next == got)
            break;
        if (ahead[next] != 0)
            return from + i;
        i = next + 1; // a stuffed pair
    }
    return from + got == c.bytes->size() ? c.bytes->size() : -1;
}

// The bytes libjpeg skipped on its way to a marker lie just before it; libjpeg counts them its
// own way (a stuffed FF 00 as two, other FF bytes not at all). Fill is FF bytes alone; anything
// else, zeros included, stands where no byte belongs.
bool skippedBytesAreFill(const Check& c, qint64 count)
{
    const qint64 marker = markerAfterSkippedBytes(c);
    if (marker < 0)
        return false;
    char window[4096];
    qint64 windowStart = marker;
    auto byteAt = [&](qint64 i) -> int {
        if (i < windowStart) {
            const qint64 end = i + 1;
            windowStart = std::max<qint64>(0, end - qint64(sizeof window));
            if (c.bytes->readAt(windowStart, window, end - windowStart) != end - windowStart) {
                windowStart = end;
                return -1;
            }
        }
        return quint8(window[i - windowStart]);
    };
    qint64 counted = 0;
    for (qint64 i = marker - 1; counted < count;) {
        if (i < 0)
            return false;
        const int b = byteAt(i);
        if (b == 0x00) {
            if (i == 0 || byteAt(i - 1) != 0xFF)
                return false;
            counted += 2;
            i -= 2;
        } else if (b == 0xFF) {
            --i;
        } else {
            return false;
        }
    }
    return true;
}

void noteMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    Check& c = checkOf(cinfo);
    const int code = cinfo->err->msg_code;
    if (code == JWRN_JPEG_EOF) {
        c.endedEarly = true;
    } else if (code == JWRN_EXTRANEOUS_DATA) {
        if (!skippedBytesAreFill(c, cinfo->err->msg_parm.i[0]))
            c.damaged = true;
    } else if (warningIsDamage(code)) {
        c.damaged = true;
    }
}

bool cancelNow(Check& c)
{
    if (c.stop.stop_requested())
        c.wasCancelled = true;
    return c.wasCancelled;
}

void watchProgress(j_common_ptr cinfo)
{
    Check& c = checkOf(cinfo);
    const jpeg_decompress_struct& d = c.cinfo;
    if (d.input_scan_number > scanCap || cancelNow(c))
        leaveJpegRun(cinfo);
    if (d.input_scan_number > 0) {
        for (int i = 0; i < d.comps_in_scan; ++i)
            c.componentsScanned |= 1u << d.cur_comp_info[i]->component_index;
    }
}

// A run over `bytes`, set up but not started; the chunk source is the run's when the bytes are
// not in memory.
struct Run {
    std::unique_ptr<Check> check = std::make_unique<Check>();
    std::unique_ptr<JpegChunkSource> file;

    Run(const PictureBytes& bytes, std::stop_token stop)
    {
        Check& c = *check;
        useJpegEscape(c.cinfo, c.escape, noteMessage);
        c.progress.progress_monitor = watchProgress;
        c.bytes = &bytes;
        c.stop = stop;
        if (!bytes.whole)
            file = std::make_unique<JpegChunkSource>();
        c.file = file.get();
    }
    ~Run()
    {
        if (check->created)
            jpeg_destroy_decompress(&check->cinfo);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;
};

// The setjmp functions hold no C++ objects of their own, so libjpeg's longjmp skips no
// destructor.
bool readHeader(Check& c)
{
    if (setjmp(c.escape.to))
        return false;
    jpeg_create_decompress(&c.cinfo);
    c.created = true;
    c.cinfo.progress = &c.progress;
    if (c.file)
        // As libjpeg's stdio source does, the end of the file is an end marker and a warning
        // that the file ended early.
        useJpegChunkSource(c.cinfo, *c.file, PictureBytes::readFrom, c.bytes, sizeof c.file->chunk, true);
    else
        jpeg_mem_src(&c.cinfo, reinterpret_cast<const unsigned char*>(c.bytes->whole->constData()),
                     (unsigned long)c.bytes->whole->size());
    return jpeg_read_header(&c.cinfo, TRUE) == JPEG_HEADER_OK && c.cinfo.image_width > 0 && c.cinfo.image_height > 0;
}

// A progressive file has sent every coefficient down to its last bit; a sequential one in
// several scans has scanned every component.
bool everyScanArrived(const Check& c)
{
    const jpeg_decompress_struct& cinfo = c.cinfo;
    if (cinfo.progressive_mode) {
        for (int ci = 0; ci < cinfo.num_components; ++ci) {
            for (int k = 0; k < DCTSIZE2; ++k) {
                if (cinfo.coef_bits[ci][k] != 0)
                    return false;
            }
        }
        return true;
    }
    return c.componentsScanned == (1u << cinfo.num_components) - 1;
}

bool decodeAll(Check& c)
{
    if (setjmp(c.escape.to))
        return false;
    jpeg_decompress_struct& cinfo = c.cinfo;
    cinfo.scale_num = 1;
    cinfo.scale_denom = 8;
    cinfo.do_fancy_upsampling = FALSE;
    cinfo.do_block_smoothing = FALSE;
    cinfo.dct_method = JDCT_IFAST;
    if (cinfo.jpeg_color_space == JCS_YCbCr || cinfo.jpeg_color_space == JCS_GRAYSCALE)
        cinfo.out_color_space = JCS_GRAYSCALE; // only the first component's rows get transformed
    jpeg_start_decompress(&cinfo); // a multi-scan file is read whole here

    // From libjpeg's pool, which jpeg_destroy_decompress frees, also after a longjmp.
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
        cinfo.output_width * JDIMENSION(cinfo.output_components), 1);
    // Skipping entropy-decodes and drops the coefficients of single-scan files; the last row
    // is read, since a skip to the very end would stop decoding altogether.
    if (!cinfo.arith_code && cinfo.output_height > 1) {
        while (cinfo.output_scanline < cinfo.output_height - 1) {
            const JDIMENSION skipped
                = jpeg_skip_scanlines(&cinfo, std::min(skipChunk, cinfo.output_height - 1 - cinfo.output_scanline));
            if (cancelNow(c))
                return false;
            if (skipped == 0)
                break;
        }
    }
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows, 1);
    // The image pool, coefficient precision included, is gone after finishing. Arithmetic
    // decoding reads zeros past the end of its data without a word, so there a cut anywhere
    // looks like a file that lacks only its end marker: nothing shows that every block came
    // from the file's bytes.
    c.complete = !cinfo.arith_code && (!jpegMultiScan(cinfo) || everyScanArrived(c));
    jpeg_finish_decompress(&cinfo); // reads on to the end marker
    return true;
}

bool memoryRanOut(int code)
{
    return code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE;
}

} // namespace

bool looksLikeJpeg(const QByteArray& head)
{
    // The start marker alone, as Qt's reader sees it: what follows it may be overwritten.
    return head.size() >= 2 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8;
}

PictureVerdict checkJpeg(const PictureBytes& bytes, std::stop_token stop)
{
    std::optional<BudgetShare> share; // outlives the run, so libjpeg's memory is gone first
    Run run(bytes, stop);
    Check& c = *run.check;
    if (!readHeader(c))
        return c.escape.err.msg_code == JERR_IMAGE_TOO_BIG ? PictureVerdict::TooLargeToJudge : PictureVerdict::NoPicture;
    if (!jpegDataCanHoldEveryBlock(c.cinfo, bytes.size()))
        return PictureVerdict::Damaged;
    const qint64 need = saturatingSum(jpegCoefficientBytes(c.cinfo), jpegWorkingBytes(c.cinfo));
    if (const PictureVerdict shared = takeCheckShare(share, need, stop); shared != PictureVerdict::Picture)
        return shared;
    // libjpeg's own cap: its memory stays within the share it was granted.
    c.cinfo.mem->max_memory_to_use = long(need);
    const bool decoded = decodeAll(c);
    if (c.wasCancelled)
        return PictureVerdict::NoPicture;
    if (!decoded)
        return memoryRanOut(c.escape.err.msg_code) ? PictureVerdict::TooLargeToJudge : PictureVerdict::Damaged;
    return c.damaged || (c.endedEarly && !c.complete) ? PictureVerdict::Damaged : PictureVerdict::Picture;
}

qint64 jpegDisplayNeed(const PictureBytes& bytes, QSize box)
{
    Run run(bytes, {});
    Check& c = *run.check;
    if (!readHeader(c) || !jpegDataCanHoldEveryBlock(c.cinfo, bytes.size()))
        return -1;
    const jpeg_decompress_struct& cinfo = c.cinfo;
    // Qt's reader asks libjpeg for the smallest M/8 scale that still fills the box.
    int eighths = 8;
    if (!box.isEmpty()) {
        const double f = std::min(double(cinfo.image_width) / box.width(), double(cinfo.image_height) / box.height());
        eighths = std::clamp(int(std::ceil(8 / f)), 1, 8);
    }
    const qint64 width = (qint64(cinfo.image_width) * eighths + 7) / 8;
    const qint64 height = (qint64(cinfo.image_height) * eighths + 7) / 8;
    qint64 need = saturatingSum(jpegCoefficientBytes(cinfo), jpegWorkingBytes(cinfo));
    need = saturatingSum(need, pictureBytes(width, height, 4));
    return saturatingSum(need, pictureBytes(box.width(), box.height(), 4));
}
