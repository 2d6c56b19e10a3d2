#include "app/frame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "app/globals.h"
#include "base/image_probe.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "verify/folder_loading.h"
#include "verify/row_inspection.h"
#include "verify/verification_exports.h"
#include "verify/verification_run.h"
#include "verify/verification_grid.h"

namespace {
// The run directory as the window shows it: the executable's folder, no trailing "/".
QString runDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

void bindHandlers(MainWindow& window)
{
    MainWindow* w = &window;
    QObject::connect(w->control<QPushButton>(QStringLiteral("按钮_选择")), &QPushButton::clicked, w,
                     [w] { onChooseFolderClicked(*w); });
    QObject::connect(w->control<QPushButton>(QStringLiteral("按钮_验证图片")), &QPushButton::clicked, w,
                     [w] { onVerifyClicked(*w); });
    QObject::connect(w->control<QPushButton>(QStringLiteral("按钮_清除验证")), &QPushButton::clicked, w,
                     [w] { onClearVerificationClicked(*w); });
    QObject::connect(w->grid(), &VerificationGrid::currentCellChanged, w, [w] { onGridCurrentCellChanged(*w); });
    QObject::connect(w->grid(), &VerificationGrid::rightButtonPressed, w,
                     [w](const QPoint& at) { onGridRightButtonPressed(*w, at); });
    for (QAction* action : w->menu(QStringLiteral("参数"))->actions())
        if (action->text() == QStringLiteral("导出失败名单"))
            QObject::connect(action, &QAction::triggered, w, [w] { onExportFailuresChosen(*w); });
    // Clicking a tab only switches the visible page.
    QObject::connect(w->tabs(), &TabControl::clicked, w, [](int) {});
}

// The crop stage's set-up: its sprite, the drop target and the starting angle and zoom.
void setUpCropStage(MainWindow&)
{
    gAngle = 90;
    gZoom = 1000;
}
} // namespace

std::unique_ptr<MainWindow> createMainWindow(std::unique_ptr<Dialogs> dialogs)
{
    auto window = std::make_unique<MainWindow>(std::move(dialogs));
    bindHandlers(*window);
    onMainWindowCreated(*window);
    return window;
}

void onMainWindowCreated(MainWindow& window)
{
    window.control<QCheckBox>(QStringLiteral("选择框_现在分辨率"))->setChecked(true);
    window.control<QLineEdit>(QStringLiteral("编辑框_路径"))->setText(runDirectory());
    resetVerificationGrid(*window.grid());
    setUpCropStage(window);
}

void onMainWindowDestroying(MainWindow&)
{
    // The crop stage removes its sprite here once the stage holds one.
}

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    configureImageDecoding();
    constructGlobals();
    int result = 0;
    {
        std::unique_ptr<MainWindow> window = createMainWindow();
        window->show();
        result = app.exec();
        onMainWindowDestroying(*window);
    }
    releaseGlobals();
    return result == 0 ? 0 : result;
}
