/*
 * Binds the crop page to its window: the constructor looks each control up by its object name,
 * puts a new crop list model on the list view, and then connects every button, menu action and
 * list signal to a CropPage handler. The other functions here are small accessors that the batch
 * runs and the window read. The log is written through a guarded pointer so that lines sent from
 * worker threads are dropped once the list widget is gone.
 */
#include "crop/crop_page.h"

#include "base/run_guard.h"

#include <QAction>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeView>

#include "base/dialogs.h"
#include "files/files.h"
#include "base/gui_call.h"
#include "base/integer_input.h"
#include "crop/batch_resize.h"
#include "crop/face_crop_run.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/face_seeker.h"
#include "crop/stage.h"

namespace {
// A name the window lacks trips the assertion in debug builds and returns null otherwise, so every
// name passed below must match a control in the window.
template <class T> T* find(QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromUtf8(name));
    Q_ASSERT(control);
    return control;
}

// Pixel widths in cropcol order: number, path, name, resolution, mark.
const int columnWidths[cropcol::Count] = {40, 300, 86, 82, 65};

// The model's parent is the view, so it lives as long as the list. Single selection of whole rows
// lets selection() read the one selected row as a list position.
CropListModel* installModel(CropListView* view)
{
    auto* model = new CropListModel(view);
    view->setModel(model);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSortingEnabled(false);
    view->setTextElideMode(Qt::ElideMiddle);
    view->header()->setSectionsClickable(false);
    view->header()->setSectionsMovable(false);
    view->setStyleSheet(QStringLiteral("QTreeView { background-color: #ffffff; color: #000000; }"
                                       "QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }"
                                       "QTreeView::item:selected { background-color: #cce8ff; color: #000000; }"));
    for (int c = 0; c < cropcol::Count; ++c)
        view->setColumnWidth(c, columnWidths[c]);
    return model;
}
} // namespace

// model is declared before listView, so its initialiser runs first and looks the view up by
// itself. faceSeeker's parent is the page, and logLine keeps a guarded copy of the log pointer for
// appends from workers.
CropPage::CropPage(QWidget& window, Dialogs& dialogs, QMenu& menu)
    : QObject(&window),
      host(window),
      dialogs(dialogs),
      menu(menu),
      model(installModel(find<CropListView>(window, "超级列表框1"))),
      listView(find<CropListView>(window, "超级列表框1")),
      sourceBox(find<QLineEdit>(window, "编辑框_裁剪文件路径")),
      chooseFolderButton(find<QPushButton>(window, "按钮_选择图片路径")),
      singleFileButton(find<QPushButton>(window, "按钮_单文件选择")),
      clearMarksButton(find<QPushButton>(window, "按钮_清除标识")),
      widthBox(find<QLineEdit>(window, "编辑框3")),
      heightBox(find<QLineEdit>(window, "编辑框4")),
      resizeFolderBox(find<QLineEdit>(window, "编辑框_修改存储路径")),
      resizeFolderButton(find<QPushButton>(window, "按钮_选择分辨率修改路径")),
      resizeButton(find<QPushButton>(window, "按钮_批量修改分辨率")),
      log(find<QListWidget>(window, "列表框_日志")),
      stage(find<Stage>(window, "动画框1")),
      zoomInButton(find<QToolButton>(window, "超级按钮_放大")),
      zoomOutButton(find<QToolButton>(window, "超级按钮_缩小")),
      rotateButton(find<QToolButton>(window, "超级按钮_旋转")),
      cropNameBox(find<QLineEdit>(window, "编辑框_裁剪名")),
      cropSourceBox(find<QLineEdit>(window, "编辑框_裁剪图片原路径")),
      cropFolderBox(find<QLineEdit>(window, "编辑框_裁剪图片存放路径")),
      cropFolderButton(find<QPushButton>(window, "按钮_存放路径")),
      deleteSourceBox(find<QCheckBox>(window, "选择框_删除原路径图片")),
      facePlacingBox(find<QCheckBox>(window, "选择框_人脸定位")),
      cropButton(find<QPushButton>(window, "按钮_裁剪图片")),
      faceCropButton(find<QPushButton>(window, "按钮_人脸裁剪")),
      cropFolder(cropFolderBox),
      resizeFolder(resizeFolderBox),
      faceSeeker(new FaceSeeker(this)),
      logLine(log)
{
    setObjectName(QStringLiteral("裁剪图片"));
    // A long run adds thousands of lines, each scrolled into view: with lines of one height
    // the list places them without measuring every line again.
    log->setUniformItemSizes(true);
    // Binding comes last, once every control pointer above has been set.
    bindHandlers();
}

