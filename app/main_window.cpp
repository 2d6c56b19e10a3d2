/*
 * Builds the main window from the static control table. Each ControlSpec gives a control's kind,
 * parent name, geometry, text and flags. build creates the tab control with its two pages, then
 * walks the table in order. makeControl creates each widget, and build files it in controls under
 * its object name, so a later entry can name an earlier one as its parent. Captions are then
 * widened to clear their boxes, and two hidden pop-up menus are created. controlClassName names
 * the class makeControl builds for each kind, and closeEvent raises the closing flag that runOnGui
 * and a job's driver consult.
 */
#include "app/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "base/canvas.h"
#include "base/gui_call.h"
#include "base/integer_input.h"
#include "app/tab_control.h"
#include "crop/crop_list_view.h"
#include "crop/stage.h"
#include "verify/verification_grid.h"

namespace {
using K = ControlKind;

// Every control of the window, in creation order (a parent before its children; later
// siblings lie above earlier ones, so each page's background comes first).
const std::vector<ControlSpec> table = {
    // Page 0 "校验图片"
    {"图片框_背景1", K::PictureBox, "page0", 2, 22, 968, 530, "", NoFlags},
    {"标签4", K::Label, "page0", 8, 25, 56, 24, "图片路径:", NoFlags},
    {"编辑框_路径", K::EditBox, "page0", 68, 27, 392, 20, "", NoFlags},
    {"按钮_选择", K::PushButton, "page0", 468, 24, 80, 23, "选择", NoFlags},
    {"标签1", K::Label, "page0", 555, 24, 56, 24, "总记录数：", NoFlags},
    {"编辑框_记录数量", K::EditBox, "page0", 612, 25, 73, 20, "", ReadOnly | Disabled},
    {"标签11", K::Label, "page0", 725, 24, 56, 24, "任务状态：", NoFlags},
    {"标签_任务状态", K::Label, "page0", 789, 24, 176, 24, "", NoFlags},
    {"高级表格1", K::DataGrid, "page0", 5, 52, 744, 500, "", NoFlags},
    {"分组框1", K::GroupBox, "page0", 752, 45, 208, 160, "", NoFlags},
    {"标签3", K::Label, "分组框1", 8, 8, 56, 24, "线程数量：", NoFlags},
    {"编辑框_线程数量", K::EditBox, "分组框1", 72, 9, 80, 20, "10", IntegerInput},
    {"选择框_现在分辨率", K::CheckBox, "分组框1", 8, 41, 48, 24, "限制", NoFlags},
    {"标签5", K::Label, "分组框1", 62, 40, 26, 24, "宽度", NoFlags},
    {"编辑框1", K::EditBox, "分组框1", 89, 41, 40, 20, "500", IntegerInput},
    {"标签6", K::Label, "分组框1", 136, 40, 24, 24, "高度", NoFlags},
    {"编辑框2", K::EditBox, "分组框1", 164, 41, 40, 20, "500", IntegerInput},
    {"按钮_清除验证", K::PushButton, "分组框1", 8, 88, 80, 32, "清除验证", NoFlags},
    {"按钮_验证图片", K::PushButton, "分组框1", 112, 88, 88, 32, "验证图片", NoFlags},
    {"标签_验证结果", K::Label, "分组框1", 5, 128, 200, 24, "验证结果：", NoFlags},
    {"分组框2", K::GroupBox, "page0", 752, 207, 208, 345, "", NoFlags},
    {"标签2", K::Label, "分组框2", 8, 14, 48, 24, "图片序号", NoFlags},
    {"编辑框_序号", K::EditBox, "分组框2", 64, 14, 80, 20, "", ReadOnly},
    {"画板1", K::Canvas, "分组框2", 12, 51, 183, 208, "", NoFlags},
    {"标签_标识", K::Label, "分组框2", 2, 265, 200, 24, "", NoFlags},
    {"标签_分辨率", K::Label, "分组框2", 5, 313, 200, 24, "", NoFlags},

    // Page 1 "裁剪图片"
    {"图片框_背景2", K::PictureBox, "page1", 2, 22, 968, 530, "", NoFlags},
    {"标签7", K::Label, "page1", 7, 30, 72, 24, "源图片目录：", NoFlags},
    {"编辑框_裁剪文件路径", K::EditBox, "page1", 74, 32, 312, 20, "", NoFlags},
    {"按钮_选择图片路径", K::PushButton, "page1", 388, 29, 80, 25, "选择图片路径", NoFlags},
    {"按钮_单文件选择", K::PushButton, "page1", 477, 29, 64, 25, "单个处理", NoFlags},
    {"按钮_清除标识", K::PushButton, "图片框_背景2", 563, 7, 64, 25, "清除标识", NoFlags},
    {"通用对话框1", K::FileDialog, "page1", 696, 0, 26, 26, "", Hidden},
    {"超级列表框1", K::ReportList, "page1", 5, 56, 624, 328, "", NoFlags},
    {"分组框4", K::GroupBox, "图片框_背景2", 3, 366, 624, 49, "批量修改分辨率", NoFlags},
    {"标签12", K::Label, "分组框4", 8, 17, 40, 24, "宽度：", NoFlags},
    {"编辑框3", K::EditBox, "分组框4", 40, 19, 64, 20, "304", IntegerInput},
    {"标签13", K::Label, "分组框4", 104, 17, 40, 24, "高度：", NoFlags},
    {"编辑框4", K::EditBox, "分组框4", 136, 18, 64, 20, "365", IntegerInput},
    {"标签8", K::Label, "分组框4", 209, 17, 24, 24, "路径", NoFlags},
    {"编辑框_修改存储路径", K::EditBox, "分组框4", 240, 18, 296, 20, "", NoFlags},
    {"按钮_选择分辨率修改路径", K::PushButton, "分组框4", 518, 20, 16, 16, "▲", NoFlags},
    {"按钮_批量修改分辨率", K::PushButton, "分组框4", 539, 11, 80, 32, "修改分辨率", NoFlags},
    {"列表框_日志", K::ListBox, "page1", 5, 437, 624, 99, "", NoFlags},
    {"分组框_裁剪", K::GroupBox, "page1", 637, 24, 321, 384, "", NoFlags},
    {"动画框1", K::SpriteBox, "分组框_裁剪", 2, 8, 316, 372, "", NoFlags},
    {"动画物体1", K::Sprite, "分组框_裁剪", 3, 8, 104, 168, "", Hidden},
    {"拖放对象1", K::DropTarget, "分组框_裁剪", 72, 136, 24, 40, "", Hidden},
    // Above the crop frame, on the page: inside the group box the frame line and the box's edge
    // would cover it.
    {"透明标签1", K::TransparentLabel, "page1", 748, 8, 100, 20, "316*372", NoFlags},
    {"外形框3", K::ShapeBox, "分组框_裁剪", 2, 7, 314, 4, "", NoFlags},
    {"外形框4", K::ShapeBox, "分组框_裁剪", 0, 382, 314, 1, "", NoFlags},
    {"外形框2", K::ShapeBox, "分组框_裁剪", 0, 8, 4, 381, "", NoFlags},
    {"外形框1", K::ShapeBox, "分组框_裁剪", 319, 6, 4, 381, "", NoFlags},
    {"超级按钮_放大", K::ImageButton, "page1", 684, 410, 64, 24, "放大", NoFlags},
    {"超级按钮_缩小", K::ImageButton, "page1", 767, 410, 64, 24, "缩小", NoFlags},
    {"超级按钮_旋转", K::ImageButton, "page1", 851, 410, 64, 24, "旋转", NoFlags},
    {"标签9", K::Label, "page1", 636, 435, 32, 24, "名称：", NoFlags},
    {"编辑框_裁剪名", K::EditBox, "page1", 669, 438, 87, 20, "", ReadOnly},
    {"标签10", K::Label, "page1", 764, 436, 32, 24, "路径：", NoFlags},
    {"编辑框_裁剪图片原路径", K::EditBox, "page1", 796, 438, 161, 20, "", ReadOnly},
    {"编辑框_裁剪图片存放路径", K::EditBox, "图片框_背景2", 635, 444, 264, 20, "", NoFlags},
    {"按钮_存放路径", K::PushButton, "图片框_背景2", 899, 442, 56, 24, "存放路径", NoFlags},
    {"选择框_删除原路径图片", K::CheckBox, "图片框_背景2", 635, 479, 112, 24, "删除原路径图片", NoFlags},
    {"按钮_裁剪图片", K::PushButton, "page1", 749, 496, 80, 32, "裁剪图片", NoFlags},
    // Beside "裁剪图片", in the page's free corner; no control of the table above moves.
    {"按钮_人脸裁剪", K::PushButton, "page1", 851, 496, 80, 32, "人脸裁剪", NoFlags},
    {"选择框_人脸定位", K::CheckBox, "page1", 637, 527, 80, 22, "人脸定位", NoFlags},

    // The off-screen work canvas of the batch resize, in a group box beyond the window's edge.
    {"分组框3", K::GroupBox, "window", 992, 32, 321, 384, "", NoFlags},
    {"画板_裁剪图", K::Canvas, "分组框3", 8, 8, 120, 144, "", Hidden},
};

// Creates one control of the entry's kind under parent. It then applies the steps shared by all
// kinds: object name, geometry relative to the parent, and the Disabled and Hidden flags.
QWidget* makeControl(const ControlSpec& entry, QWidget* parent)
{
    const QString text = QString::fromUtf8(entry.text);
    QWidget* widget = nullptr;
    switch (entry.kind) {
    case K::PushButton:
        widget = new QPushButton(text, parent);
        break;
    case K::ImageButton: {
        auto* button = new QToolButton(parent);
        button->setText(text);
        widget = button;
        break;
    }
    case K::EditBox: {
        auto* box = new QLineEdit(text, parent);
        // Only read-only is set here; Disabled is applied after the switch for every kind, as on
        // "编辑框_记录数量".
        box->setReadOnly(entry.flags & ReadOnly);
        if (entry.flags & IntegerInput)
            IntegerInputFilter::attach(box);
        widget = box;
        break;
    }
    case K::Label:
        widget = new QLabel(text, parent);
        break;
    case K::TransparentLabel: {
        auto* label = new QLabel(text, parent);
        // A translucent background with no auto-fill lets the page show through behind the text,
        // as with the centred "316*372".
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAlignment(Qt::AlignCenter);
        label->setAutoFillBackground(false);
        widget = label;
        break;
    }
    case K::CheckBox:
        widget = new QCheckBox(text, parent);
        break;
    case K::GroupBox:
        widget = new QGroupBox(text, parent);
        break;
    case K::PictureBox:
        widget = new QFrame(parent);
        break;
    case K::ShapeBox: {
        auto* line = new QFrame(parent);
        // A black-filled frame serves as a line. The table's shape boxes are 4 or 1 pixel thick
        // and form the border around the crop stage.
        line->setAutoFillBackground(true);
        QPalette palette = line->palette();
        palette.setColor(QPalette::Window, Qt::black);
        line->setPalette(palette);
        widget = line;
        break;
    }
    case K::Canvas:
        widget = new Canvas(parent);
        break;
    case K::DataGrid:
        widget = new VerificationGrid(parent);
        break;
    case K::ReportList:
        // The crop page puts the list's model in place.
        widget = new CropListView(parent);
        break;
    case K::ListBox:
        widget = new QListWidget(parent);
        break;
    case K::SpriteBox:
        widget = new Stage(parent);
        break;
    case K::Sprite:
    case K::DropTarget:
    case K::FileDialog:
        // These kinds get plain placeholder widgets that carry only a name and geometry; all three
        // table entries of these kinds are Hidden.
        widget = new QWidget(parent);
        break;
    }
    // This name is the key build files the widget under, and the name other code looks controls up
    // by.
    widget->setObjectName(QString::fromUtf8(entry.name));
    widget->setGeometry(entry.left, entry.top, entry.width, entry.height);
    if (entry.flags & Disabled)
        widget->setEnabled(false);
    if (entry.flags & Hidden)
        widget->hide();
    return widget;
}
} // namespace

