#pragma once
// The first scan of a progressive JPEG at 1/8 of its size: the DC value that its first scan
// brings for every block is the mean of the block's 64 pixels, so that scan alone is a picture
// of the whole photo, long before the other scans are read. It is read here straight from the
// scan's data: libjpeg's buffered-image mode would show it too, but it first sets up (and
// clears) the coefficients of every block, 72 MB for 24 megapixels, which takes longer than
// the whole of this. Huffman-coded files of one (grey) or three components whose first scan
// holds the first bits of every component's DC values, as encoders write them by default.
#include <stop_token>

#include <QByteArrayView>
#include <QImage>

// What the first scan's decode takes: its DC values and the picture; -1 for a file whose first
// scan this does not read (not progressive, arithmetic-coded, other components or scans) or
// one too short to hold the blocks its header claims.
qint64 jpegFirstScanNeed(QByteArrayView bytes);

// The picture of the first scan, one pixel a block (each side 1/8, rounded up), as stored (not
// yet upright). Null when jpegFirstScanNeed is -1, or once `stop` is requested. Data that ends
// early or is broken leaves the blocks it did not reach grey.
QImage jpegFirstScan(QByteArrayView bytes, std::stop_token stop);
