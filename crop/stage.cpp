#include "crop/stage.h"

#include "base/files.h"
#include "crop/bmp_bytes.h"
#include "crop/drawn_picture.h"
#include "picture/picture_decode.h"
#include "crop/stage_geometry.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

int truncated(double v)
{
    if (std::isnan(v))
        return 0;
    return int(std::clamp(std::trunc(v), double(INT_MIN), double(INT_MAX)));
}

// A dropped file's name with its own bytes: the URL's percent-encoded path decoded to bytes,
// so a name that is not UTF-8 keeps its escapes instead of being mangled by QUrl.
QString localPath(const QUrl& url)
{
    return files::nameFromBytes(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()));
}

bool onlyLocalFiles(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls() || mime->urls().isEmpty())
        return false;
    const QList<QUrl> urls = mime->urls();
    return std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); });
}

} // namespace

Stage::Stage(QWidget* parent) : QWidget(parent)
{
    setFixedSize(stageWidth, stageHeight);
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint event covers every pixel it is asked for
    setAcceptDrops(true);
    // Moves without a button pressed are reported too: a drag resumes when the pointer comes
    // back over the stage.
    setMouseTracking(true);
}

Stage::Sprite* Stage::find(int id)
{
    auto it = std::find_if(sprites.begin(), sprites.end(), [id](const Sprite& s) { return s.id == id; });
    return it == sprites.end() ? nullptr : &*it;
}

const Stage::Sprite* Stage::find(int id) const
{
    return const_cast<Stage*>(this)->find(id);
}

QRect Stage::area(const Sprite& s)
{
    return QRect(QPoint(truncated(std::floor(s.left)), truncated(std::floor(s.top))), s.rendered);
}

void Stage::changed(Sprite& s)
{
    s.rendered = s.picture.isNull()
        ? QSize(0, 0)
        : stage_geometry::renderedSize(s.picture.size(), s.angle, s.rotateWithAngle, s.zoomX, s.zoomY);
    s.drawn = QImage();
    s.drawnCurrent = false;
}

const QImage& Stage::drawnImage(const Sprite& s) const
{
    if (!s.drawnCurrent) {
        s.drawn = drawnPicture(s.picture, s.angle, s.rotateWithAngle, s.zoomX, s.zoomY);
        s.drawnCurrent = true;
    }
    return s.drawn;
}

int Stage::createSprite(const SpriteTemplate& props, double left, double top, bool visible)
{
    Sprite s;
    s.id = nextId++;
    s.left = left;
    s.top = top;
    s.angle = stage_geometry::reduceAngle(props.angle);
    s.rotateWithAngle = props.rotateWithAngle;
    s.zoomX = props.zoomX;
    s.zoomY = props.zoomY;
    s.visible = visible;
    s.layer = props.layer;
    s.opacity = std::clamp(props.opacity, 0, 255);
    changed(s);
    sprites.push_back(std::move(s));
    return sprites.back().id;
}

void Stage::destroySprite(int id)
{
    const Sprite* s = find(id);
    if (!s)
        return;
    update(area(*s));
    sprites.erase(sprites.begin() + (s - sprites.data()));
}

void Stage::setSpritePicture(int id, const QByteArray& bytes)
{
    Sprite* s = find(id);
    if (!s)
        return;
    update(area(*s));
    s->picture = QImage(); // the old picture's memory goes before the new one is decoded
    changed(*s);
    s->picture = paintablePicture(decodePictureBytes(bytes));
    changed(*s);
    update(area(*s));
}

void Stage::moveSprite(int id, double left, double top)
{
    Sprite* s = find(id);
    if (!s)
        return;
    const QRect before = area(*s);
    s->left = left;
    s->top = top;
    // Only the two areas are painted again, from the image already drawn.
    update(QRegion(before) | QRegion(area(*s)));
}

int Stage::spriteLeft(int id) const
{
    const Sprite* s = find(id);
    return s ? truncated(s->left) : 0;
}

