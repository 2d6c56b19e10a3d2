/*
 * Judges, from a libjpeg header already read, what a decode costs and whether the file can hold
 * its picture. jpegMultiScan decides whether every block's coefficients must be kept,
 * jpegCoefficientBytes sizes that store, jpegWorkingBytes adds a fixed 4 MiB to buffers scaled by
 * the row width, and jpegDataCanHoldEveryBlock checks the file's length.
 */
#include "picture/jpeg_needs.h"

#include "picture/decoder_limits.h"

bool jpegMultiScan(const jpeg_decompress_struct& cinfo)
{
    // libjpeg's own test, made when it read the first scan header.
    return cinfo.progressive_mode || cinfo.comps_in_scan < cinfo.num_components;
}

qint64 jpegCoefficientBytes(const jpeg_decompress_struct& cinfo)
{
    if (!jpegMultiScan(cinfo))
        return 0;
    qint64 total = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci) {
        const jpeg_component_info& comp = cinfo.comp_info[ci];
        // Rounds the blocks up to whole multiples of the sampling factor: 5 blocks with factor 2
        // count as 6.
        const qint64 across = (qint64(comp.width_in_blocks) + comp.h_samp_factor - 1) / comp.h_samp_factor
            * comp.h_samp_factor;
        const qint64 down = (qint64(comp.height_in_blocks) + comp.v_samp_factor - 1) / comp.v_samp_factor
            * comp.v_samp_factor;
        total = saturatingSum(total, pictureBytes(across, down, qint64(sizeof(JBLOCK))));
    }
    return total;
}

qint64 jpegWorkingBytes(const jpeg_decompress_struct& cinfo)
{
    return saturatingSum(qint64(4) << 20, pictureBytes(cinfo.image_width, cinfo.num_components, 256));
}

bool jpegDataCanHoldEveryBlock(const jpeg_decompress_struct& cinfo, qint64 fileSize)
{
    // Arithmetic coding can spend under one bit on a block, so no length bound holds.
    if (cinfo.arith_code)
        return true;
    qint64 blocks = 0;
    for (int ci = 0; ci < cinfo.num_components; ++ci)
        blocks = saturatingSum(blocks,
                               saturatingProduct(cinfo.comp_info[ci].width_in_blocks, cinfo.comp_info[ci].height_in_blocks));
    // Huffman coding spends at least one bit per block, eight per byte of the file.
    return saturatingProduct(fileSize, 8) >= blocks;
}
