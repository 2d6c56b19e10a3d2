// The window against its control tables: every control's name, kind, parent, geometry
// and initial text or state, as the user meets them right after start-up.
#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>

#include "app/tab_control.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "verify/verification_grid.h"
#include "window_fixture.h"

namespace {
// name | Qt class | parent | left top width height | initial text | state
// States: ro = read-only, off = disabled, hid = hidden, on = checked, int = integer input.
const char* const expectedControls = R"(
图片框_背景1|QFrame|page0|2 22 968 530||
标签4|QLabel|page0|8 25 56 24|图片路径:|
编辑框_路径|QLineEdit|page0|68 27 392 20|$RUNDIR|
按钮_选择|QPushButton|page0|468 24 80 23|选择|
标签1|QLabel|page0|555 24 56 24|总记录数：|
编辑框_记录数量|QLineEdit|page0|612 25 73 20||ro off
标签11|QLabel|page0|725 24 56 24|任务状态：|
标签_任务状态|QLabel|page0|789 24 176 24||
高级表格1|VerificationGrid|page0|5 52 744 500||
分组框1|QGroupBox|page0|752 45 208 160||
标签3|QLabel|分组框1|8 8 56 24|线程数量：|
编辑框_线程数量|QLineEdit|分组框1|72 9 80 20|10|int
选择框_现在分辨率|QCheckBox|分组框1|8 41 48 24|限制|on
标签5|QLabel|分组框1|62 40 26 24|宽度|
编辑框1|QLineEdit|分组框1|89 41 40 20|500|int
标签6|QLabel|分组框1|136 40 24 24|高度|
编辑框2|QLineEdit|分组框1|164 41 40 20|500|int
按钮_清除验证|QPushButton|分组框1|8 88 80 32|清除验证|
按钮_验证图片|QPushButton|分组框1|112 88 88 32|验证图片|
标签_验证结果|QLabel|分组框1|5 128 200 24|验证结果：|
分组框2|QGroupBox|page0|752 207 208 345||
标签2|QLabel|分组框2|8 14 48 24|图片序号|
编辑框_序号|QLineEdit|分组框2|64 14 80 20||ro
画板1|Canvas|分组框2|12 51 183 208||
标签_标识|QLabel|分组框2|2 265 200 24||
标签_分辨率|QLabel|分组框2|5 313 200 24||
图片框_背景2|QFrame|page1|2 22 968 530||
标签7|QLabel|page1|7 30 72 24|源图片目录：|
编辑框_裁剪文件路径|QLineEdit|page1|74 32 312 20||
按钮_选择图片路径|QPushButton|page1|388 29 80 25|选择图片路径|
按钮_单文件选择|QPushButton|page1|477 29 64 25|单个处理|
按钮_清除标识|QPushButton|图片框_背景2|563 7 64 25|清除标识|
通用对话框1|QWidget|page1|696 0 26 26||hid
超级列表框1|CropListView|page1|5 56 624 328||
分组框4|QGroupBox|图片框_背景2|3 366 624 49|批量修改分辨率|
标签12|QLabel|分组框4|8 17 40 24|宽度：|
编辑框3|QLineEdit|分组框4|40 19 64 20|304|int
标签13|QLabel|分组框4|104 17 40 24|高度：|
编辑框4|QLineEdit|分组框4|136 18 64 20|365|int
标签8|QLabel|分组框4|209 17 24 24|路径|
编辑框_修改存储路径|QLineEdit|分组框4|240 18 296 20||
按钮_选择分辨率修改路径|QPushButton|分组框4|518 20 16 16|▲|
按钮_批量修改分辨率|QPushButton|分组框4|539 11 80 32|修改分辨率|
列表框_日志|QListWidget|page1|5 437 624 99||
分组框_裁剪|QGroupBox|page1|637 24 321 384||
动画框1|Stage|分组框_裁剪|2 8 316 372||
动画物体1|QWidget|分组框_裁剪|3 8 104 168||hid
拖放对象1|QWidget|分组框_裁剪|72 136 24 40||hid
透明标签1|QLabel|page1|748 8 100 20|316*372|
外形框3|QFrame|分组框_裁剪|2 7 314 4||
外形框4|QFrame|分组框_裁剪|0 382 314 1||
外形框2|QFrame|分组框_裁剪|0 8 4 381||
外形框1|QFrame|分组框_裁剪|319 6 4 381||
超级按钮_放大|QToolButton|page1|684 410 64 24|放大|
超级按钮_缩小|QToolButton|page1|767 410 64 24|缩小|
超级按钮_旋转|QToolButton|page1|851 410 64 24|旋转|
标签9|QLabel|page1|636 435 32 24|名称：|
编辑框_裁剪名|QLineEdit|page1|669 438 87 20||ro
标签10|QLabel|page1|764 436 32 24|路径：|
编辑框_裁剪图片原路径|QLineEdit|page1|796 438 161 20||ro
编辑框_裁剪图片存放路径|QLineEdit|图片框_背景2|635 444 264 20||
按钮_存放路径|QPushButton|图片框_背景2|899 442 56 24|存放路径|
选择框_删除原路径图片|QCheckBox|图片框_背景2|635 479 112 24|删除原路径图片|
按钮_裁剪图片|QPushButton|page1|749 496 80 32|裁剪图片|
按钮_人脸裁剪|QPushButton|page1|851 496 80 32|人脸裁剪|
选择框_人脸定位|QCheckBox|page1|637 527 80 22|人脸定位|
分组框3|QGroupBox|window|992 32 321 384||
画板_裁剪图|Canvas|分组框3|8 8 120 144||hid
)";

