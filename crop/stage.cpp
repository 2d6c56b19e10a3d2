#include "crop/stage.h"

#include "files/files.h"
#include "crop/bmp_bytes.h"
#include "crop/default_stage_picture.h"
#include "crop/picture_decode.h"
#include "crop/stage_geometry.h"
#include "crop/stage_loader.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

namespace sg = stage_geometry;

namespace {

// A clicked item is shown at a quarter of its size.
constexpr int itemZoom = 1000 / 4;

// The old picture's levels of up to this size stay on the stage while a new one loads; the
// rest of it goes at once with its share of the decode budget.
constexpr qint64 standInBytes = qint64(4) << 20;

StageHolding holdingOf(const StagePicture& picture)
{
    if (picture.isNull())
        return StageHolding::Nothing;
    return picture.reduced() ? StageHolding::Reduced : StageHolding::Whole;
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

// The default picture is small (819 × 460) and stored in the program: decoded where it is set.
StagePicture defaultPicture()
{
    const QImage image = QImage::fromData(defaultStagePicture());
    if (image.isNull())
        return {};
    return {image.size(), pictureLevels(image), true};
}

} // namespace

Stage::Stage(QWidget* parent) : QWidget(parent), loader(new StageLoader(this))
{
    setFixedSize(stageWidth, stageHeight);
    setAttribute(Qt::WA_OpaquePaintEvent); // the paint event covers every pixel it is asked for
    setAcceptDrops(true);
    // Moves without a button pressed are reported too: a drag resumes when the pointer comes
    // back over the stage.
    setMouseTracking(true);
    connect(loader, &StageLoader::pictureReady, this, &Stage::pictureReady);
}

Stage::~Stage() = default;

void Stage::setUp()
{
    left = top = 0;
    angle = 90;
    zoom = 1000;
    showPicture(defaultPicture());
}

void Stage::tearDown()
{
    clearPicture();
}

QSize Stage::shownSize(int turn) const
{
    if (picture.isNull())
        return {0, 0};
    return sg::renderedSize(picture.size, turn, true, zoom, zoom);
}

QSize Stage::pictureShownSize() const
{
    return shownSize(sg::reduceAngle(angle));
}

QSize Stage::pictureSourceSize() const
{
    return picture.isNull() ? QSize(0, 0) : picture.levels.front().size();
}

bool Stage::pictureWhole() const
{
    return !loader->busy();
}

void Stage::placePicture(int newZoom, QPoint corner)
{
    zoom = newZoom;
    left = corner.x();
    top = corner.y();
    update();
}

void Stage::applyZoomStep(bool in)
{
    ++epoch;
    const sg::ZoomStep step = in ? sg::zoomInStep(zoom) : sg::zoomOutStep(zoom);
    if (!step.applied) {
        emit refused(step.refusal);
        return;
    }
    zoom = step.zoom;
    update();
}

void Stage::zoomIn()
{
    applyZoomStep(true);
}

void Stage::zoomOut()
{
    applyZoomStep(false);
}

void Stage::turnWheel(int steps)
{
    if (steps != 0)
        applyZoomStep(steps > 0);
}

// A new angle turns the picture about its centre: the corner moves by half the change of each
// side, halves rounded toward zero.
void Stage::turnTo(int newAngle)
{
    const int before = sg::reduceAngle(angle);
    const int after = sg::reduceAngle(newAngle);
    angle = newAngle;
    if (before == after)
        return;
    const QSize from = shownSize(before);
    const QSize to = shownSize(after);
    left = int(sg::centredEdge(left, from.width(), to.width()));
    top = int(sg::centredEdge(top, from.height(), to.height()));
    update();
}

void Stage::rotate()
{
    ++epoch;
    turnTo(sg::rotateStep(angle));
}

void Stage::startLoad(const QString& path, int reduction)
{
    ++epoch;
    picture = standIn(picture, standInBytes);
    held = StageHolding::Nothing;
    firstShown = false;
    loader->load(path, reduction);
    update();
}

void Stage::showItem(const QString& path)
{
    arrival = Arrival::Item;
    placed = false;
    startLoad(path, reductionFor(itemZoom));
}

void Stage::showFile(const QString& path)
{
    arrival = Arrival::File;
    placed = true;
    startLoad(path, reductionFor(zoom));
}

void Stage::clearPicture()
{
    showPicture({});
}

void Stage::showPicture(const StagePicture& shown)
{
    loader->cancel();
    ++epoch;
    placed = true;
    picture = shown;
    held = holdingOf(shown);
    update();
}

void Stage::pictureReady(const StagePicture& arrived)
{
    // A whole picture that failed after its first one arrived: the first is the best there is,
    // but it is not the picture.
    if (arrived.isNull() && arrived.whole && firstShown && !picture.isNull() && !picture.whole && placed) {
        picture.whole = true;
        held = arrived.tooLarge ? StageHolding::Reduced : StageHolding::Unreadable;
        emit pictureArrived(true);
        return;
    }
    picture = arrived;
    firstShown = !arrived.whole;
    if (arrived.whole) {
        held = holdingOf(arrived);
        if (arrived.isNull())
            held = arrived.tooLarge ? StageHolding::TooLarge : StageHolding::Unreadable;
    }
    if (!placed) {
        // The item lands as a click puts it: the corner stays while the zoom becomes 250, then
        // the turn upright keeps the centre.
        placed = true;
        zoom = itemZoom;
        turnTo(360);
    }
    update();
    emit pictureArrived(arrived.whole);
}

QColor Stage::backgroundColour() const
{
    return palette().color(QPalette::Window);
}

void Stage::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRect(event->rect());
    painter.fillRect(event->rect(), backgroundColour());
    drawPicture(painter, picture, {left, top}, angle, zoom);
    if (picture.isNull() && (held == StageHolding::Unreadable || held == StageHolding::TooLarge)) {
        // An item that could not be shown says so, rather than leaving an empty stage that
        // looks like a picture of the background.
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("图片无法显示"));
    }
}

QByteArray Stage::snapshotArea(int areaLeft, int areaTop, int width, int height, const QColor& background) const
{
    const QRect cut = sg::clipToStage(areaLeft, areaTop, width, height, size());
    if (cut.isEmpty())
        return {};
    QImage shot(cut.size(), QImage::Format_RGB32);
    if (shot.isNull())
        return {};
    shot.fill(background.isValid() ? background : backgroundColour());
    {
        QPainter painter(&shot);
        painter.translate(-cut.topLeft());
        drawPicture(painter, picture, {left, top}, angle, zoom);
    }
    return bmp32Bytes(shot);
}

void Stage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // A press anywhere starts a drag, on the picture or not.
    const QPoint at = event->position().toPoint();
    ++epoch;
    dragging = true;
    spriteStartX = left;
    spriteStartY = top;
    dragStartX = at.x();
    dragStartY = at.y();
}

void Stage::mouseMoveEvent(QMouseEvent* event)
{
    if (!dragging)
        return;
    const QPoint at = sg::dragPosition({spriteStartX, spriteStartY}, {dragStartX, dragStartY},
                                       event->position().toPoint());
    left = at.x();
    top = at.y();
    update();
}

void Stage::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}

void Stage::wheelEvent(QWheelEvent* event)
{
    event->accept();
    turnWheel(event->angleDelta().y() / 120); // integer division truncates toward zero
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
