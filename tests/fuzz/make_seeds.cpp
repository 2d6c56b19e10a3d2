// Writes the fuzz targets' seed corpora: `batchpic_fuzz_seeds tests/fuzz/corpus` from the
// source folder replaces every seed below. Pictures are tiny, so the corpora stay a few KB;
// the other targets' seeds use the field layout of fuzz/fuzz_input.h (little-endian, in the
// order each target takes them).
#include "picture_fixtures.h"
#include "zip_fixtures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <climits>
#include <cstdio>
#include <type_traits>

namespace {

class SeedBytes {
public:
    template <class T>
    SeedBytes& put(T value)
    {
        static_assert(std::is_integral_v<T>);
        const auto bits = std::make_unsigned_t<T>(value);
        for (size_t i = 0; i < sizeof(T); ++i)
            bytes_.append(char((bits >> (8 * i)) & 0xFF));
        return *this;
    }
    // A value the target takes with takeInRange(lo, ...).
    SeedBytes& inRange(qint64 value, qint64 lo) { return put(quint32(value - lo)); }
    SeedBytes& raw(const QByteArray& bytes)
    {
        bytes_ += bytes;
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

bool ok = true;

void write(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        ok = false;
    }
}

void pictureSeeds(const QString& folder)
{
    const QImage photo = photoLikeImage(8, 6, 7);
    write(folder, "tiny.jpg", encodeJpeg(photo, false, 50));
    write(folder, "tiny-progressive.jpg", encodeJpeg(photo, true, 50));
    write(folder, "tiny-two-frames.gif", encodeGif(photo, 2));
    write(folder, "tiny.bmp", encodeWithQt(photo, "bmp"));
    write(folder, "tiny.png", encodeWithQt(photo, "png"));
    write(folder, "tiny.tiff", encodeWithQt(photo, "tiff"));
}

void nameSeeds(const QString& folder)
{
    const struct {
        const char* file;
        QByteArray name;
    } seeds[] = {
        {"plain", "photo.2020.png"},
        {"gbk", "\xb2\xe2\xca\xd4.jpg"},                                            // GBK 测试
        {"gbk-folder", "/home/user/\xd5\xd5\xc6\xac/\xe5\x9b\xbe\xe7\x89\x87.bak.jpg"}, // GBK folder, UTF-8 name
        {"four-byte-trailing-dot", "\xf0\x9f\x98\x80.png."},
        {"second-half-like-an-escape", "\xf0\x9f\x92\x80/\xb2\xe2.jpg"},               // U+1F480 is D83D DC80
        {"invalid-utf8", "\xc0\xaf\xed\xa0\x80\xf4\x90\x80\x80/..a..b.\xe5\x9b"},   // overlong, surrogate, too high, cut
    };
    for (const auto& s : seeds)
        write(folder, s.file, s.name);
}

// The BMP writers' layout: width, height (int64), bits (int32), then the picture's format
// index, width and height (one byte each) and its pixel bytes.
void bmpSeeds(const QString& folder)
{
    const struct {
        const char* file;
        qint64 width, height;
        int bits;
        quint8 format, pictureWidth, pictureHeight;
    } seeds[] = {
        {"stage-snapshot", 316, 372, 32, 0, 7, 3},
        {"largest-that-fits", 32768, 32767, 32, 6, 5, 5},
        {"too-large", 65536, 65536, 24, 3, 3, 2},
        {"odd-bits", -5, 5, 16, 7, 9, 4},
    };
    for (const auto& s : seeds) {
        SeedBytes b;
        b.put(s.width).put(s.height).put(qint32(s.bits)).put(s.format).put(s.pictureWidth).put(s.pictureHeight);
        b.raw("\x10\x80\xff\x01\x33\x66\x99\xcc");
        write(folder, s.file, b.bytes());
    }
}

// The stage geometry's layout, in the target's order: sizes (picture, angle, rotate, zooms),
// zoom clicks (start, one bit per click), rotate clicks (angle, count), a drag and a clip,
// and a drawn picture (size, alpha, rotate, angle, unscaled or zooms, pixel bytes).
void stageSeeds(const QString& folder)
{
    const struct {
        const char* file;
        qint32 width, height, angle;
        quint8 rotate;
        qint32 zoomX, zoomY;
        int zoomStart;
        quint64 zoomClicks;
        qint32 rotateFrom;
        quint8 rotateClicks;
        qint32 drag[6];
        qint32 clip[4];
        qint16 stage[2];
        quint8 drawnWidth, drawnHeight, alpha, drawnRotate;
        qint32 drawnAngle;
        quint8 unscaled;
        int drawnZoomX, drawnZoomY;
    } seeds[] = {
        {"start-up", 819, 460, 90, 1, 1000, 1000, 1000, 0xAAAAAAAAAAAAAAAAull, 90, 4, {0, 0, 100, 100, 130, 90},
         {-25, 25, 250, 200}, {316, 372}, 8, 6, 0, 1, 90, 1, 0, 0},
        {"shown-item", 1000, 800, 360, 1, 250, 250, 250, 0, 360, 5, {5, 15, 10, 10, 300, -40},
         {300, 350, 100, 100}, {316, 372}, 5, 7, 1, 1, 45, 0, 1500, 700},
        {"edges", INT_MAX, 1, INT_MIN, 1, 2000, 1000, 2000, ~0ull, INT_MAX, 15,
         {INT_MAX, INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN}, {INT_MIN, INT_MAX, INT_MAX, INT_MAX}, {-1, 372},
         3, 3, 1, 1, -90, 0, 100, 100},
    };
    for (const auto& s : seeds) {
        SeedBytes b;
        b.put(s.width).put(s.height).put(s.angle).put(s.rotate).put(s.zoomX).put(s.zoomY);
        b.inRange(s.zoomStart, 100).put(s.zoomClicks);
        b.put(s.rotateFrom).put(s.rotateClicks);
        for (qint32 v : s.drag)
            b.put(v);
        for (qint32 v : s.clip)
            b.put(v);
        b.put(s.stage[0]).put(s.stage[1]);
        b.put(quint8(s.drawnWidth - 1)).put(quint8(s.drawnHeight - 1)).put(s.alpha).put(s.drawnRotate).put(s.drawnAngle);
        b.put(s.unscaled);
        if (!s.unscaled)
            b.inRange(s.drawnZoomX, -10).inRange(s.drawnZoomY, -10);
        b.raw("\x20\x40\x60\xff\xa0\xc0\xe0\x80\x11\x22\x33\x44");
        write(folder, s.file, b.bytes());
    }
}

// Archives as the program meets them: GBK names with no flag, a UTF-8 flag and a Unicode
// Path field, sizes after the data, zip64 records, an encrypted member, one cut short.
void zipSeeds(const QString& folder)
{
    const QByteArray picture = encodeJpeg(photoLikeImage(8, 6, 7), false, 50);
    ZipFixtureMember locked{"locked.jpg", "garbage"};
    locked.encrypted = true;
    const std::vector<ZipFixtureMember> members = {
        {"\xd5\xc5\xc8\xfd.jpg", picture},
        {"\xd6\xa4\xbc\xfe\xd5\xd5/", {}},
        {QString("李四.jpg").toUtf8(), picture, true, true},
        {"\xd5\xc5.jpg", picture, true, false, QString("王五.jpg").toUtf8()},
        {"descriptor.jpg", picture, true, false, {}, false, true},
        locked,
    };
    const QByteArray whole = zipBytes(members);
    write(folder, "names-and-methods.zip", whole);
    write(folder, "zip64.zip", zipBytes({members[0], members[4]}, true));
    write(folder, "cut.zip", whole.left(whole.size() / 2));
    ZipFixtureMember liar{"liar.txt", QByteArray(3000, 'x'), true};
    liar.declaredSize = 10;
    write(folder, "lies-about-its-size.zip", zipBytes({liar}));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // Qt's picture writers are plugins
    if (argc != 2) {
        std::fprintf(stderr, "usage: batchpic_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    const QString corpus = QString::fromLocal8Bit(argv[1]);
    pictureSeeds(corpus + "/picture_verdict_fuzzer");
    nameSeeds(corpus + "/name_layer_fuzzer");
    bmpSeeds(corpus + "/bmp_writers_fuzzer");
    stageSeeds(corpus + "/stage_geometry_fuzzer");
    zipSeeds(corpus + "/zip_index_fuzzer");
    return ok ? 0 : 1;
}
