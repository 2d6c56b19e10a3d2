#pragma once
// The verification page "校验图片" as one object: it finds its controls once, holds them
// typed, binds every handler of the page and offers what the handlers and the run's tasks
// need (the limit, the run state, the captions).
#include <QObject>
#include <QString>
#include <cstdint>

class Canvas;
class Dialogs;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;
class RowPictureLoader;
class VerificationGrid;

class VerificationPage : public QObject {
    Q_OBJECT
public:
    // `window` holds the page's controls (found by their names); `menu` is the hidden
    // pop-up "参数". Binds the handlers.
    VerificationPage(QWidget& window, Dialogs& dialogs, QMenu& menu);

    // The resolution limit as the controls hold it at this moment.
    struct Limit {
        bool on;
        int width;
        int height;
    };
    Limit limit() const;
    // The thread count typed in, read the way atoi reads it.
    int threadCount() const;
    // True while a job (a verification or a batch run) is under way.
    static bool runActive();

    // Captions of the run state and the summary; colours are 0x00BBGGRR.
    void showRunState(const QString& text, std::uint32_t bbggrr);
    void showSummary(const QString& summary);
    void showRecordCount(int count);
    void showMessage(const QString& text);

    QWidget& window;
    Dialogs& dialogs;
    QMenu& menu;
    VerificationGrid* const grid;      // 高级表格1
    QLineEdit* const pathBox;          // 编辑框_路径
    QLineEdit* const recordCountBox;   // 编辑框_记录数量
    QLabel* const runStateLabel;       // 标签_任务状态
    QLineEdit* const threadCountBox;   // 编辑框_线程数量
    QCheckBox* const limitBox;         // 选择框_现在分辨率
    QLineEdit* const limitWidthBox;    // 编辑框1
    QLineEdit* const limitHeightBox;   // 编辑框2
    QPushButton* const chooseButton;   // 按钮_选择
    QPushButton* const clearButton;    // 按钮_清除验证
    QPushButton* const verifyButton;   // 按钮_验证图片
    QLabel* const summaryLabel;        // 标签_验证结果
    QLineEdit* const rowNumberBox;     // 编辑框_序号
    Canvas* const canvas;              // 画板1
    QLabel* const captionLabel;        // 标签_标识
    QLabel* const resolutionLabel;     // 标签_分辨率
    RowPictureLoader* const rowPictures; // decodes the current row's picture off the GUI thread

private:
    void bindHandlers();
};