// Hands out the same static table that build walks, in creation order.
const std::vector<ControlSpec>& controlTable()
{
    return table;
}

// Must agree with makeControl case for case: Label and TransparentLabel are both QLabel, and the
// three placeholder kinds are plain QWidget.
const char* controlClassName(ControlKind kind)
{
    switch (kind) {
    case K::PushButton: return "QPushButton";
    case K::ImageButton: return "QToolButton";
    case K::EditBox: return "QLineEdit";
    case K::Label: return "QLabel";
    case K::TransparentLabel: return "QLabel";
    case K::CheckBox: return "QCheckBox";
    case K::GroupBox: return "QGroupBox";
    case K::PictureBox: return "QFrame";
    case K::ShapeBox: return "QFrame";
    case K::Canvas: return "Canvas";
    case K::DataGrid: return "VerificationGrid";
    case K::ReportList: return "CropListView";
    case K::ListBox: return "QListWidget";
    case K::SpriteBox: return "Stage";
    case K::Sprite: return "QWidget";
    case K::DropTarget: return "QWidget";
    case K::FileDialog: return "QWidget";
    }
    return "QWidget";
}

// dialogSeam takes ownership of the dialogs. The closing flag is cleared before the window is
// built, so a job started in this window does not see a flag left by an earlier window.
MainWindow::MainWindow(std::unique_ptr<Dialogs> dialogs) : dialogSeam(std::move(dialogs))
{
    // A new window is not closing; the flag tells a running job that its window went.
    setWindowClosing(false);
    build();
    buildMenus();
}

