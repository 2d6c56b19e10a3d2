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

    // Each range of hills: its ridge as drawn, closed along the frame's bottom edge.
    auto hills = [&p](QPainterPath ridge, const QColor& colour) {
        ridge.lineTo(673, 537);
        ridge.lineTo(60, 537);
        ridge.closeSubpath();
        p.setBrush(colour);
        p.drawPath(ridge);
    };
    QPainterPath far(QPointF(60, 430));
    far.cubicTo(200, 300, 330, 320, 430, 400);
    far.cubicTo(520, 350, 610, 330, 673, 380);
    hills(far, QColor(96, 170, 80));
    QPainterPath near(QPointF(60, 480));
    near.cubicTo(220, 400, 420, 430, 673, 470);
    hills(near, QColor(56, 128, 52));
    p.end();

    return image.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
