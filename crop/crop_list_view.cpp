#include "crop/crop_list_view.h"

#include <QMouseEvent>

CropListView::CropListView(QWidget* parent) : QTreeView(parent) {}

void CropListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed(event->globalPosition().toPoint());
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void CropListView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool overItem = event->button() == Qt::LeftButton && indexAt(event->position().toPoint()).isValid();
    QTreeView::mouseReleaseEvent(event);
    // A click on the empty part of the list changes nothing.
    if (overItem)
        emit itemClicked();
}
