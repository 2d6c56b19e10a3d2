// Opening the program's file dialog on a folder of 20,000 pictures, against the toolkit's own
// dialog on the same folder, each until its list is whole and painted. A quarter of the
// names are GBK bytes, which the toolkit's dialog leaves out, so it lists fewer.
// Goal: the program's dialog opens within twice the toolkit's time.
#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <cstdio>

#include "base/file_chooser.h"
#include "files/files.h"
#include "bench_support.h"
#include "scratch_folder.h"

namespace {
constexpr int fileCount = 20000;
const char* const filter = "*.jpg;*.jpeg;*.bmp (*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[bB][mM][pP])";

// Seconds until the program's dialog shows the folder, and the entries it lists.
double programDialog(const QString& folder, int& listed)
{
    const auto start = std::chrono::steady_clock::now();
    FileChooser dialog(nullptr, FileChooser::Kind::OpenFile, QString(), folder, QString::fromLatin1(filter));
    dialog.show();
    QApplication::processEvents(); // lays out and paints the first screen
    const double seconds = secondsSince(start);
    listed = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))->model()->rowCount();
    return seconds;
}

// The same for the toolkit's dialog, which lists on a thread of its own and adds the entries
// in batches: until it holds every name it can read and the view has painted.
double toolkitDialog(const QString& folder, int readable, int& listed)
{
    const auto start = std::chrono::steady_clock::now();
    QFileDialog dialog(nullptr, QString(), folder, QString::fromLatin1(filter));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* model = dialog.findChild<QFileSystemModel*>();
    dialog.show();
    QTest::qWaitFor([&] { return model->rowCount(model->index(folder)) >= readable; }, 60000);
    QApplication::processEvents();
    const double seconds = secondsSince(start);
    listed = model->rowCount(model->index(folder));
    return seconds;
}
} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QByteArray folder = files::nameToBytes(dir.path());
    for (int i = 0; i < fileCount; ++i) {
        // 照片 in GBK for every fourth name, 身份证 in UTF-8 for the rest.
        const QByteArray name = i % 4 == 0 ? "\xd5\xd5\xc6\xac_" + QByteArray::number(i) + ".jpg"
                                           : "photo_" + QByteArray::number(i) + "_\xe8\xba\xab\xe4\xbb\xbd\xe8\xaf\x81.jpg";
        files::writeWhole(files::nameFromBytes(folder + '/' + name), QByteArray());
    }

    int programListed = 0;
    int toolkitListed = 0;
    programDialog(dir.path(), programListed); // warms the file system's caches for both
    const double program = programDialog(dir.path(), programListed);
    const double toolkit = toolkitDialog(dir.path(), fileCount - fileCount / 4, toolkitListed);
    std::printf("file dialog on %d files\n", fileCount);
    std::printf("  program's dialog: %d listed in %.3f s; toolkit's dialog: %d listed in %.3f s; ratio %.2fx\n",
                programListed, program, toolkitListed, toolkit, program / toolkit);
    std::printf("  against the goal of 2x the toolkit's time: %.2f\n", program / toolkit / 2.0);
    emptyFolder(dir.path());
    return programListed == fileCount ? 0 : 1;
}
