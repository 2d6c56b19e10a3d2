#pragma once
// The crop stage: a 316 × 372 area showing one picture that the user drags with the left
// button, zooms per mille with the wheel or the buttons and turns in quarter turns, and whose
// view "裁剪图片" saves. The stage owns the picture, its position, zoom and angle and the drag;
// its pictures are read and decoded off the GUI thread, and each paint draws only the area
// shown. It reports refused zoom steps, arriving pictures and files dropped onto it; what those
// mean for the rest of the page is the page's.
#include <QByteArray>
#include <QColor>
#include <QWidget>

#include "crop/drawn_picture.h"
#include "crop/stage_holding.h"

class StageLoader;

class Stage : public QWidget {
    Q_OBJECT
public:
    static constexpr int stageWidth = 316;
    static constexpr int stageHeight = 372;

    explicit Stage(QWidget* parent = nullptr);
    ~Stage() override;

    // When the window has been created: the white default picture turned a quarter from (0, 0),
    // covering the stage; angle 90, zoom 1000.
    void setUp();
    // When it is about to go: the picture and any load under way go.
    void tearDown();

    // "放大" / "缩小": one step of 50 per mille within 100..2000, the top-left corner staying;
    // a step beyond is refused (refused() says why) and changes nothing.
    void zoomIn();
    void zoomOut();
    // The wheel: one step in its direction whatever the distance; 0 does nothing.
    void turnWheel(int steps);
    // "旋转": a quarter turn clockwise keeping the picture's centre. The angle grows past 359
    // after a shown item (450, 540, ...); only an exact 360 wraps to 0.
    void rotate();

    // A clicked item's file. When its first picture arrives it takes the old corner at 250 per
    // mille, then is turned upright keeping its centre (angle 360). A JPEG shows first from a
    // quarter-size decode, then from the whole picture; a file that is no picture, or one too
    // large to hold even reduced, leaves the background with a notice that it cannot be shown.
    // Until a new picture arrives only a small stand-in of the old one stays, so the old one's
    // share of the decode budget goes back at once.
    void showItem(const QString& path);
    // A dropped file: only the picture changes, first at the scale shown where it can.
    void showFile(const QString& path);
    // No picture (several files dropped at once).
    void clearPicture();
    // A picture already decoded in place of the shown one, at once, superseding any load;
    // position, zoom and angle stay.
    void showPicture(const StagePicture& shown);
    // False while a picture asked for has not yet arrived whole.
    bool pictureWhole() const;
    // What the stage holds of the picture asked for last; meaningful once pictureWhole().
    StageHolding holding() const { return held; }
    // The picture as it is drawn now: a first picture, the whole one, or a stand-in.
    const StagePicture& shownPicture() const { return picture; }

    // Changes whenever another picture is asked for and whenever the user starts a drag, a zoom
    // step or a turn: a placement worked out for the picture of one epoch is applied only while
    // the stage is still in it, so it never undoes the user's hand.
    quint64 placementEpoch() const { return epoch; }
    // Puts the picture's top-left corner at `corner` and its zoom (per mille, both axes) at
    // `zoom`, keeping its angle. The zoom buttons step on from there.
    void placePicture(int zoom, QPoint corner);

    int currentAngle() const { return angle; } // degrees, as asked (may exceed 359)
    int currentZoom() const { return zoom; }   // per mille
    bool isDragging() const { return dragging; }
    QPoint pictureCorner() const { return {left, top}; }
    // The picture's size on the stage; (0, 0) when nothing is drawn.
    QSize pictureShownSize() const;
    // The size of the largest image the picture is drawn from: the whole picture's size once
    // it is there, a quarter of it while a JPEG item's first picture stands in.
    QSize pictureSourceSize() const;

    // The area (left, top, width, height) cut to the stage, as the bytes of a 32-bit BMP file:
    // drawn exactly as a paint draws it, over the stage's background (an invalid colour) or
    // `background`. Empty when nothing of the area lies on the stage.
    QByteArray snapshotArea(int left, int top, int width, int height, const QColor& background = QColor()) const;
    // The colour behind the picture, as painted.
    QColor backgroundColour() const;

signals:
    // A zoom step was refused: "不能再大了，" or "不能再小了，".
    void refused(const QString& message);
    // A loaded picture replaced the shown one; `whole` once it is the whole picture.
    void pictureArrived(bool whole);
    // Local files dropped: the one path, or with several every path followed by "\r\n".
    void filesDropped(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    enum class Arrival { Item, File };

    void applyZoomStep(bool in);
    void turnTo(int newAngle);
    void pictureReady(const StagePicture& arrived);
    void startLoad(const QString& path, int reduction);
    QSize shownSize(int turn) const;

    StagePicture picture;
    StageHolding held = StageHolding::Nothing;
    int left = 0; // the shown picture's top-left corner, in stage pixels
    int top = 0;
    int angle = 0; // degrees as last asked; the picture is turned by it reduced to 0..359
    int zoom = 0;  // per mille, both axes
    bool dragging = false;
    int dragStartX = 0; // where the drag began
    int dragStartY = 0;
    int spriteStartX = 0; // the picture's corner when it began
    int spriteStartY = 0;

    StageLoader* loader;
    Arrival arrival = Arrival::File;
    bool placed = true; // false until a clicked item's first picture has landed
    bool firstShown = false; // the load under way has handed over its first picture
    quint64 epoch = 0; // see placementEpoch()
};
