// Pictures of the real window for the README: each page after a real run, grabbed under the
// offscreen platform. Usage: batchpic_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>

#include "app/frame.h"
#include "app/globals.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "base/dialogs.h"
#include "base/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/crop_page.h"

namespace {
// Answers the folder dialog from a list and keeps quiet otherwise.
class FixedDialogs : public Dialogs {
public:
    QStringList folders;
    QString chooseFolder(QWidget*, const QString&) override { return folders.isEmpty() ? QString() : folders.takeFirst(); }
    QString chooseOpenFile(QWidget*, const QString&) override { return {}; }
    void message(QWidget*, const QString&) override {}
    QAction* popUpMenu(QMenu*, const QPoint&) override { return nullptr; }
};

QByteArray jpeg(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, width, height);
    gradient.setColorAt(0, colour.lighter(150));
    gradient.setColorAt(1, colour.darker(150));
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 85);
    return bytes;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Start-up makes the program's folder current: the output folder is taken before that.
    const QString out = QDir(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".")).absolutePath();
    QDir().mkpath(out);
    configureProcess();
    constructGlobals();
    int result = 0;
    {
        QTemporaryDir photos;
        const QString dir = photos.path();
        files::writeWhole(dir + QStringLiteral("/证件照_张三.jpg"), jpeg(358, 441, QColor(70, 130, 180)));
        files::writeWhole(dir + QStringLiteral("/证件照_李四.jpg"), jpeg(480, 480, QColor(60, 160, 90)));
        files::writeWhole(dir + QStringLiteral("/合影_大图.jpg"), jpeg(1600, 1200, QColor(200, 120, 60)));
        files::writeWhole(dir + QStringLiteral("/扫描件.png"), jpeg(640, 900, QColor(150, 150, 150)).left(2000));
        files::writeWhole(dir + QStringLiteral("/说明.txt"), "not a picture");
        auto owned = std::make_unique<FixedDialogs>();
        FixedDialogs* dialogs = owned.get();
        std::unique_ptr<MainWindow> window = createMainWindow(std::move(owned));
        window->show();
        dialogs->folders << dir;
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
        window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click();
        QApplication::processEvents();
        if (!window->grab().save(out + QStringLiteral("/verify-page.png")))
            result = 1;
        window->tabs()->setCurrentIndex(1);
        dialogs->folders << dir;
        window->control<QPushButton>(QStringLiteral("按钮_选择图片路径"))->click();
        // A photo on the stage, and a batch run in the log.
        CropPage& crop = *window->cropPage();
        const int shown = crop.listModel->find(QStringLiteral("证件照_张三.jpg"), cropcol::Name);
        crop.listView->setCurrentIndex(crop.listModel->index(shown, 1));
        emit crop.listView->itemClicked();
        crop.zoomInButton->click();
        crop.zoomInButton->click();
        QTemporaryDir resized;
        crop.resizeFolderBox->setText(resized.path());
        window->control<QPushButton>(QStringLiteral("按钮_批量修改分辨率"))->click();
        QApplication::processEvents();
        if (!window->grab().save(out + QStringLiteral("/crop-page.png")))
            result = 1;
        onMainWindowDestroying(*window);
    }
    releaseGlobals();
    return result;
}
