#include "crop/crop_list_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {
// Every row as tall as one that holds Chinese text: a mark written into an empty row would
// otherwise make that row taller than its neighbours.
class OneRowHeight : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        QStyleOptionViewItem sample(option);
        initStyleOption(&sample, index);
        sample.text = QStringLiteral("修改成功 Ag");
        const QStyle* style = sample.widget ? sample.widget->style() : QApplication::style();
        size.setHeight(std::max(size.height(), style->sizeFromContents(QStyle::CT_ItemViewItem, &sample, QSize(), sample.widget).height()));
        return size;
    }
};
} // namespace

CropListView::CropListView(QWidget* parent) : QTreeView(parent)
{
    setItemDelegate(new OneRowHeight(this));
    setUniformRowHeights(true);
}

void CropListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        // The menu acts on the item under the cursor, which it selects without showing it.
        const QModelIndex at = indexAt(event->position().toPoint());
        if (at.isValid())
            setCurrentIndex(at);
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
