#pragma once
// The small picture a camera stores beside the photo in its Exif block (the thumbnail of the
// second directory, a JPEG of about 160 × 120), shown while the photo itself is decoded.
#include <QByteArrayView>
#include <QImage>

// The thumbnail's JPEG bytes within a JPEG's first bytes (`head`, orientationHeadSize of them
// hold any Exif block); empty when there is none.
QByteArrayView exifThumbnailBytes(QByteArrayView head);

// The thumbnail decoded as stored (not yet upright); null when there is none, it does not
// decode, or its header claims more than a thumbnail's size.
QImage exifThumbnail(QByteArrayView head);
