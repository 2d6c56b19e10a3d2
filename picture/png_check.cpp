/*
 * Judges a PNG in three steps: its header, then a budget share sized for reading the rows, then
 * every row. A stop request after either read makes the verdict NoPicture.
 */
#include "picture/png_check.h"

#include "picture/png_reader.h"
#include "picture/check_share.h"
#include "picture/picture_device.h"

#include <optional>

PictureVerdict checkPng(const PictureBytes& bytes, std::stop_token stop)
{
    std::optional<BudgetShare> share; // outlives the reader, so libpng's rows are gone first
    PictureDevice device(bytes, stop);
    PngReader png(&device);
    const bool header = png.readHeader();
    if (stop.stop_requested())
        return PictureVerdict::NoPicture;
    if (!header)
        return png.size().isEmpty() ? PictureVerdict::NoPicture : PictureVerdict::Damaged;
    const qint64 need = png.rowReadingBytes();
    // Any other verdict from taking the share, such as too large or cancelled, is the check's
    // verdict.
    if (const PictureVerdict shared = takeCheckShare(share, need, stop); shared != PictureVerdict::Picture)
        return shared;
    const PngReader::Rows rows = png.readRows(stop);
    // A read that the closing window ended looks like data that ends early.
    if (stop.stop_requested())
        return PictureVerdict::NoPicture;
    switch (rows) {
    case PngReader::Rows::Complete:
        return PictureVerdict::Picture;
    case PngReader::Rows::Broken:
        return PictureVerdict::Damaged;
    case PngReader::Rows::Stopped:
        break;
    }
    return PictureVerdict::NoPicture;
}