// One parsed table row. states holds the space-separated flags and is empty when the last column
// is.
struct Expected {
    QString name, className, parent, text;
    QRect geometry;
    QStringList states;
};

// Each row needs all six fields; a blank last column still leaves an empty sixth field after the
// final bar. For "编辑框_线程数量|QLineEdit|分组框1|72 9 80 20|10|int" it yields the rectangle (72, 9, 80,
// 20), the text "10" and the states {int}.
QList<Expected> parseExpected()
{
    QList<Expected> rows;
    for (const QString& line : QString::fromUtf8(expectedControls).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('|'));
        const QStringList g = f[3].split(QLatin1Char(' '));
        rows.append({f[0], f[1], f[2], f[4], QRect(g[0].toInt(), g[1].toInt(), g[2].toInt(), g[3].toInt()),
                     f[5].split(QLatin1Char(' '), Qt::SkipEmptyParts)});
    }
    return rows;
}

// Line edits are tried before buttons, and check boxes and tool buttons fall under
// QAbstractButton. Frames, lists and plain widgets read as empty, which matches their empty text
// column.
QString textOf(QWidget* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        return edit->text();
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w))
        return group->title();
    return {};
}

// A direct child of the window reads as "window", as 分组框3 does. Any other parent reads by its
// object name, such as page0 or 分组框1.
QString parentNameOf(QWidget* w, MainWindow* window)
{
    QWidget* parent = w->parentWidget();
    if (parent == window)
        return QStringLiteral("window");
    return parent->objectName();
}
} // namespace

class MainWindowTest : public WindowFixture {};

TEST_F(MainWindowTest, EveryControlMatchesItsTableRow)
{
    QString runDir = QCoreApplication::applicationDirPath();
    const QList<Expected> expected = parseExpected();
    // A row lost from or added to the table text fails here instead of silently skipping a
    // control.
    ASSERT_EQ(expected.size(), 68);
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name.toStdString());
        QWidget* w = window->control(e.name);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->objectName(), e.name);
        EXPECT_STREQ(w->metaObject()->className(), e.className.toUtf8().constData());
        EXPECT_EQ(parentNameOf(w, window.get()), e.parent);
        // A caption ending in a full-width colon may be moved when its table box is too narrow for
        // its text. It must keep its top, end no further right than the box, and be at least as
        // wide as the text.
        if (auto* label = qobject_cast<QLabel*>(w); label && label->text().endsWith(QStringLiteral("："))
                                                   && w->geometry() != e.geometry) {
            // A caption that did not fit before its box ends where the box starts, whole.
            EXPECT_EQ(w->geometry().top(), e.geometry.top());
            EXPECT_LE(w->geometry().right(), e.geometry.right());
            EXPECT_GE(w->width(), label->fontMetrics().horizontalAdvance(label->text()));
        } else {
            EXPECT_EQ(w->geometry(), e.geometry);
        }
        // $RUNDIR stands for the program's folder, which is the path box's initial text.
        EXPECT_EQ(textOf(w), e.text == QLatin1String("$RUNDIR") ? runDir : e.text);
        auto* edit = qobject_cast<QLineEdit*>(w);
        // Each flag is checked both ways, so an unexpected read-only, disabled, hidden or checked
        // control fails as well as a missing one. The int flag is not checked here.
        EXPECT_EQ(edit && edit->isReadOnly(), e.states.contains(QStringLiteral("ro")));
        EXPECT_EQ(!w->isEnabled(), e.states.contains(QStringLiteral("off")));
        EXPECT_EQ(w->isHidden(), e.states.contains(QStringLiteral("hid")));
        auto* check = qobject_cast<QCheckBox*>(w);
        EXPECT_EQ(check && check->isChecked(), e.states.contains(QStringLiteral("on")));
    }
}

