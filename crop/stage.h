#pragma once
// The crop stage: a 316 × 372 area that shows sprites (this program uses one) over its
// background, moves, turns and zooms them, and takes BMP snapshots of what it shows. It also
// reports the mouse on it and local files dropped onto it; what those mean is the handlers'.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <vector>

// The properties a new sprite starts with (the design-time sprite template).
struct SpriteTemplate {
    int angle = 0;               // clockwise, degrees
    bool rotateWithAngle = true; // off: the angle is only stored
    int zoomX = 1000;            // per mille
    int zoomY = 1000;
    int layer = 0;               // drawn in ascending layers, then in creation order
    int opacity = 255;           // 0..255
};

class Stage : public QWidget {
    Q_OBJECT
public:
    static constexpr int stageWidth = 316;
    static constexpr int stageHeight = 372;

    explicit Stage(QWidget* parent = nullptr);

    // A new sprite with the template's properties and no picture at (left, top); its id
    // (ids start at 1 and count up per stage).
    int createSprite(const SpriteTemplate& props, double left, double top, bool visible);
    void destroySprite(int id);
    // Decodes `bytes` by their content (any format Qt's readers take) and renders it with
    // the sprite's angle and zoom; left and top stay. Bytes that do not decode, or whose
    // header claims more than pictureDecodeByteLimit, leave the sprite without a picture.
    void setSpritePicture(int id, const QByteArray& bytes);
    void moveSprite(int id, double left, double top);
    // Left and top truncated toward zero; 0 for an unknown id.
    int spriteLeft(int id) const;
    int spriteTop(int id) const;
    // Reduces `degrees` to 0..359; a new angle turns the image keeping its centre (only
    // when the sprite rotates with its angle).
    void setSpriteAngle(int id, int degrees);
    // Ignored for a zoom of 0 or less or when nothing changes; the top-left corner stays.
    void setSpriteZoom(int id, int zoomX, int zoomY);
    // Size of the sprite's rendered image; (0, 0) when it draws nothing.
    QSize spriteSize(int id) const;

    // The area (left, top, width, height) cut to the stage, as the bytes of a 32-bit BMP
    // file: the background (the stage's own for an invalid colour, else `background`) with
    // the visible sprites over it. Empty when nothing of the area lies on the stage.
    QByteArray snapshotArea(int left, int top, int width, int height, const QColor& background = QColor()) const;

    // The colour behind the sprites, as painted.
    QColor backgroundColour() const;

signals:
    // Mouse positions in stage pixels.
    void leftPressed(int x, int y);
    void mouseMoved(int x, int y);
    void leftReleased(int x, int y);
    // Wheel steps: the vertical angle delta / 120, truncated toward zero; positive away
    // from the user.
    void wheelTurned(int steps);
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
    struct Sprite {
        int id = 0;
        QImage picture; // the decoded source, kept so a turn or zoom renders from memory
        double left = 0;
        double top = 0;
        int angle = 0;
        bool rotateWithAngle = true;
        int zoomX = 1000;
        int zoomY = 1000;
        bool visible = true;
        int layer = 0;
        int opacity = 255;
        QSize rendered;        // size of the rendered image, known without rendering
        // Rendered on first use after a change and kept: painting and snapshots only copy it.
        mutable QImage drawn;
        mutable bool drawnCurrent = false;
    };

    Sprite* find(int id);
    const Sprite* find(int id) const;
    static QRect area(const Sprite& s);
    static void changed(Sprite& s);
    const QImage& drawnImage(const Sprite& s) const;
    void drawSprites(QPainter& painter, const QRect& clip) const;

    std::vector<Sprite> sprites;
    int nextId = 1;
};