void CropPage::bindHandlers()
{
    connect(chooseFolderButton, &QPushButton::clicked, this, &CropPage::chooseSourceFolder);
    connect(singleFileButton, &QPushButton::clicked, this, &CropPage::chooseSingleFile);
    connect(clearMarksButton, &QPushButton::clicked, this, &CropPage::clearMarks);
    // Actions are matched by object name. An action with any other name stays unbound, and two
    // actions with the same name would both be connected.
    for (QAction* action : menu.actions()) {
        if (action->objectName() == QStringLiteral("删除选中"))
            connect(action, &QAction::triggered, this, &CropPage::deleteSelected);
        else if (action->objectName() == QStringLiteral("删除全部"))
            connect(action, &QAction::triggered, this, &CropPage::deleteAll);
    }
    connect(listView, &CropListView::itemClicked, this, &CropPage::showItem);
    connect(listView, &CropListView::rightButtonPressed, this, &CropPage::popUpMenu);

    bindStageHandlers();
    bindFaceHandlers();

    connect(cropFolderButton, &QPushButton::clicked, this, &CropPage::chooseCropFolder);
    connect(cropButton, &QPushButton::clicked, this, &CropPage::cropClicked);
    connect(resizeFolderButton, &QPushButton::clicked, this, &CropPage::chooseResizeFolder);
    // The batch runs get the whole page and read the folders, the size and the list through its
    // public accessors.
    connect(resizeButton, &QPushButton::clicked, this, [this] { runBatchResize(*this); });
    connect(faceCropButton, &QPushButton::clicked, this, [this] { runFaceCrop(*this); });
    // Long names and paths show their start, where they differ from their neighbours' least.
    for (QLineEdit* box : {cropNameBox, cropSourceBox})
        connect(box, &QLineEdit::textChanged, box, [box] { box->setCursorPosition(0); });
    // Starting or resetting a run waits until the one under way (of either page) has ended.
    connect(&runNotices(), &RunNotices::runningChanged, this, [this](bool running) {
        // While any run is under way these three buttons stay disabled. They come back when
        // runningChanged reports false.
        resizeButton->setEnabled(!running);
        faceCropButton->setEnabled(!running);
        clearMarksButton->setEnabled(!running);
    });
}

int CropPage::selection() const
{
    // Single selection allows at most one selected row. When nothing is selected the result is -1.
    const QModelIndexList rows = listView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CropPage::appendLog(const QString& text) const
{
    // The lambda captures a guarded copy instead of this, so a line that arrives after the log
    // widget has been destroyed is dropped.
    const QPointer<QListWidget> target = logLine;
    runOnGui([target, text] {
        if (!target)
            return;
        target->addItem(text);
        target->scrollToBottom();
    });
}

void CropPage::clearLog()
{
    // Unlike appendLog, this touches the widget directly, so it must be called on the GUI thread.
    log->clear();
}

void CropPage::showMessage(const QString& text)
{
    dialogs.message(&host, text);
}

QString CropPage::outputFolder() const
{
    // The path is read each time an item is handed over, so a folder chosen during a run applies
    // to the items after it.
    return resizeFolder.path();
}

QSize CropPage::targetSize() const
{
    // There is no range check here: an empty or non-positive size reaches the caller as the boxes
    // give it.
    return {readInteger(widthBox->text()), readInteger(heightBox->text())};
}

QString CropPage::cropOutputFolder() const
{
    return cropFolder.path();
}

QColor CropPage::stageBackground() const
{
    return stage->backgroundColour();
}

void CropPage::setUp()
{
    // The stage is the only control with setup and teardown of its own; the page adds nothing
    // around them.
    stage->setUp();
}

void CropPage::tearDown()
{
    stage->tearDown();
}
