#pragma once
// A drawing surface: pictures are drawn into its own image, which it shows as it is.
#include <QImage>
#include <QWidget>

class Canvas : public QWidget {
    Q_OBJECT
public:
    explicit Canvas(QWidget* parent = nullptr);
    // Draws `picture` with its top-left at (x, y), stretched to width × height.
    void drawPicture(const QImage& picture, int x, int y, int width, int height);
    void clear();
    // Gives the drawing a new size at once, shown or not: the new surface is filled with
    // white and the old drawing kept at its top-left corner. False (nothing changes) for a
    // size without pixels or beyond `maxPixels`.
    bool setDrawingSize(int width, int height, qint64 maxPixels);
    const QImage& image() const { return surface; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage surface;
};
