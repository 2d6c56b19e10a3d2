#pragma once
// A folder that holds whatever a user's folder may hold: empty and random files named as
// pictures, pictures cut short, headers claiming huge sizes, a sparse 10 GB file, a FIFO, a
// socket, dangling and looping links, names in GBK bytes and one of 255 bytes, and many good
// pictures. Used by the hostile-folder test and its benchmark.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <QString>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "files/files.h"

struct HostileFolder {
    QString path;
    std::vector<QString> entries; // every entry's full name, as the file layer carries it
    int goodPictures = 0;
    int socketFd = -1;

    ~HostileFolder()
    {
        if (socketFd >= 0)
            ::close(socketFd);
    }
};

inline QByteArray hostileEncoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// Fills `folder` (an existing, empty folder); false when something could not be made.
inline bool makeHostileFolder(const QString& folder, int goodPictures, HostileFolder& made)
{
    made.path = folder;
    const QByteArray base = files::nameToBytes(folder) + '/';
    bool ok = true;
    auto add = [&](const QByteArray& name, const QByteArray& bytes) {
        const QString full = files::nameFromBytes(base + name);
        ok = files::writeWhole(full, bytes) && ok;
        made.entries.push_back(full);
    };
    QImage photo(48, 36, QImage::Format_RGB32);
    photo.fill(QColor(90, 140, 200));
    const QByteArray jpeg = hostileEncoded(photo, "JPG");
    const QByteArray png = hostileEncoded(photo, "PNG");
    const QByteArray bmp = hostileEncoded(photo, "BMP");
    const QByteArray tiff = hostileEncoded(photo, "TIFF");
    const QByteArray gif = QByteArray::fromHex(
        "474946383961010001008000000000ffffff21f90401000000002c00000000010001000002024401003b");

    add("zero.jpg", {});
    add("zero.png", {});
    QByteArray noise(4096, '\0');
    QRandomGenerator random(17);
    for (char& c : noise)
        c = char(random.bounded(256));
    add("random.jpg", noise);
    add("cut.jpg", jpeg.left(jpeg.size() / 2));
    add("cut.png", png.left(png.size() / 2));
    add("cut.gif", gif.left(gif.size() - 6));
    add("cut.bmp", bmp.left(bmp.size() / 2));
    add("cut.tif", tiff.left(tiff.size() / 2));
    // Headers that claim far more than they hold.
    QByteArray huge = png;
    auto put32 = [](QByteArray& b, int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(huge, 16, 60000);
    put32(huge, 20, 60000);
    add("60000x60000.png", huge);
    QByteArray thin = png;
    put32(thin, 16, 1);
    put32(thin, 20, 1000000);
    add("1x1000000.png", thin);
    QByteArray bigGif = gif;
    bigGif[6] = char(0x60);
    bigGif[7] = char(0xEA); // 60000 wide
    bigGif[8] = char(0x60);
    bigGif[9] = char(0xEA);
    add("60000x60000.gif", bigGif);

    // A sparse file of 10 GB whose first bytes are a JPEG.
    {
        const QString full = files::nameFromBytes(base + "sparse 10 GB.jpg");
        ok = files::writeWhole(full, jpeg) && ok;
        ok = ::truncate((base + "sparse 10 GB.jpg").constData(), off_t(10) << 30) == 0 && ok;
        made.entries.push_back(full);
    }
    ok = ::mkfifo((base + "fifo.jpg").constData(), 0644) == 0 && ok;
    made.entries.push_back(files::nameFromBytes(base + "fifo.jpg"));
    {
        made.socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = base + "socket.jpg";
        if (made.socketFd >= 0 && size_t(socketPath.size()) < sizeof address.sun_path) {
            std::memcpy(address.sun_path, socketPath.constData(), size_t(socketPath.size()));
            ok = ::bind(made.socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ok;
            made.entries.push_back(files::nameFromBytes(socketPath));
        }
    }
    ok = ::symlink((base + "nowhere.jpg").constData(), (base + "dangling.jpg").constData()) == 0 && ok;
    made.entries.push_back(files::nameFromBytes(base + "dangling.jpg"));
    ok = ::symlink((base + "loop b.jpg").constData(), (base + "loop a.jpg").constData()) == 0 && ok;
    ok = ::symlink((base + "loop a.jpg").constData(), (base + "loop b.jpg").constData()) == 0 && ok;
    made.entries.push_back(files::nameFromBytes(base + "loop a.jpg"));
    made.entries.push_back(files::nameFromBytes(base + "loop b.jpg"));
    add("unreadable.jpg", jpeg); // denied through the file layer's seam by the test
    add("\xb3\xac\xb4\xf3\xcd\xbc.jpg", jpeg); // GBK 超大图.jpg
    add("\xd5\xd5\xc6\xac.jpg", jpeg);         // GBK 照片.jpg
    add(QByteArray(251, 'n') + ".jpg", jpeg);  // 255 bytes, the longest name there is
    for (int i = 0; i < goodPictures; ++i)
        add("good " + QByteArray::number(i) + ".jpg", jpeg);
    made.goodPictures = goodPictures;
    return ok;
}
