#include "verify/row_inspection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>

#include "base/program_folder.h"
#include "base/canvas.h"
#include "files/files.h"
#include "files/leftover_temporaries.h"
#include "base/resolution_text.h"
#include "files/text_bytes.h"
#include "verify/row_picture_loader.h"
#include "verify/verification_grid.h"
#include "verify/verification_page.h"
#include "verify/verification_texts.h"

namespace {
void setCaption(QLabel* label, const QString& text, const QColor& colour)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}
} // namespace

QByteArray placeholderBytes()
{
    QFile resource(QStringLiteral(":/assets/placeholder.png"));
    if (!resource.open(QIODevice::ReadOnly))
        return {};
    return resource.readAll();
}

QString scratchFilePath()
{
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    // Installed among the system's programs, the scratch file goes to the user's cache
    // instead: never into /usr/bin.
    if (!programFolderIsUsers(dir)) {
        dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QDir().mkpath(dir);
    }
    return dir + QStringLiteral("/tmp.jpg");
}

void inspectCurrentRow(VerificationPage& page)
{
    VerificationGrid* grid = page.grid;
    const int r = grid->currentRow();
    if (r < 1)
        return;
    page.rowNumberBox->setText(grid->cellText(r, col::Number));
    // Only what the box shows is decoded, off the GUI thread: a 24-megapixel photo or a forged
    // header never holds the window up. A row clicked before this one is ready drops it.
    page.rowPictures->load(grid->cellText(r, col::Path), grid->cellText(r, col::Name));
}

void showRowPicture(VerificationPage& page, const RowPicture& shown)
{
    const int width = rowPictureSize.width();
    const int height = rowPictureSize.height();
    const QString resolution = resolutionText(shown.measured.width(), shown.measured.height());

    // The caption names the file as the grid shows it: a GBK name decoded, not its bytes.
    const QString shownName = displayName(shown.name);
    // A picture with transparent parts is drawn on a clean box, never over the last one.
    page.canvas->clear();
    if (!shown.picture.isNull()) {
        setCaption(page.captionLabel, QStringLiteral("[ ") + shownName + QStringLiteral(" ]显示正常"), QColor(0, 128, 0));
        page.resolutionLabel->setText(resolution);
        page.canvas->drawPicture(shown.picture, 0, 0, width, height);
        return;
    }
    // The placeholder also goes to tmp.jpg beside the program; it is drawn from memory, so
    // an unwritable folder never leaves the previous row's picture on the canvas.
    const QByteArray placeholder = placeholderBytes();
    const QString scratch = scratchFilePath();
    files::removeLeftoverTemporaries(scratch.left(scratch.lastIndexOf(QLatin1Char('/'))));
    files::writeWhole(scratch, placeholder);
    page.canvas->drawPicture(QImage::fromData(placeholder), 0, 0, width, height);
    setCaption(page.captionLabel, QStringLiteral("[ ") + shownName + QStringLiteral(" ]非图片文件"), QColor(255, 0, 0));
    page.resolutionLabel->setText(resolution);
}
