// Pictures of the real window for the README: each page after a real run, and the file
// dialog over GBK-named files, grabbed under the offscreen platform.
// Usage: batchpic_screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTreeView>
#include <unistd.h>

#include "app/frame.h"
#include "base/globals.h"
#include "app/main_window.h"
#include "app/tab_control.h"
#include "base/dialogs.h"
#include "base/file_chooser.h"
#include "base/folder_model.h"
#include "files/files.h"
#include "crop/crop_list_loading.h"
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

// The file dialog over a folder unpacked from a Chinese Windows archive: every name GBK
// bytes, listed as the grid shows them.
bool grabFileDialog(const QString& picture)
{
    QTemporaryDir archive;
    const QByteArray base = files::nameToBytes(archive.path());
    const QList<QByteArray> folders{base + "/\xd5\xd5\xc6\xac", base + "/\xb2\xe2\xca\xd4"}; // 照片, 测试
    const QList<QByteArray> photos{base + "/\xd6\xa4\xbc\xfe\xd5\xd5_\xcd\xf5\xce\xe5.jpg", // 证件照_王五.jpg
                                   base + "/\xba\xcf\xd3\xb0.jpg"};                          // 合影.jpg
    for (const QByteArray& folder : folders)
        files::makeFolder(files::nameFromBytes(folder));
    for (const QByteArray& photo : photos)
        files::writeWhole(files::nameFromBytes(photo), jpeg(358, 441, QColor(70, 130, 180)));
    bool saved = false;
    {
        FileChooser dialog(nullptr, FileChooser::Kind::OpenFile, QString(), archive.path(), singleFileFilter());
        dialog.show();
        // The dialog reads its folder off the GUI thread; the picture shows it whole.
        auto* model = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->model();
        while (qobject_cast<FolderModel*>(model)->listing())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The columns widened once the list was whole; the view lays out its scroll bars after.
        QApplication::processEvents();
        QApplication::processEvents();
        saved = dialog.grab().save(picture);
    }
    // QTemporaryDir cannot name these entries to remove them.
    for (const QByteArray& photo : photos)
        files::removeFile(files::nameFromBytes(photo));
    for (const QByteArray& folder : folders)
        ::rmdir(folder.constData());
    return saved;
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
        const CropPage& crop = *window->cropPage();
        auto* listView = window->control<CropListView>(QStringLiteral("超级列表框1"));
        const int shown = crop.listModel().find(QStringLiteral("证件照_张三.jpg"), cropcol::Name);
        listView->setCurrentIndex(crop.listModel().index(shown, 1));
        emit listView->itemClicked();
        auto* zoomIn = window->control<QToolButton>(QStringLiteral("超级按钮_放大"));
        zoomIn->click();
        zoomIn->click();
        QTemporaryDir resized;
        window->control<QLineEdit>(QStringLiteral("编辑框_修改存储路径"))->setText(resized.path());
        window->control<QPushButton>(QStringLiteral("按钮_批量修改分辨率"))->click();
        QApplication::processEvents();
        if (!window->grab().save(out + QStringLiteral("/crop-page.png")))
            result = 1;
        if (!grabFileDialog(out + QStringLiteral("/file-dialog.png")))
            result = 1;
        onMainWindowDestroying(*window);
    }
    releaseGlobals();
    return result;
}
