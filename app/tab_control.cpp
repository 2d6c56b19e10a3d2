/*
 * Stacks full-size pages under a tab bar that stays on top: the bar holds the current index and
 * drives the stack, and each resize gives the stack and every page the control's full size.
 */
#include "app/tab_control.h"

#include <QStackedWidget>
#include <QTabBar>

namespace {
constexpr int tabBarHeight = 22;
}

TabControl::TabControl(QWidget* parent) : QWidget(parent), bar(new QTabBar(this)), pages(new QStackedWidget(this))
{
    bar->setDrawBase(false);
    bar->setExpanding(false);
    // The bar alone holds the current index; changing it, by click or setCurrentIndex, switches
    // the shown page here.
    connect(bar, &QTabBar::currentChanged, pages, &QStackedWidget::setCurrentIndex);
    connect(bar, &QTabBar::tabBarClicked, this, &TabControl::clicked);
}

QWidget* TabControl::addPage(const QString& objectName, const QString& caption)
{
    auto* page = new QWidget;
    page->setObjectName(objectName);
    pages->addWidget(page);
    page->setGeometry(0, 0, width(), height());
    bar->addTab(caption);
    bar->raise();
    return page;
}

int TabControl::currentIndex() const
{
    return bar->currentIndex();
}

void TabControl::setCurrentIndex(int index)
{
    bar->setCurrentIndex(index);
}

int TabControl::count() const
{
    return bar->count();
}

QWidget* TabControl::page(int index) const
{
    return pages->widget(index);
}

void TabControl::resizeEvent(QResizeEvent*)
{
    pages->setGeometry(0, 0, width(), height());
    // Every page keeps the full size, shown or not, so its controls sit where they belong.
    for (int i = 0; i < pages->count(); ++i)
        pages->widget(i)->setGeometry(0, 0, width(), height());
    const int barWidth = bar->sizeHint().width();
    // A bar hinting 300 pixels in a 200-wide control is cut to 200 pixels, at a fixed 22 high.
    bar->setGeometry(0, 0, qMin(barWidth, width()), tabBarHeight);
    bar->raise();
}
