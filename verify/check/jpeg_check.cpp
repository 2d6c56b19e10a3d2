#include "verify/check/jpeg_check.h"

#include "base/files.h"

#include <QImageReader>

#include <memory>

#include <csetjmp>
#include <cstdio>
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
// | JWRN_JPEG_EOF          | damaged | the file ends before the picture is complete (truncated)  |
// | JWRN_HIT_MARKER        | damaged | a scan's data ends early: cut or overwritten data         |
// | JWRN_HUFF_BAD_CODE     | damaged | corrupt Huffman-coded data                                 |
// | JWRN_ARITH_BAD_CODE    | damaged | corrupt arithmetic-coded data                              |
// | JWRN_MUST_RESYNC       | damaged | a restart marker out of order: data lost or overwritten   |
// | JWRN_BOGUS_PROGRESSION | damaged | scans refine coefficients they never started: broken file |
// | JWRN_TOO_MUCH_DATA     | damaged | cannot happen here (no row is read twice); kept strict    |
// | JWRN_EXTRANEOUS_DATA   | sound   | padding before a marker, common in sound camera files;    |
// |                        | damaged | but more than 32 bytes left over after a scan's data: the |
// |                        |         | scan was decoded out of step, i.e. its data is corrupt    |
// | JWRN_NOT_SEQUENTIAL    | sound   | odd scan parameters of a baseline file, ignored; pixels intact |
// | JWRN_ADOBE_XFORM       | sound   | unknown colour transform code; every pixel still decoded  |
// | JWRN_JFIF_MAJOR        | sound   | unknown JFIF version number; the data is unaffected       |
// | JWRN_BOGUS_ICC         | sound   | a broken colour profile marker; the pixels are intact     |
// | any other warning      | damaged | unknown to this table: better a false alarm than a broken upload |
//
// A fatal error before the frame header is read means no picture; after it, damage. A header
// over the decoder's allocation limit is no picture, as it is for Qt's decoder.

namespace {

bool warningIsDamage(int code)
{
    switch (code) {
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_ADOBE_XFORM:
    case JWRN_JFIF_MAJOR:
    case JWRN_BOGUS_ICC:
        return false;
    default:
        return true;
    }
}

// libjpeg's own working memory: a progressive 100-megapixel picture needs a few hundred MB of
// coefficients; nothing sound needs more than the limit Qt's decoder has.
constexpr long memoryCap = 1024L << 20;
// A progressive file has about ten scans; thousands only make the check spin.
constexpr int scanCap = 1000;

struct Session {
    jpeg_error_mgr err;     // first: libjpeg hands the error manager back as this
    std::jmp_buf escape;
    bool damaged = false;
};

[[noreturn]] void leave(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<Session*>(cinfo->err)->escape, 1);
}

// Padding that encoders leave after a scan's data is a few bytes; a scan whose blocks were
// all decoded long before its data ended was read out of step, which is what corrupt data does.
constexpr int scanPaddingCap = 32;

void noteMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return; // trace messages
    const int code = cinfo->err->msg_code;
    bool damage = warningIsDamage(code);
    if (code == JWRN_EXTRANEOUS_DATA && cinfo->is_decompressor) {
        const bool afterScanData = reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > 0;
        damage = afterScanData && cinfo->err->msg_parm.i[0] > scanPaddingCap;
    }
    if (damage)
        reinterpret_cast<Session*>(cinfo->err)->damaged = true;
}

void noOutput(j_common_ptr) {}

void countScans(j_common_ptr cinfo)
{
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > scanCap)
        leave(cinfo);
}

// Reads a file too large for the worker's buffer in chunks, as libjpeg's stdio source does:
// at the end of the file it supplies an end marker and warns that the file ended early.
struct FileSource {
    jpeg_source_mgr pub;
    const files::ReadFile* file;
    qint64 offset;
    JOCTET chunk[64 * 1024];
};

void initSource(j_decompress_ptr) {}

