#pragma once
// The crop list as the user sees it: a report view with the five columns of the crop list's
// model. It tells the page about clicks on an item and right clicks anywhere; keyboard moves
// change the selection only.
#include <QTreeView>

class CropListView : public QTreeView {
    Q_OBJECT
public:
    explicit CropListView(QWidget* parent = nullptr);

signals:
    // A left click released over an item (the press has settled the selection).
    void itemClicked();
    // The right button went down anywhere over the list.
    void rightButtonPressed(const QPoint& screenPos);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
