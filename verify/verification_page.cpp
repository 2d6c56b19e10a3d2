/*
 * Builds the verification page from the window's controls, each found once by object name, and
 * wires every button, grid event, run notice and menu action to the page's free-function handlers.
 * The accessors read the limit and thread count from the boxes at each call, and the show methods
 * write the run state, summary, record count and messages for the handlers and tasks. Members are
 * initialised in the header's order, so every control is found before bindHandlers connects to it.
 */
#include "verify/verification_page.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "base/canvas.h"
#include "base/dialogs.h"
#include "base/integer_input.h"
#include "base/run_guard.h"
#include "verify/folder_loading.h"
#include "verify/row_inspection.h"
#include "verify/row_picture_loader.h"
#include "verify/verification_exports.h"
#include "verify/verification_grid.h"
#include "verify/verification_run.h"

namespace {
// Searches all of the window's descendants for the name; the assertion stops debug builds when a
// name is missing, and otherwise the null result is what the page's member holds.
template <class T> T* find(QWidget& window, const char* name)
{
    T* control = window.findChild<T*>(QString::fromUtf8(name));
    Q_ASSERT(control);
    return control;
}

// Recolours only the WindowText role, on a copy of the label's palette that is then set back; for
// example 0x0000FF has FF in its low byte, the red channel, so it shows as red.
void setCaption(QLabel* label, const QString& text, std::uint32_t bbggrr)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, VerificationGridModel::colourFromBgr(bbggrr));
    label->setPalette(palette);
}
} // namespace

VerificationPage::VerificationPage(QWidget& window, Dialogs& dialogs, QMenu& menu)
    : QObject(&window),
      window(window),
      dialogs(dialogs),
      menu(menu),
      grid(find<VerificationGrid>(window, "高级表格1")),
      pathBox(find<QLineEdit>(window, "编辑框_路径")),
      recordCountBox(find<QLineEdit>(window, "编辑框_记录数量")),
      runStateLabel(find<QLabel>(window, "标签_任务状态")),
      threadCountBox(find<QLineEdit>(window, "编辑框_线程数量")),
      limitBox(find<QCheckBox>(window, "选择框_现在分辨率")),
      limitWidthBox(find<QLineEdit>(window, "编辑框1")),
      limitHeightBox(find<QLineEdit>(window, "编辑框2")),
      chooseButton(find<QPushButton>(window, "按钮_选择")),
      clearButton(find<QPushButton>(window, "按钮_清除验证")),
      verifyButton(find<QPushButton>(window, "按钮_验证图片")),
      summaryLabel(find<QLabel>(window, "标签_验证结果")),
      rowNumberBox(find<QLineEdit>(window, "编辑框_序号")),
      canvas(find<Canvas>(window, "画板1")),
      captionLabel(find<QLabel>(window, "标签_标识")),
      resolutionLabel(find<QLabel>(window, "标签_分辨率")),
      rowPictures(new RowPictureLoader(rowPictureSize, this))
{
    setObjectName(QStringLiteral("校验图片"));
    bindHandlers();
}

void VerificationPage::bindHandlers()
{
    connect(chooseButton, &QPushButton::clicked, this, [this] { chooseVerificationFolder(*this); });
    connect(verifyButton, &QPushButton::clicked, this, [this] { runVerification(*this); });
    connect(clearButton, &QPushButton::clicked, this, [this] { clearVerification(*this); });
    // Starting or resetting a run waits until the one under way (of either page) has ended.
    connect(&runNotices(), &RunNotices::runningChanged, this, [this](bool running) {
        verifyButton->setEnabled(!running);
        clearButton->setEnabled(!running);
    });
    connect(grid, &VerificationGrid::currentCellChanged, this, [this] { inspectCurrentRow(*this); });
    connect(rowPictures, &RowPictureLoader::pictureReady, this, [this](const RowPicture& shown) { showRowPicture(*this, shown); });
    connect(grid, &VerificationGrid::rightButtonPressed, this,
            [this](const QPoint& at) { popUpGridMenu(*this, at); });
    // Only actions whose object name matches get the export handler; if the menu holds none,
    // exporting stays unbound.
    for (QAction* action : menu.actions())
        if (action->objectName() == QStringLiteral("导出失败名单"))
            connect(action, &QAction::triggered, this, [this] { exportFailures(*this); });
}

VerificationPage::Limit VerificationPage::limit() const
{
    // Read fresh at each call, so a change made during a run applies to the rows judged after it.
    return {limitBox->isChecked(), readInteger(limitWidthBox->text()), readInteger(limitHeightBox->text())};
}

int VerificationPage::threadCount() const
{
    return readInteger(threadCountBox->text());
}

// Static and delegating to RunGuard, so tasks can ask without holding a page.
bool VerificationPage::runActive()
{
    return RunGuard::active();
}

void VerificationPage::showRunState(const QString& text, std::uint32_t bbggrr)
{
    setCaption(runStateLabel, text, bbggrr);
}

void VerificationPage::showSummary(const QString& summary)
{
    summaryLabel->setText(summary);
}

void VerificationPage::showRecordCount(int count)
{
    recordCountBox->setText(QString::number(count));
}

void VerificationPage::showMessage(const QString& text)
{
    dialogs.message(&window, text);
}