MainWindow::~MainWindow() = default;

void MainWindow::build()
{
    setObjectName(QStringLiteral("主窗口"));
    setWindowTitle(QStringLiteral("批量图片验证"));
    // The window is fixed at 971 by 566, leaving room for the 965 by 560 tab control placed at (3,
    // 3).
    setFixedSize(971, 566);
    move(50, 50);

    tabControl = new TabControl(this);
    tabControl->setObjectName(QStringLiteral("选择夹1"));
    tabControl->setGeometry(3, 3, 965, 560);
    // Registered like the table's controls, so it can be looked up by name too.
    controls.insert(tabControl->objectName(), tabControl);
    QWidget* page0 = tabControl->addPage(QStringLiteral("page0"), QStringLiteral("校验图片"));
    QWidget* page1 = tabControl->addPage(QStringLiteral("page1"), QStringLiteral("裁剪图片"));
    tabControl->setCurrentIndex(0);

    // Table order is what makes parent lookup work: "page0", "page1" and "window" are fixed, and
    // any other parent must already be in controls, as "分组框1" is before "编辑框_线程数量". Q_ASSERT
    // checks this only in debug builds.
    for (const ControlSpec& entry : table) {
        const QString parentName = QString::fromUtf8(entry.parent);
        QWidget* parent = parentName == QLatin1String("page0") ? page0
            : parentName == QLatin1String("page1")             ? page1
            : parentName == QLatin1String("window")            ? this
                                                               : controls.value(parentName);
        Q_ASSERT(parent);
        QWidget* widget = makeControl(entry, parent);
        controls.insert(widget->objectName(), widget);
    }
    // Cached once the grid entry exists; the grid is the table's DataGrid entry "高级表格1".
    verificationGrid = control<VerificationGrid>(QStringLiteral("高级表格1"));
    // Runs last, when every label and edit box has its table geometry.
    fitLabelsBesideTheirBoxes();
}

