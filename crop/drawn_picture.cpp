#include "crop/drawn_picture.h"

#include "crop/stage_geometry.h"

#include <QPainter>
#include <QTransform>

#include <algorithm>

namespace {

// One pixel of a halving: the mean of the (up to) four pixels it stands for, per channel.
QRgb meanOf(QRgb a, QRgb b, QRgb c, QRgb d)
{
    const auto mean = [&](int shift) {
        const int sum = int((a >> shift) & 0xff) + int((b >> shift) & 0xff) + int((c >> shift) & 0xff)
            + int((d >> shift) & 0xff);
        return QRgb((sum + 2) / 4) << shift;
    };
    return mean(24) | mean(16) | mean(8) | mean(0);
}

QImage halved(const QImage& image)
{
    const int w = std::max(1, (image.width() + 1) / 2);
    const int h = std::max(1, (image.height() + 1) / 2);
    QImage half(w, h, image.format());
    if (half.isNull())
        return {};
    const int lastX = image.width() - 1;
    const int lastY = image.height() - 1;
    for (int y = 0; y < h; ++y) {
        const auto* top = reinterpret_cast<const QRgb*>(image.constScanLine(std::min(2 * y, lastY)));
        const auto* bottom = reinterpret_cast<const QRgb*>(image.constScanLine(std::min(2 * y + 1, lastY)));
        auto* out = reinterpret_cast<QRgb*>(half.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int x0 = std::min(2 * x, lastX);
            const int x1 = std::min(2 * x + 1, lastX);
            out[x] = meanOf(top[x0], top[x1], bottom[x0], bottom[x1]);
        }
    }
    return half;
}

// The smallest level at least as large as the picture shown unturned (`shown`), else the largest.
const QImage& levelFor(const StagePicture& picture, QSize shown)
{
    std::vector<QSize> sizes;
    for (const QImage& level : picture.levels)
        sizes.push_back(level.size());
    return picture.levels[size_t(levelIndexFor(sizes, shown))];
}

} // namespace

QImage paintablePicture(QImage picture)
{
    if (picture.isNull())
        return {};
    picture.convertTo(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return picture;
}

std::vector<QImage> pictureLevels(QImage image, int smallest, std::stop_token stop)
{
    std::vector<QImage> levels;
    if (image.isNull())
        return levels;
    levels.push_back(paintablePicture(std::move(image)));
    while (std::max(levels.back().width(), levels.back().height()) > std::max(smallest, 1)) {
        if (stop.stop_requested())
            break;
        QImage half = halved(levels.back());
        if (half.isNull())
            break;
        levels.push_back(std::move(half));
    }
    return levels;
}

StagePicture standIn(const StagePicture& picture, qint64 bytes)
{
    StagePicture small{picture.size, {}, false};
    for (const QImage& level : picture.levels)
        if (level.sizeInBytes() <= bytes)
            small.levels.push_back(level);
    if (small.levels.empty())
        return {};
    return small;
}

qint64 levelBytes(const std::vector<QImage>& levels)
{
    qint64 sum = 0;
    for (const QImage& level : levels)
        sum += level.sizeInBytes();
    return sum;
}

void drawPicture(QPainter& painter, const StagePicture& picture, QPoint corner, int angle, int zoom)
{
    if (picture.isNull())
        return;
    const int turn = stage_geometry::reduceAngle(angle);
    const QSize rendered = stage_geometry::renderedSize(picture.size, turn, true, zoom, zoom);
    if (rendered.isEmpty())
        return;
    // The picture's sides as shown before the turn: a quarter turn swaps them back.
    const bool swaps = turn == 90 || turn == 270;
    const QSize unturned = swaps ? rendered.transposed() : rendered;
    const QImage& level = levelFor(picture, unturned);
    const QTransform toStage = levelToStage(picture.size, level.size(), corner, turn, zoom);
    painter.save();
    painter.setTransform(toStage, true);
    // At its own size every pixel lands on one pixel: no sampling, so it is copied exactly.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, level.size() != unturned);
    painter.drawImage(QPoint(0, 0), level);
    painter.restore();
}

std::vector<QSize> levelSizes(QSize size, int smallest)
{
    std::vector<QSize> sizes;
    if (size.isEmpty())
        return sizes;
    sizes.push_back(size);
    // As halved() makes them: each side halved, rounded up.
    while (std::max(sizes.back().width(), sizes.back().height()) > std::max(smallest, 1))
        sizes.emplace_back(std::max(1, (sizes.back().width() + 1) / 2), std::max(1, (sizes.back().height() + 1) / 2));
    return sizes;
}

int levelIndexFor(const std::vector<QSize>& levels, QSize shown)
{
    int best = 0;
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].width() >= shown.width() && levels[i].height() >= shown.height())
            best = int(i);
    return best;
}

QTransform levelToStage(QSize size, QSize level, QPoint corner, int angle, int zoom)
{
    const int turn = stage_geometry::reduceAngle(angle);
    const QSize rendered = stage_geometry::renderedSize(size, turn, true, zoom, zoom);
    const bool swaps = turn == 90 || turn == 270;
    const QSize unturned = swaps ? rendered.transposed() : rendered;
    // Level pixels to stage pixels: scale to the shown size, turn about the centre, and put the
    // centre in the middle of the rendered box.
    QTransform toStage;
    toStage.translate(corner.x() + rendered.width() / 2.0, corner.y() + rendered.height() / 2.0);
    toStage.rotate(turn);
    toStage.translate(-unturned.width() / 2.0, -unturned.height() / 2.0);
    toStage.scale(double(unturned.width()) / level.width(), double(unturned.height()) / level.height());
    return toStage;
}