TEST_F(MainWindowTest, WindowOpensOnTheVerificationPageWithoutAMenuBar)
{
    window->show();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("批量图片验证"));
    EXPECT_EQ(window->size(), QSize(971, 566));
    EXPECT_EQ(window->findChildren<QMenuBar*>().size(), 0);
    TabControl* tabs = window->tabs();
    ASSERT_EQ(tabs->objectName(), QStringLiteral("选择夹1"));
    EXPECT_EQ(tabs->geometry(), QRect(3, 3, 965, 560));
    // The window opens on the first page.
    EXPECT_EQ(tabs->currentIndex(), 0);
    ASSERT_EQ(tabs->count(), 2);
    // Each page is the tab control's whole area, its controls measured from the top-left.
    EXPECT_EQ(tabs->page(0)->mapTo(tabs, QPoint(0, 0)), QPoint(0, 0));
    EXPECT_EQ(tabs->page(1)->size(), QSize(965, 560));
    // The lowest controls of a page lie inside the window.
    QWidget* lowest = window->control(QStringLiteral("列表框_日志"));
    // Maps the log list's bottom-left corner into window coordinates and requires it to be no
    // lower than the window's bottom edge.
    EXPECT_LE(lowest->mapTo(window.get(), QPoint(0, lowest->height())).y(), window->height());
    // Hidden controls stay hidden once the window shows; the work canvas lies beyond its edge.
    for (const char* name : {"动画物体1", "拖放对象1", "通用对话框1", "画板_裁剪图"})
        EXPECT_FALSE(window->control(QString::fromUtf8(name))->isVisible()) << name;
    // 分组框3 starts at or past the window's right edge, so it lies outside the visible area.
    EXPECT_GE(window->control(QStringLiteral("分组框3"))->x(), window->width());
}

TEST_F(MainWindowTest, HiddenMenusHoldTheirItemsEnabled)
{
    // The expected items of each hidden menu, in order.
    const std::pair<const char*, QStringList> menus[] = {
        {"参数", {QStringLiteral("导出超分辨率图片"), QStringLiteral("导出失败名单")}},
        {"裁剪", {QStringLiteral("删除选中"), QStringLiteral("删除全部")}},
    };
    for (const auto& [title, items] : menus) {
        // Menus are found by title even though the window has no menu bar.
        QMenu* menu = window->menu(QString::fromUtf8(title));
        ASSERT_NE(menu, nullptr) << title;
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            EXPECT_TRUE(action->isEnabled());
            EXPECT_FALSE(action->isChecked());
            EXPECT_TRUE(action->shortcut().isEmpty());
        }
        // Comparing whole lists also checks the order and that no item is extra.
        EXPECT_EQ(texts, items);
        EXPECT_FALSE(menu->isVisible());
    }
}

TEST_F(MainWindowTest, StartUpSetsTheCropStageAngleAndZoom)
{
    // After start-up the stage is at angle 90 and zoom 1000, and the picture it shows is 460 by
    // 819.
    const Stage* stage = control<Stage>("动画框1");
    EXPECT_EQ(stage->currentAngle(), 90);
    EXPECT_EQ(stage->currentZoom(), 1000);
    EXPECT_EQ(stage->pictureShownSize(), QSize(460, 819));
    // No folder is chosen at start-up.
    EXPECT_TRUE(gChosenFolder.isEmpty());
}
