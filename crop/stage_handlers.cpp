// The crop stage's handlers on the crop page: they connect the stage to the page.
#include <QLineEdit>
#include <QToolButton>

#include "base/globals.h"
#include "files/text_bytes.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "pool/system_tools.h"

namespace {

// The file name of a path: what follows its last "/".
QString fileNameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void CropPage::describeShown(const QString& path, const QString& name)
{
    shownPath = path;
    shownName = name;
    cropNameBox->setText(displayName(name));
    cropSourceBox->setText(displayName(path));
}

void CropPage::bindStageHandlers()
{
    connect(zoomInButton, &QToolButton::clicked, stage, &Stage::zoomIn);
    connect(zoomOutButton, &QToolButton::clicked, stage, &Stage::zoomOut);
    connect(rotateButton, &QToolButton::clicked, stage, &Stage::rotate);
    connect(stage, &Stage::refused, this, &CropPage::showMessage);
    connect(stage, &Stage::filesDropped, this, &CropPage::dropFiles);
    // The old picture's memory goes back to the system once the new one is whole.
    connect(stage, &Stage::pictureArrived, this, [](bool whole) {
        if (whole && gTools)
            gTools->trimWorkingSet();
    });
}

void CropPage::dropFiles(const QString& text)
{
    if (text.endsWith(QStringLiteral("\r\n"))) {
        describeShown({}, {});
        stage->clearPicture();
        return;
    }
    describeShown(text, fileNameOf(text));
    stage->showFile(text);
    wantFace();
}
