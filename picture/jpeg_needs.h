#pragma once
// What a libjpeg run over a file will ask of memory, read from its header, and whether the
// file is long enough for the blocks its header claims. The check and the part decode take
// their budget shares by these.
#include <QtGlobal>

#include <cstdio>
#include <jpeglib.h>

// Whether the file comes in several scans (progressive, or components in scans of their own).
bool jpegMultiScan(const jpeg_decompress_struct& cinfo);

// A file in several scans keeps every block's coefficients until its last scan: at any
// output scale and for any part, the whole picture at 128 bytes a block. 0 for one scan.
qint64 jpegCoefficientBytes(const jpeg_decompress_struct& cinfo);

// Everything else libjpeg takes: tables, and row buffers a few blocks high.
qint64 jpegWorkingBytes(const jpeg_decompress_struct& cinfo);

// Huffman coding spends at least one bit on every block of every component (its DC code), so
// a file with fewer bits than blocks cannot hold the picture its header claims: a few hundred
// bytes claiming 16000 x 16000 pixels are decoded as grey, at the cost of hundreds of MB of
// coefficients, for nothing. Arithmetic coding has no such floor.
bool jpegDataCanHoldEveryBlock(const jpeg_decompress_struct& cinfo, qint64 fileSize);