// The form's labels were measured in a narrower font, and an edit box starts inside some of
// them, hiding the half of a full-width "：". A label whose text does not fit before the box
// beside it ends where the box starts and takes the room it needs to its left.
void MainWindow::fitLabelsBesideTheirBoxes()
{
    // Searches the whole window, so labels inside group boxes are found too.
    for (QLabel* label : findChildren<QLabel*>()) {
        if (!label->text().endsWith(QStringLiteral("："))) // only the form's own captions
            continue;
        const QRect room = label->geometry();
        // Only boxes sharing the label's parent are compared, because geometries are relative to
        // the parent.
        for (QLineEdit* box : label->parentWidget()->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
            const QRect at = box->geometry();
            // A box counts when its left edge lies strictly after the label's left edge and within
            // its width, and the two overlap vertically.
            if (at.left() <= room.left() || at.left() > room.right() || at.bottom() < room.top() || at.top() > room.bottom())
                continue;
            // The text's width plus one pixel of slack.
            const int needed = label->fontMetrics().horizontalAdvance(label->text()) + 1;
            if (at.left() - room.left() >= needed)
                break;
            // With "标签7", which is 72 wide at left 7, the box starts at 74. If the text needed 80,
            // left would become max(0, 74 - 80) = 0, and the label would be 74 wide and end at the
            // box.
            const int left = std::max(0, at.left() - needed);
            label->setGeometry(left, room.top(), at.left() - left, room.height());
            // Right-aligned, so the caption's "：" sits against the box.
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Only the first overlapping box is considered for each label.
            break;
        }
    }
}

void MainWindow::buildMenus()
{
    // Hidden top-level menus: there is no menu bar, their items only pop up.
    auto makeMenu = [this](const QString& title, std::initializer_list<const char*> items) {
        // Parented to the window so they are destroyed with it. Each title doubles as the menu's
        // object name, and each action is named by its text, which is how buildPages finds
        // "导出超分辨率图片".
        auto* menu = new QMenu(title, this);
        menu->setObjectName(title);
        for (const char* item : items) {
            QAction* action = menu->addAction(QString::fromUtf8(item));
            action->setObjectName(action->text());
        }
        return menu;
    };
    paramMenu = makeMenu(QStringLiteral("参数"), {"导出超分辨率图片", "导出失败名单"});
    cropMenu = makeMenu(QStringLiteral("裁剪"), {"删除选中", "删除全部"});
}

QMenu* MainWindow::menu(const QString& title) const
{
    // Lookup is by exact title; any other title gives nullptr.
    if (title == paramMenu->title())
        return paramMenu;
    if (title == cropMenu->title())
        return cropMenu;
    return nullptr;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A job's driver may be looping inside a handler: it sees the flag after its next
    // message pass and winds its run down; tasks stop touching controls at once.
    setWindowClosing(true);
    event->accept();
}
