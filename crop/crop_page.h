#pragma once
// The crop page "裁剪图片" as one object: it finds its controls once and keeps them to
// itself, puts the crop list's model and the stage in place and binds every handler of the
// page. What the batch run and the window need of it goes through the functions below.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include "base/chosen_path.h"
#include "crop/crop_list.h"

class CropListModel;
class CropListView;
struct CropRequest;
class Dialogs;
class FaceSeeker;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QMenu;
class QPoint;
class QRectF;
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

    // The list's operations (GUI thread).
    CropList list() const { return CropList(model); }
    // The list itself, for what only the GUI thread asks (counts, serials, changes).
    const CropListModel& listModel() const { return *model; }
    // The selected item's position, or -1.
    int selection() const;
    // Adds a line to the log and scrolls to it; from any thread, returning once it is there.
    void appendLog(const QString& text) const;
    void clearLog();
    void showMessage(const QString& text);
    // The window the page lives in (the batch shows its progress in its title).
    QWidget& window() const { return host; }

    // What "修改分辨率" reads when it hands an item over: the output folder ("修改存储路径",
    // as its file is named) and the size the width and height boxes hold, read as atoi would.
    QString outputFolder() const;
    QSize targetSize() const;
    // What "人脸裁剪" reads when it hands an item over: the crop's output folder ("存放路径")
    // and the colour the stage paints behind its picture.
    QString cropOutputFolder() const;
    QColor stageBackground() const;

    // When the window has been created, and when it is about to go.
    void setUp();
    void tearDown();

private:
    void bindHandlers();

    // The list: crop_list_loading.cpp.
    void chooseSourceFolder();         // "选择图片路径"
    void chooseSingleFile();           // "单个处理"
    void clearMarks();                 // "清除标识"
    // Right click in the list: the menu "裁剪", "删除选中" enabled only with a selection.
    void popUpMenu(const QPoint& screenPos);
    void deleteSelected();             // "删除选中"
    void deleteAll();                  // "删除全部"
    // A left click in the list: the selected item on the stage, its name and path beside it.
    void showItem();

    // The stage: stage_handlers.cpp. Its buttons, the message of a refused zoom step, dropped
    // files, and the working set after each whole picture; the stage keeps its own state.
    void bindStageHandlers();
    // Files dropped on the stage. One file becomes the picture, and the name and path boxes
    // then describe it, so that "裁剪图片" names its output after what the stage shows and
    // "删除原路径图片" removes that file, not the last clicked item's. Several files (a text
    // of CR LF-ended paths) leave the stage without a picture and the boxes empty: nothing is
    // shown, so nothing is to be named or removed.
    void dropFiles(const QString& text);
    void describeShown(const QString& path, const QString& name);

    // "人脸定位": face_handlers.cpp. Ticked, each picture put on the stage is placed by its face
    // as soon as the face is found, unless the user has taken it in hand meanwhile.
    void bindFaceHandlers();
    // A picture was just asked for on the stage: its face is wanted when the box is ticked.
    void wantFace();
    // The box ticked or unticked.
    void facePlacingToggled(bool on);
    // A picture arrived on the stage: its face is looked for once one is there to search.
    void seekWantedFace();
    // The face found (an empty box: none), in the pixels of the stage's picture.
    void placeByFace(const QRectF& face);

    // Cropping: crop_and_save.cpp.
    void chooseCropFolder();           // "存放路径"
    void cropClicked();                // "裁剪图片"
    // What "裁剪图片" would save now, without the picture.
    CropRequest cropRequest() const;

    // The batch: batch_resize.cpp.
    void chooseResizeFolder();         // "▲"

    QWidget& host;
    Dialogs& dialogs;
    QMenu& menu;
    CropListModel* const model;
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
    QCheckBox* const facePlacingBox;     // 选择框_人脸定位
    QPushButton* const cropButton;       // 按钮_裁剪图片
    QPushButton* const faceCropButton;   // 按钮_人脸裁剪

    // The output folders as their choosers handed them, real bytes and all; the boxes show
    // them readably, and text typed over a box is read as typed.
    ChosenPath cropFolder;               // 编辑框_裁剪图片存放路径
    ChosenPath resizeFolder;             // 编辑框_修改存储路径

    // What the crop boxes show: the file behind them is kept as its own name, the boxes
    // show it readably.
    QString shownName;
    QString shownPath;
    // Set while "裁剪图片" runs: its waits let messages through, and a second click in one of
    // them must not start another crop inside the first.
    bool cropUnderWay = false;

    FaceSeeker* const faceSeeker;
    // The stage's placement epoch whose picture is to be placed by its face, while its search
    // has yet to start (faceWanted) or is under way (faceSeeker->busy()).
    quint64 faceEpoch = 0;
    bool faceWanted = false;
    // The side the wanted search looks at, set by wantFace(): faceSearchSide, then
    // closerFaceSearchSide once that found no face in a larger picture.
    int faceSide = 0;

    QPointer<QListWidget> logLine; // reached from workers
};
