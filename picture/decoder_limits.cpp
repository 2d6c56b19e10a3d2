/*
 * Size arithmetic for decoded pictures that saturates instead of overflowing, and the test against
 * QImageReader's allocation limit.
 */
#include "picture/decoder_limits.h"

#include "picture/loadable_readers.h"

#include <limits>

qint64 saturatingProduct(qint64 a, qint64 b)
{
    // A zero or negative factor yields 0, so a negative header dimension counts as no bytes.
    if (a <= 0 || b <= 0)
        return 0;
    qint64 product;
    if (__builtin_mul_overflow(a, b, &product))
        return std::numeric_limits<qint64>::max();
    return product;
}

qint64 saturatingSum(qint64 a, qint64 b)
{
    qint64 sum;
    return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<qint64>::max() : sum;
}

qint64 pictureBytes(qint64 width, qint64 height, qint64 bytesPerPixel)
{
    return saturatingProduct(saturatingProduct(width, height), bytesPerPixel);
}

bool withinAllocationLimit(qint64 bytes)
{
    // A limit of 0 or below means no limit.
    const qint64 limit = qint64(toolkitAllocationLimitMb()) << 20;
    return limit <= 0 || bytes <= limit;
}
