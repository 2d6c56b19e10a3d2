#include "app/frame.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>

#include "app/globals.h"
#include "base/decoder_chatter.h"
#include "base/image_probe.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "verify/folder_loading.h"
#include "verify/verification_page.h"

namespace {
// The run directory as the window shows it: the executable's folder, no trailing "/".
QString runDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// Each page finds its controls and binds its own handlers; the frame only builds them.
void buildPages(MainWindow& window)
{
    window.setVerificationPage(new VerificationPage(window, window.dialogs(), *window.menu(QStringLiteral("参数"))));
    // Clicking a tab only switches the visible page.
    QObject::connect(window.tabs(), &TabControl::clicked, &window, [](int) {});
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
    buildPages(*window);
    onMainWindowCreated(*window);
    return window;
}

void onMainWindowCreated(MainWindow& window)
{
    VerificationPage* page = window.verificationPage();
    page->limitBox->setChecked(true);
    page->pathBox->setText(runDirectory());
    resetVerificationGrid(*page->grid);
    setUpCropStage(window);
}

void onMainWindowDestroying(MainWindow&)
{
    // The crop stage removes its sprite here once the stage holds one.
}

void configureProcess()
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    configureImageDecoding();
    quietDecoderChatter();
    // The toolkit's buttons and dialogs speak the program's language ("确定", "取消"),
    // whatever the desktop's locale.
    static QTranslator* toolkitTexts = nullptr;
    if (!toolkitTexts) {
        toolkitTexts = new QTranslator(QCoreApplication::instance());
        if (toolkitTexts->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(toolkitTexts);
    }
}

int runApplication(int argc, char** argv)
{
    QApplication app(argc, argv);
    configureProcess();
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
