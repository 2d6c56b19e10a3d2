#include "crop/crop_list_loading.h"
#include "crop/crop_list_view.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "base/globals.h"
#include "base/dialogs.h"
#include "files/files.h"
#include "files/folder_walk.h"
#include "base/resolution_text.h"
#include "files/text_bytes.h"
#include "base/waits.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "picture/picture_check.h"
#include "pool/system_tools.h"

namespace {
QString measured(const QString& path)
{
    const QSize size = probePictureFile(path);
    return resolutionText(size.width(), size.height());
}

void appendNumbered(const CropList& list, const QString& path, const QString& name, const QString& resolution)
{
    const int p = list.appendItem();
    if (p < 0)
        return;
    list.setText(p, cropcol::Number, QString::number(p + 1));
    list.setText(p, cropcol::Path, path);
    list.setText(p, cropcol::Name, name);
    list.setText(p, cropcol::Resolution, resolution);
}

// The folder visitor of "选择图片路径": one numbered item with the file's measured size.
void addFromFolder(const CropList& list, const QString& folder, const QString& name)
{
    const QString path = folder + name;
    appendNumbered(list, path, name, measured(path));
}
} // namespace

QString singleFileFilter()
{
    // Shown as written; the dialog matches the patterns whatever the case ("A.JPG" too).
    return QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp)");
}

void appendCropItem(const CropPage& page, const QString& path, const QString& name, const QString& resolution)
{
    pumpEvents();
    appendNumbered(page.list(), path, name, resolution);
}

void CropPage::chooseSourceFolder()
{
    // A .zip archive is read like a folder: its members become the items.
    const QString folder = dialogs.chooseFolderOrArchive(&host, QStringLiteral("选择目标目录"));
    list().removeAll(); // a cancelled choice empties the list too
    if (folder.isEmpty())
        return;
    sourceBox->setText(displayName(folder));
    const CropList items = list();
    walkFolder(
        folder, [&items](const QString& base, const QString& name) { addFromFolder(items, base, name); },
        [this](const QString&, const QString& reason) {
            // The members reached are listed; the log says why the rest are not.
            appendLog(currentStamp() + QStringLiteral(" 压缩包已损坏，其余文件无法读取：") + reason);
        });
    // Once for the whole folder rather than after every item: a folder of thousands of
    // pictures would otherwise spend more time trimming than measuring.
    gTools->trimWorkingSet();
}

void CropPage::chooseSingleFile()
{
    const QString path = dialogs.chooseOpenFile(&host, singleFileFilter());
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    appendCropItem(*this, path, name, measured(path));
    sourceBox->setText(displayName(path));
}

void CropPage::clearMarks()
{
    const CropList items = list();
    for (int p = 0; p < items.count(); ++p) {
        pumpEvents();
        items.setText(p, cropcol::Mark, QString());
    }
}

void CropPage::popUpMenu(const QPoint& screenPos)
{
    const bool selected = selection() != -1;
    for (QAction* action : menu.actions())
        action->setEnabled(action->objectName() != QStringLiteral("删除选中") || selected);
    dialogs.popUpMenu(&menu, screenPos);
}

void CropPage::deleteSelected()
{
    const int p = selection();
    if (p != -1)
        list().removeItem(p);
    // The view would select the next item; a second "删除选中" must not take one the user
    // never picked.
    listView->clearSelection();
    listView->setCurrentIndex({});
}

void CropPage::deleteAll()
{
    list().removeAll();
}

void CropPage::showItem()
{
    const int p = selection();
    if (p == -1)
        return;
    const CropList items = list();
    shownPath = items.text(p, cropcol::Path);
    shownName = items.text(p, cropcol::Name);
    cropNameBox->setText(displayName(shownName));
    cropSourceBox->setText(displayName(shownPath));
    // Read and decoded off the GUI thread; the working set is trimmed once the picture is whole.
    stage->showItem(shownPath);
    wantFace();
}
