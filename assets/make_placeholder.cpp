// Draws the picture shown for a file that is no picture: a plain landscape symbol (sky in
// two blues, a yellow sun, green hills) on a transparent border, 733 × 587, RGBA.
// Run: make_placeholder assets/placeholder.png
#include <QImage>
#include <QPainter>
#include <QPainterPath>

int main(int argc, char** argv)
{
    if (argc < 2)
        return 2;
    QImage image(733, 587, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    const QRectF frame(60, 50, 613, 487);
    QPainterPath clip;
    clip.addRoundedRect(frame, 36, 36);
    p.setClipPath(clip);

    QLinearGradient sky(frame.topLeft(), frame.bottomLeft());
    sky.setColorAt(0.0, QColor(74, 144, 217));
    sky.setColorAt(0.65, QColor(173, 216, 240));
    p.fillRect(frame, sky);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 208, 64));
    p.drawEllipse(QPointF(520, 160), 56, 56);

    QPainterPath far;
    far.moveTo(60, 430);
    far.cubicTo(200, 300, 330, 320, 430, 400);
    far.cubicTo(520, 350, 610, 330, 673, 380);
    far.lineTo(673, 537);
    far.lineTo(60, 537);
    far.closeSubpath();
    p.setBrush(QColor(96, 170, 80));
    p.drawPath(far);

    QPainterPath near;
    near.moveTo(60, 480);
    near.cubicTo(220, 400, 420, 430, 673, 470);
    near.lineTo(673, 537);
    near.lineTo(60, 537);
    near.closeSubpath();
    p.setBrush(QColor(56, 128, 52));
    p.drawPath(near);
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
