/*
 * Starts and stops the window program. Run without a display, it prints one line and returns 2
 * before any toolkit object exists. Otherwise it creates the application, applies the process-wide
 * settings and builds the globals. It then builds the window through createMainWindow, which
 * creates the two pages, binds the export action and fills the first page's starting values. After
 * the event loop ends, the crop page is torn down while the window still exists, the window is
 * destroyed, and only then are the globals released.
 */
#include "app/frame.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QCheckBox>
#include <QDir>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QTranslator>
#include <cstdio>

#include "base/globals.h"
#include "base/program_folder.h"
#include "base/decoder_chatter.h"
#include "files/files.h"
#include "picture/image_probe.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "crop/crop_list_loading.h"
#include "crop/crop_page.h"
#include "verify/folder_loading.h"
#include "verify/verification_exports.h"
#include "verify/verification_page.h"

namespace {
// The run directory as the window shows it: the executable's folder, no trailing "/".
QString runDirectory()
{
    QString dir = QCoreApplication::applicationDirPath();
    // Strips trailing slashes but keeps a lone root: "/opt/app//" becomes "/opt/app", while "/"
    // stays "/".
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

// Each page finds its controls and binds its own handlers; the frame only builds them.
void buildPages(MainWindow& window)
{
    // menu() gives nullptr for a title buildMenus did not create, so these titles must match the
    // menus' titles exactly.
    window.setVerificationPage(new VerificationPage(window, window.dialogs(), *window.menu(QStringLiteral("参数"))));
    window.setCropPage(new CropPage(window, window.dialogs(), *window.menu(QStringLiteral("裁剪"))));
    // "导出超分辨率图片" reads the first page and fills the second.
    for (QAction* action : window.menu(QStringLiteral("参数"))->actions())
        if (action->objectName() == QStringLiteral("导出超分辨率图片"))
            QObject::connect(action, &QAction::triggered, &window, [w = &window] { exportOverSizeRows(*w); });
    // Clicking a tab only switches the visible page.
    QObject::connect(window.tabs(), &TabControl::clicked, &window, [](int) {});
}

} // namespace

std::unique_ptr<MainWindow> createMainWindow(std::unique_ptr<Dialogs> dialogs)
{
    auto window = std::make_unique<MainWindow>(std::move(dialogs));
    buildPages(*window);
    // Runs after buildPages, because it reads both pages through the window.
    onMainWindowCreated(*window);
    return window;
}

void onMainWindowCreated(MainWindow& window)
{
    VerificationPage* page = window.verificationPage();
    // The first page starts with the resolution limit on, the path box at startFolder's choice,
    // and an empty grid. The crop page then runs its own setUp.
    page->limitBox->setChecked(true);
    page->pathBox->setText(startFolder(runDirectory(), QDir::homePath()));
    resetVerificationGrid(*page->grid);
    window.cropPage()->setUp();
}

void onMainWindowDestroying(MainWindow& window)
{
    window.cropPage()->tearDown();
}

void exportOverSizeRows(MainWindow& window)
{
    CropPage& crop = *window.cropPage();
    // Emptied first, so the export replaces the crop list instead of adding to it.
    crop.list().removeAll();
    for (const OverSizeRow& row : overSizeRows(*window.grid()))
        appendCropItem(crop, row.path, row.name, row.resolution);
    // Index 1 is "裁剪图片", the second page build adds.
    window.tabs()->setCurrentIndex(1);
}

void configureProcess()
{
    QDir::setCurrent(QCoreApplication::applicationDirPath());
    configureImageDecoding();
    quietDecoderChatter();
    // The toolkit's buttons and dialogs speak the program's language ("确定", "取消"),
    // whatever the desktop's locale; so do the sizes, dates and file types its file dialogs
    // show, which follow the default locale.
    const QLocale language(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(language);
    // Static, so repeated calls, as from tests, create and install the translator only once. If
    // loading fails, it is left uninstalled and is not tried again.
    static QTranslator* toolkitTexts = nullptr;
    if (!toolkitTexts) {
        toolkitTexts = new QTranslator(QCoreApplication::instance());
        if (toolkitTexts->load(language, QStringLiteral("qtbase"), QStringLiteral("_"),
                               QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QCoreApplication::installTranslator(toolkitTexts);
    }
}

bool hasGraphicalSession(const QProcessEnvironment& environment)
{
    // Any one of the three being non-empty is enough; a variable that is set but empty counts as
    // absent.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        if (!environment.value(QLatin1String(name)).isEmpty())
            return true;
    return false;
}

QString startFolder(const QString& runDir, const QString& homeDir)
{
    return programFolderIsUsers(runDir) ? runDir : homeDir;
}

int runApplication(int argc, char** argv)
{
    // Checked before QApplication is constructed, since constructing it without a display would
    // end the process.
    if (!hasGraphicalSession(QProcessEnvironment::systemEnvironment())) {
        std::fputs("batchpic: the window needs a graphical session (no DISPLAY or WAYLAND_DISPLAY is set); "
                   "`batchpic verify FOLDER` checks pictures without one\n",
                   stderr);
        return 2;
    }
    QApplication app(argc, argv);
    filterDecoderLinesFromStandardError();
    configureProcess();
    // Built after configureProcess and before the window, which needs them.
    constructGlobals();
    int result = 0;
    {
        std::unique_ptr<MainWindow> window = createMainWindow();
        window->show();
        result = app.exec();
        // Runs inside the block, so the crop page tears down before the window is destroyed and
        // before releaseGlobals.
        onMainWindowDestroying(*window);
    }
    releaseGlobals();
    return result == 0 ? 0 : result;
}
