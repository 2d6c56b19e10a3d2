#include "crop/stage_handlers.h"

#include <QLineEdit>
#include <QToolButton>

#include "app/globals.h"
#include "base/text_bytes.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "pool/system_tools.h"

namespace {

// The file name of a path: what follows its last "/".
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void describeShown(CropPage& page, const QString& path, const QString& name)
{
    page.shownPath = path;
    page.shownName = name;
    page.cropNameBox->setText(displayName(name));
    page.cropSourceBox->setText(displayName(path));
}

} // namespace

void bindStageHandlers(CropPage& page)
{
    Stage* stage = page.stage;
    QObject::connect(page.zoomInButton, &QToolButton::clicked, &page, [stage] { stage->zoomIn(); });
    QObject::connect(page.zoomOutButton, &QToolButton::clicked, &page, [stage] { stage->zoomOut(); });
    QObject::connect(page.rotateButton, &QToolButton::clicked, &page, [stage] { stage->rotate(); });
    QObject::connect(stage, &Stage::refused, &page, [&page](const QString& message) { page.showMessage(message); });
    QObject::connect(stage, &Stage::filesDropped, &page, [&page](const QString& text) { onFilesDropped(page, text); });
    // The old picture's memory goes back to the system once the new one is whole.
    QObject::connect(stage, &Stage::pictureArrived, &page, [](bool whole) {
        if (whole && gTools)
            gTools->trimWorkingSet();
    });
}

void onFilesDropped(CropPage& page, const QString& text)
{
    if (text.endsWith(QStringLiteral("\r\n"))) {
        describeShown(page, {}, {});
        page.stage->clearPicture();
        return;
    }
    describeShown(page, text, fileNameOf(text));
    page.stage->showFile(text);
}
