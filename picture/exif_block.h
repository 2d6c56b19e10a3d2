#pragma once
// The TIFF structure a camera writes into a JPEG's APP1 "Exif" segment (or a TIFF file is), and
// its fields read in the byte order its header names. The orientation and the thumbnail are
// both read from it.
#include <QByteArrayView>
#include <QtGlobal>

class TiffFields {
public:
    // Not a TIFF structure (or a BigTIFF, whose offsets are 64-bit): valid() is false.
    explicit TiffFields(QByteArrayView bytes);

    bool valid() const { return valid_; }
    bool has(qint64 at, qint64 count) const { return at >= 0 && count >= 0 && at + count <= bytes_.size(); }
    quint16 u16(qint64 at) const
    {
        const quint16 a = quint8(bytes_[at]), b = quint8(bytes_[at + 1]);
        return bigEndian_ ? quint16(a << 8 | b) : quint16(b << 8 | a);
    }
    quint32 u32(qint64 at) const
    {
        const quint32 hi = u16(at), lo = u16(at + 2);
        return bigEndian_ ? hi << 16 | lo : lo << 16 | hi;
    }
    // The offset of the first directory; -1 when there is none.
    qint64 firstDirectory() const;
    // The directory after the one at `directory`; -1 when there is none or it lies outside.
    qint64 nextDirectory(qint64 directory) const;
    // The value of a SHORT or LONG entry `tag` of the directory at `directory`; -1 when the
    // directory has none or it cannot be read.
    qint64 value(qint64 directory, quint16 tag) const;

    QByteArrayView bytes() const { return bytes_; }

private:
    QByteArrayView bytes_;
    bool bigEndian_ = false;
    bool valid_ = false;
};

// The TIFF structure inside the first APP1 "Exif" segment of a JPEG's first bytes, read up to
// the first scan; empty when there is none within `jpeg`.
QByteArrayView jpegExifBlock(QByteArrayView jpeg);
