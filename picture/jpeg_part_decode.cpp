#include "picture/jpeg_part_decode.h"

#include "picture/decoder_limits.h"
#include "picture/jpeg_source.h"
#include "picture/decode_budget.h"
#include "picture/jpeg_needs.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include <jerror.h>
#include <jpeglib.h>

namespace {

// One run of libjpeg, the error manager first: the callbacks find the run from it.
struct Run {
    JpegEscape escape;
    jpeg_decompress_struct cinfo;
    jpeg_progress_mgr progress;
    std::stop_token stop;
    bool created;
    bool wasCancelled;
};

Run& runOf(j_common_ptr cinfo)
{
    return *reinterpret_cast<Run*>(cinfo->err);
}

// Damaged data decodes as far as it goes, as Qt's reader shows it; the verdict is the check's.
void ignoreMessage(j_common_ptr, int) {}

void watchProgress(j_common_ptr cinfo)
{
    Run& r = runOf(cinfo);
    if (r.stop.stop_requested()) {
        r.wasCancelled = true;
        leaveJpegRun(cinfo);
    }
}

// The run and, for bytes not in memory, its source; destroyed in that order.
struct Session {
    std::unique_ptr<Run> run = std::make_unique<Run>();
    std::unique_ptr<JpegChunkSource> file;
    const PictureBytes& bytes;