int Stage::spriteTop(int id) const
{
    const Sprite* s = find(id);
    return s ? truncated(s->top) : 0;
}

QSize Stage::spriteSize(int id) const
{
    const Sprite* s = find(id);
    return s ? s->rendered : QSize(0, 0);
}

void Stage::setSpriteAngle(int id, int degrees)
{
    Sprite* s = find(id);
    if (!s)
        return;
    const int a = stage_geometry::reduceAngle(degrees);
    if (a == s->angle)
        return;
    s->angle = a;
    if (!s->rotateWithAngle)
        return;
    const QRect before = area(*s);
    changed(*s);
    s->left = stage_geometry::centredEdge(s->left, before.width(), s->rendered.width());
    s->top = stage_geometry::centredEdge(s->top, before.height(), s->rendered.height());
    update(QRegion(before) | QRegion(area(*s)));
}

void Stage::setSpriteZoom(int id, int zoomX, int zoomY)
{
    Sprite* s = find(id);
    if (!s || zoomX <= 0 || zoomY <= 0 || (zoomX == s->zoomX && zoomY == s->zoomY))
        return;
    const QRect before = area(*s);
    s->zoomX = zoomX;
    s->zoomY = zoomY;
    changed(*s);
    update(QRegion(before) | QRegion(area(*s)));
}

QColor Stage::backgroundColour() const
{
    return palette().color(QPalette::Window);
}

void Stage::drawSprites(QPainter& painter, const QRect& clip) const
{
    std::vector<const Sprite*> order;
    for (const Sprite& s : sprites)
        if (s.visible && !s.rendered.isEmpty())
            order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [](const Sprite* a, const Sprite* b) { return a->layer < b->layer; });
    for (const Sprite* s : order) {
        const QRect spriteArea = area(*s);
        const QRect target = spriteArea & clip;
        if (target.isEmpty())
            continue;
        const QImage& drawn = drawnImage(*s);
        if (drawn.isNull())
            continue;
        painter.setOpacity(s->opacity / 255.0);
        // Copies only the part that shows: moving a large picture costs the stage's area.
        painter.drawImage(target.topLeft(), drawn, target.translated(-spriteArea.topLeft()));
    }
    painter.setOpacity(1.0);
}

void Stage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect clip = event->rect() & rect();
    painter.fillRect(clip, backgroundColour());
    drawSprites(painter, clip);
}

QByteArray Stage::snapshotArea(int left, int top, int width, int height, const QColor& background) const
{
    const QRect cut = stage_geometry::clipToStage(left, top, width, height, size());
    if (cut.isEmpty())
        return {};
    QImage shot(cut.size(), QImage::Format_RGB32);
    if (shot.isNull())
        return {};
    shot.fill(background.isValid() ? background : backgroundColour());
    {
        QPainter painter(&shot);
        painter.translate(-cut.topLeft());
        drawSprites(painter, cut);
    }
    return bmp32Bytes(shot);
}

void Stage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        emit leftPressed(at.x(), at.y());
    }
}

void Stage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMoved(at.x(), at.y());
}

void Stage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint at = event->position().toPoint();
        emit leftReleased(at.x(), at.y());
    }
}

void Stage::wheelEvent(QWheelEvent* event)
{
    event->accept();
    emit wheelTurned(event->angleDelta().y() / 120); // integer division truncates toward zero
}

void Stage::dragEnterEvent(QDragEnterEvent* event)
{
    if (onlyLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void Stage::dragMoveEvent(QDragMoveEvent* event)
{
    if (onlyLocalFiles(event->mimeData()))
        event->acceptProposedAction();
}

void Stage::dropEvent(QDropEvent* event)
{
    if (!onlyLocalFiles(event->mimeData()))
        return;
    const QList<QUrl> urls = event->mimeData()->urls();
    QString text;
    if (urls.size() == 1) {
        text = localPath(urls.front());
    } else {
        for (const QUrl& url : urls)
            text += localPath(url) + QStringLiteral("\r\n");
    }
    event->acceptProposedAction();
    emit filesDropped(text);
}
