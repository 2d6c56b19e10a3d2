#include "crop/crop_list_loading.h"
#include "crop/crop_list_view.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "app/globals.h"
#include "base/dialogs.h"
#include "base/files.h"
#include "base/folder_walk.h"
#include "base/resolution_text.h"
#include "base/text_bytes.h"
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
} // namespace

QString singleFileFilter()
{
    return QStringLiteral("*.jpg;*.jpeg;*.bmp (*.[jJ][pP][gG] *.[jJ][pP][eE][gG] *.[bB][mM][pP])");
}

void appendCropItem(CropPage& page, const QString& path, const QString& name, const QString& resolution)
{
    pumpEvents();
    appendNumbered(page.list(), path, name, resolution);
}

void addCropItemFromFolder(CropPage& page, const QString& folder, const QString& name)
{
    const QString path = folder + name;
    appendNumbered(page.list(), path, name, measured(path));
}

void chooseCropFolder(CropPage& page)
{
    const QString folder = page.dialogs.chooseFolder(&page.window, QStringLiteral("选择目标目录"));
    page.list().removeAll(); // a cancelled choice empties the list too
    if (folder.isEmpty())
        return;
    page.sourceBox->setText(displayName(folder));
    QString walked = folder;
    walkFolder(walked, [&page](const QString& base, const QString& name) { addCropItemFromFolder(page, base, name); });
    // Once for the whole folder rather than after every item: a folder of thousands of
    // pictures would otherwise spend more time trimming than measuring.
    gTools->trimWorkingSet();
}

void chooseSingleCropFile(CropPage& page)
{
    const QString path = page.dialogs.chooseOpenFile(&page.window, singleFileFilter());
    if (path.isEmpty())
        return;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? path : path.mid(slash + 1);
    appendCropItem(page, path, name, measured(path));
    page.sourceBox->setText(displayName(path));
}

void clearCropMarks(CropPage& page)
{
    const CropList list = page.list();
    for (int p = 0; p < list.count(); ++p) {
        pumpEvents();
        list.setText(p, cropcol::Mark, QString());
    }
}

void popUpCropMenu(CropPage& page, const QPoint& screenPos)
{
    const bool selected = page.selection() != -1;
    for (QAction* action : page.menu.actions())
        action->setEnabled(action->objectName() != QStringLiteral("删除选中") || selected);
    page.dialogs.popUpMenu(&page.menu, screenPos);
}

void deleteSelectedCropItem(CropPage& page)
{
    const int p = page.selection();
    if (p != -1)
        page.list().removeItem(p);
    // The view would select the next item; a second "删除选中" must not take one the user
    // never picked.
    page.listView->clearSelection();
    page.listView->setCurrentIndex({});
}

void deleteAllCropItems(CropPage& page)
{
    page.list().removeAll();
}

void showCropItem(CropPage& page)
{
    const int p = page.selection();
    if (p == -1)
        return;
    const CropList list = page.list();
    page.shownPath = list.text(p, cropcol::Path);
    page.shownName = list.text(p, cropcol::Name);
    page.cropNameBox->setText(displayName(page.shownName));
    page.cropSourceBox->setText(displayName(page.shownPath));
    // Read and decoded off the GUI thread; the working set is trimmed once the picture is whole.
    page.stage->showItem(page.shownPath);
}