    Session(const PictureBytes& source, std::stop_token stop) : bytes(source)
    {
        Run& r = *run;
        useJpegEscape(r.cinfo, r.escape, ignoreMessage);
        r.progress.progress_monitor = watchProgress;
        r.stop = stop;
        r.created = false;
        r.wasCancelled = false;
        // A file too large for the worker's buffer is read in chunks.
        if (!bytes.whole)
            file = std::make_unique<JpegChunkSource>();
    }
    ~Session()
    {
        if (run->created)
            jpeg_destroy_decompress(&run->cinfo);
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

// The functions that call setjmp hold no C++ objects of their own, so libjpeg's longjmp skips
// no destructor.
bool readHeader(Run& r, JpegChunkSource* file, const PictureBytes& bytes)
{
    if (setjmp(r.escape.to))
        return false;
    jpeg_create_decompress(&r.cinfo);
    r.created = true;
    r.cinfo.progress = &r.progress;
    if (file)
        useJpegChunkSource(r.cinfo, *file, PictureBytes::readFrom, &bytes, sizeof file->chunk, false);
    else
        jpeg_mem_src(&r.cinfo, reinterpret_cast<const unsigned char*>(bytes.whole->constData()),
                     (unsigned long)bytes.whole->size());
    return jpeg_read_header(&r.cinfo, TRUE) == JPEG_HEADER_OK && r.cinfo.image_width > 0 && r.cinfo.image_height > 0;
}

bool setScale(Run& r, int reduction)
{
    if (setjmp(r.escape.to))
        return false;
    r.cinfo.scale_num = 1;
    r.cinfo.scale_denom = unsigned(reduction);
    // Blue, green, red and a full alpha byte: QImage's RGB32 as it lies in memory.
    r.cinfo.out_color_space = JCS_EXT_BGRA;
    jpeg_calc_output_dimensions(&r.cinfo);
    return true;
}

// The width of the block columns a crop's left edge moves to, as jpeg_crop_scanline has it.
int blockColumnOf(const jpeg_decompress_struct& cinfo)
{
    if (cinfo.comps_in_scan == 1 && cinfo.num_components == 1)
        return cinfo.min_DCT_scaled_size;
    return cinfo.min_DCT_scaled_size * cinfo.max_h_samp_factor;
}

// The part [left, left + width) widened on the left to whole block columns of `step`, as
// jpeg_crop_scanline widens it; a part as wide as the picture is not cropped.
void widenToBlocks(int step, JDIMENSION fullWidth, JDIMENSION& left, JDIMENSION& width)
{
    if ((left == 0 && width >= fullWidth) || step <= 0)
        return;
    const JDIMENSION aligned = left / JDIMENSION(step) * JDIMENSION(step);
    width += left - aligned;
    left = aligned;
}

// Starts the decode, a file in several scans read whole here, and narrows the rows to the
// block columns that hold [left, left + width), which are `step` wide.
bool start(Run& r, JDIMENSION& left, JDIMENSION& width, int& step)
{
    if (setjmp(r.escape.to))
        return false;
    jpeg_start_decompress(&r.cinfo);
    step = blockColumnOf(r.cinfo);
    if (left > 0 || width < r.cinfo.output_width)
        jpeg_crop_scanline(&r.cinfo, &left, &width);
    return true;
}

// Skips `skip` rows and reads `count` into `rows`; libjpeg's errors jump out of it to readRows.
bool skipAndRead(Run& r, JDIMENSION skip, JSAMPROW* rows, JDIMENSION count)
{
    while (skip > 0) {
        const JDIMENSION skipped = jpeg_skip_scanlines(&r.cinfo, skip);
        if (skipped == 0)
            return false;
        skip -= skipped;
    }
    for (JDIMENSION i = 0; i < count;) {
        const JDIMENSION got = jpeg_read_scanlines(&r.cinfo, rows + i, count - i);
        if (got == 0)
            return false;
        i += got;
    }
    jpeg_abort_decompress(&r.cinfo); // the rows below are not wanted
    return true;
}

bool readRows(Run& r, JDIMENSION skip, JSAMPROW* rows, JDIMENSION count)
{
    if (setjmp(r.escape.to))
        return false;
    return skipAndRead(r, skip, rows, count);
}

} // namespace

QSize jpegStoredSize(const PictureBytes& bytes)
{
    Session session(bytes, {});
    if (!readHeader(*session.run, session.file.get(), bytes))
        return {};
    return QSize(int(session.run->cinfo.image_width), int(session.run->cinfo.image_height));
}

QSize jpegReducedSize(QSize stored, int reduction)
{
    const int r = std::max(1, reduction);
    return {(stored.width() + r - 1) / r, (stored.height() + r - 1) / r};
}

JpegPart decodeJpegPart(const PictureBytes& bytes, int reduction, QRect part, std::stop_token stop)
{
    using O = JpegPart::Outcome;
    std::optional<BudgetShare> share; // outlives the session, so libjpeg's memory is gone first
    Session session(bytes, stop);
    Run& r = *session.run;
    if (!readHeader(r, session.file.get(), bytes))
        return {r.escape.err.msg_code == JERR_IMAGE_TOO_BIG ? O::TooLarge : O::NoPicture, {}, {}};
    if (!jpegDataCanHoldEveryBlock(r.cinfo, bytes.size()))
        return {O::NoPicture, {}, {}};
    if (!setScale(r, reduction))
        return {O::NoPicture, {}, {}};
    const QRect reduced(0, 0, int(r.cinfo.output_width), int(r.cinfo.output_height));
    const QRect wanted = part.isEmpty() ? reduced : part.intersected(reduced);
    if (wanted.isEmpty())
        return {O::NoPicture, {}, {}};
    // The widest the block columns can make the part: two blocks of the largest sampling.
    const qint64 rowBytes = pictureBytes(qint64(wanted.width()) + 2 * 8 * 4, 1, 4);
    const qint64 image = saturatingProduct(rowBytes, wanted.height());
    if (!withinAllocationLimit(image))
        return {O::TooLarge, {}, {}};
    const qint64 need = saturatingSum(saturatingSum(jpegCoefficientBytes(r.cinfo), jpegWorkingBytes(r.cinfo)), image);
    share.emplace(need, stop);
    switch (share->outcome()) {
    case BudgetShare::Outcome::Granted:
        break;
    case BudgetShare::Outcome::TooLarge:
        return {O::TooLarge, {}, {}};
    case BudgetShare::Outcome::Cancelled:
        return {O::Cancelled, {}, {}};
    }
    r.cinfo.mem->max_memory_to_use = long(need);

    JDIMENSION left = JDIMENSION(wanted.left());
    JDIMENSION width = JDIMENSION(wanted.width());
    int step = 1;
    if (!start(r, left, width, step))
        return {r.wasCancelled ? O::Cancelled : O::NoPicture, {}, {}};
    QImage out(int(width), wanted.height(), QImage::Format_RGB32);
    if (out.isNull())
        return {O::TooLarge, {}, {}};
    std::vector<JSAMPROW> rows(size_t(out.height()));
    for (int y = 0; y < out.height(); ++y)
        rows[size_t(y)] = out.scanLine(y);
    if (!readRows(r, JDIMENSION(wanted.top()), rows.data(), JDIMENSION(out.height())))
        return {r.wasCancelled ? O::Cancelled : O::NoPicture, {}, {}};
    return {O::Decoded, std::move(out), QRect(int(left), wanted.top(), int(width), wanted.height()),
            step};
}

JpegPart jpegPartOf(const JpegPart& whole, QRect part)
{
    using O = JpegPart::Outcome;
    if (whole.outcome != O::Decoded)
        return {whole.outcome, {}, {}};
    const QRect reduced(QPoint(0, 0), whole.image.size());
    const QRect wanted = part.isEmpty() ? reduced : part.intersected(reduced);
    if (wanted.isEmpty())
        return {O::NoPicture, {}, {}};
    JDIMENSION left = JDIMENSION(wanted.left());
    JDIMENSION width = JDIMENSION(wanted.width());
    widenToBlocks(whole.blockColumn, JDIMENSION(reduced.width()), left, width);
    const QRect at(int(left), wanted.top(), int(width), wanted.height());
    QImage out = whole.image.copy(at);
    if (out.isNull())
        return {O::TooLarge, {}, {}};
    return {O::Decoded, std::move(out), at, whole.blockColumn};
}
