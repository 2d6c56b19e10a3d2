#pragma once
// The crop page "裁剪图片" as one object: it finds its controls once, holds them typed,
// puts the crop list's model and the stage in place, binds every handler of the page and
// offers what the handlers and the batch's tasks need.
#include <QObject>
#include <QPointer>
#include <QString>

#include "crop/crop_list.h"

class Canvas;
class CropListModel;
class CropListView;
class Dialogs;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPushButton;
class QToolButton;
class QWidget;
class Stage;

class CropPage : public QObject {
    Q_OBJECT
public:
    // `window` holds the page's controls (found by their names); `menu` is the hidden
    // pop-up "裁剪". Binds the handlers.
    CropPage(QWidget& window, Dialogs& dialogs, QMenu& menu);

    // The list's operations, from any thread.
    CropList list() const { return CropList(listModel); }
    // The selected item's position, or -1.
    int selection() const;
    // Adds a line to the log and scrolls to it; from any thread, returning once it is there.
    void appendLog(const QString& text) const;
    void clearLog();
    void showMessage(const QString& text);

    // When the window has been created, and when it is about to go.
    void setUp();
    void tearDown();

    QWidget& window;
    Dialogs& dialogs;
    QMenu& menu;
    CropListModel* const listModel;
    CropListView* const listView;        // 超级列表框1
    QLineEdit* const sourceBox;          // 编辑框_裁剪文件路径
    QPushButton* const chooseFolderButton; // 按钮_选择图片路径
    QPushButton* const singleFileButton; // 按钮_单文件选择
    QPushButton* const clearMarksButton; // 按钮_清除标识
    QLineEdit* const widthBox;           // 编辑框3
    QLineEdit* const heightBox;          // 编辑框4
    QLineEdit* const resizeFolderBox;    // 编辑框_修改存储路径
    QPushButton* const resizeFolderButton; // 按钮_选择分辨率修改路径
    QPushButton* const resizeButton;     // 按钮_批量修改分辨率
    QListWidget* const log;              // 列表框_日志
    Stage* const stage;                  // 动画框1
    QToolButton* const zoomInButton;     // 超级按钮_放大
    QToolButton* const zoomOutButton;    // 超级按钮_缩小
    QToolButton* const rotateButton;     // 超级按钮_旋转
    QLineEdit* const cropNameBox;        // 编辑框_裁剪名
    QLineEdit* const cropSourceBox;      // 编辑框_裁剪图片原路径
    QLineEdit* const cropFolderBox;      // 编辑框_裁剪图片存放路径
    QPushButton* const cropFolderButton; // 按钮_存放路径
    QCheckBox* const deleteSourceBox;    // 选择框_删除原路径图片
    QPushButton* const cropButton;       // 按钮_裁剪图片
    Canvas* const workCanvas;            // 画板_裁剪图

    // What the crop boxes show: the file behind them is kept as its own name, the boxes
    // show it readably.
    QString shownName;
    QString shownPath;
    // Set while "裁剪图片" runs: its waits let messages through, and a second click in one of
    // them must not start another crop inside the first.
    bool cropUnderWay = false;

private:
    void bindHandlers();

    QPointer<QListWidget> logLine; // reached from workers
};
