#pragma once
// The window's tab control: full-size pages with a slim tab bar laid over their top edge,
// so that each page's (0, 0) is the control's own top-left, as the page layouts expect.
#include <QWidget>

class QStackedWidget;
class QTabBar;

class TabControl : public QWidget {
    Q_OBJECT
public:
    explicit TabControl(QWidget* parent = nullptr);
    // Adds a page named `objectName` with the tab caption `caption`; returns the page.
    QWidget* addPage(const QString& objectName, const QString& caption);
    int currentIndex() const;
    void setCurrentIndex(int index);
    int count() const;
    QWidget* page(int index) const;
    QTabBar* tabBar() const { return bar; }

signals:
    // The user clicked a tab.
    void clicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTabBar* bar;
    QStackedWidget* pages;
};
