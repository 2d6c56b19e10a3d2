#pragma once
// What one decode may take: byte counts of decoded pictures without overflow, and the
// per-picture limit that Qt's decoder applies.
#include <QtGlobal>

// a * b, or the largest qint64 when the product does not fit (negative factors count as 0).
qint64 saturatingProduct(qint64 a, qint64 b);

// a + b, or the largest qint64 when the sum does not fit.
qint64 saturatingSum(qint64 a, qint64 b);

// Bytes of a width x height picture at `bytesPerPixel`, saturating.
qint64 pictureBytes(qint64 width, qint64 height, qint64 bytesPerPixel);

// True while `bytes` stays within QImageReader's allocation limit (always, when unlimited).
bool withinAllocationLimit(qint64 bytes);
