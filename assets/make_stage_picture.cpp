// Draws the crop stage's default picture: plain white, 819 × 460, a baseline JPEG.
// Run: make_stage_picture assets/stage_picture.jpg
#include <QImage>
#include <QImageWriter>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QImage image(819, 460, QImage::Format_RGB32);
    image.fill(Qt::white);
    QImageWriter writer(QString::fromLocal8Bit(argv[1]), "jpeg");
    writer.setQuality(90);
    writer.setProgressiveScanWrite(false); // baseline: every decoder shows it in one pass
    writer.setOptimizedWrite(false);
    return writer.write(image) ? 0 : 1;
}
