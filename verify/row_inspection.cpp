#include "verify/row_inspection.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

#include "base/canvas.h"
#include "base/files.h"
#include "app/main_window.h"
#include "verify/check/picture_check.h"
#include "verify/verification_grid.h"

namespace {
constexpr int canvasWidth = 183;
constexpr int canvasHeight = 208;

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
    return dir + QStringLiteral("/tmp.jpg");
}

void onGridCurrentCellChanged(MainWindow& window)
{
    VerificationGrid* grid = window.grid();
    const int r = grid->currentRow();
    if (r < 1)
        return;
    const QString path = grid->cellText(r, 1);
    window.control<QLineEdit>(QStringLiteral("编辑框_序号"))->setText(grid->cellText(r, 0));
    const QString name = grid->cellText(r, 2);
    showRowPicture(window, path, name);
}

void showRowPicture(MainWindow& window, const QString& path, const QString& name)
{
    const QImage picture = decodePictureForDisplay(path);
    const QSize measured = probePictureFile(path);
    const QString resolution = QString::number(measured.width()) + QLatin1Char('*') + QString::number(measured.height());
    auto* canvas = window.control<Canvas>(QStringLiteral("画板1"));
    auto* caption = window.control<QLabel>(QStringLiteral("标签_标识"));
    auto* size = window.control<QLabel>(QStringLiteral("标签_分辨率"));

    if (!picture.isNull()) {
        setCaption(caption, QStringLiteral("[ ") + name + QStringLiteral(" ]显示正常"), QColor(0, 128, 0));
        size->setText(resolution);
        canvas->drawPicture(picture, 0, 0, canvasWidth, canvasHeight);
        return;
    }
    // The placeholder also goes to tmp.jpg beside the program; it is drawn from memory, so
    // an unwritable folder never leaves the previous row's picture on the canvas.
    const QByteArray placeholder = placeholderBytes();
    files::writeWhole(scratchFilePath(), placeholder);
    canvas->drawPicture(QImage::fromData(placeholder), 0, 0, canvasWidth, canvasHeight);
    setCaption(caption, QStringLiteral("[ ") + name + QStringLiteral(" ]非图片文件"), QColor(255, 0, 0));
    size->setText(resolution);
}