boolean fillInput(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    qint64 got = src->file->readAt(src->offset, reinterpret_cast<char*>(src->chunk), sizeof src->chunk);
    if (got <= 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->chunk[0] = 0xFF;
        src->chunk[1] = JPEG_EOI;
        got = 2;
    } else {
        src->offset += got;
    }
    src->pub.next_input_byte = src->chunk;
    src->pub.bytes_in_buffer = size_t(got);
    return TRUE;
}

void skipInput(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<FileSource*>(cinfo->src);
    if (count <= 0)
        return;
    if (size_t(count) <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += count;
        src->pub.bytes_in_buffer -= size_t(count);
        return;
    }
    src->offset += qint64(count) - qint64(src->pub.bytes_in_buffer);
    src->pub.bytes_in_buffer = 0;
}

void termSource(j_decompress_ptr) {}

void useFileSource(j_decompress_ptr cinfo, FileSource& src, const files::ReadFile& file)
{
    src.pub.init_source = initSource;
    src.pub.fill_input_buffer = fillInput;
    src.pub.skip_input_data = skipInput;
    src.pub.resync_to_restart = jpeg_resync_to_restart;
    src.pub.term_source = termSource;
    src.pub.bytes_in_buffer = 0;
    src.pub.next_input_byte = nullptr;
    src.file = &file;
    src.offset = 0;
    cinfo->src = &src.pub;
}

// Qt's decoder refuses a picture whose image would pass its allocation limit; so does this.
bool withinAllocationLimit(const jpeg_decompress_struct& cinfo)
{
    const qint64 bytesPerPixel = cinfo.num_components == 1 ? 1 : 4;
    const qint64 limit = qint64(QImageReader::allocationLimit()) << 20;
    return limit <= 0 || qint64(cinfo.image_width) * qint64(cinfo.image_height) * bytesPerPixel <= limit;
}

// The check proper; `attach` sets the data source. Locals that must survive the longjmp are
// volatile or live in the session.
template <typename Attach>
PictureVerdict runCheck(Attach attach)
{
    jpeg_decompress_struct cinfo;
    Session session;
    cinfo.err = jpeg_std_error(&session.err);
    session.err.error_exit = leave;
    session.err.emit_message = noteMessage;
    session.err.output_message = noOutput;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = countScans;
    volatile bool headerRead = false;
    volatile bool created = false;

    if (setjmp(session.escape)) {
        if (created)
            jpeg_destroy_decompress(&cinfo);
        return headerRead ? PictureVerdict::Damaged : PictureVerdict::NoPicture;
    }
    jpeg_create_decompress(&cinfo);
    created = true;
    cinfo.mem->max_memory_to_use = memoryCap;
    cinfo.progress = &progress;
    attach(&cinfo);
    if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK || cinfo.image_width == 0 || cinfo.image_height == 0
        || !withinAllocationLimit(cinfo)) {
        jpeg_destroy_decompress(&cinfo);
        return PictureVerdict::NoPicture;
    }
    headerRead = true;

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
    if (!cinfo.arith_code && cinfo.output_height > 1)
        jpeg_skip_scanlines(&cinfo, cinfo.output_height - 1);
    while (cinfo.output_scanline < cinfo.output_height)
        jpeg_read_scanlines(&cinfo, rows, 1);
    jpeg_finish_decompress(&cinfo); // reads on to the end marker
    jpeg_destroy_decompress(&cinfo);
    return session.damaged ? PictureVerdict::Damaged : PictureVerdict::Picture;
}

} // namespace

bool looksLikeJpeg(const QByteArray& head)
{
    return head.size() >= 3 && quint8(head[0]) == 0xFF && quint8(head[1]) == 0xD8 && quint8(head[2]) == 0xFF;
}

PictureVerdict checkJpeg(const QByteArray& bytes)
{
    return runCheck([&bytes](j_decompress_ptr cinfo) {
        jpeg_mem_src(cinfo, reinterpret_cast<const unsigned char*>(bytes.constData()), (unsigned long)bytes.size());
    });
}

PictureVerdict checkJpeg(const files::ReadFile& file)
{
    auto source = std::make_unique<FileSource>();
    return runCheck([&](j_decompress_ptr cinfo) { useFileSource(cinfo, *source, file); });
}
