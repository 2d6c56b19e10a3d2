// "人脸裁剪" on the real window and `batchpic crop` over the same folder of photos: the marks,
// the log, the lines and exit statuses, and each output's face found again where an ID photo
// has it; the command line's files are byte for byte the window's.
#include <QAbstractButton>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

#include "command_line_run.h"
#include "files/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/face_placement.h"
#include "crop/stage.h"
#include "crop/stage_geometry.h"
#include "picture/face_finder.h"
#include "pool/worker_pool.h"
#include "face_photos.h"
#include "picture_fixtures.h"
#include "window_fixture.h"

namespace {

// Where facePlacement puts a face's centre in the frame, from the rule itself.
double targetCentreY()
{
    // A 200 × 200 face centred in a 1000 × 1000 picture, so the placement rule alone decides where
    // that centre lands.
    const QSize picture(1000, 1000);
    const QRectF face(400, 400, 200, 200);
    const std::optional<FacePlacement> p = facePlacement(face, picture);
    // The frame-space y of the face centre is the placement's top corner plus the picture-space
    // centre y (500 here) scaled by rendered height over picture height; if the render came out
    // 2000 tall, the centre would sit 1000 below the corner.
    const QSize rendered = stage_geometry::renderedSize(picture, 0, true, p->zoom, p->zoom);
    return p->corner.y() + face.center().y() * rendered.height() / picture.height();
}

// One expected outcome per source file; the tests read `rows` by index against the list's rows, so
// the array must keep the list's order.
struct Row {
    const char* name;
    const char* mark;    // after "人脸裁剪"
    const char* result;  // on `batchpic crop`'s line
    // This is also why the test stops checking a row early when `output` is empty and only asserts
    // that nothing was written.
    const char* output;  // the output's file name; "" when nothing is written
};

// In the list's order (by name).
const Row rows[] = {
    {"a.photo.jpg", "裁剪成功", "已裁剪", "a.jpg"},      // a camera photo, face off centre
    {"b.jpg", "裁剪成功", "已裁剪", "b.jpg"},            // stored on its side, orientation 6
    {"c.png", "裁剪成功", "已裁剪", "c.jpg"},            // the face at the picture's edge
    {"d.png", "未找到人脸", "未找到人脸", ""},           // a cat
    {"e.jpg", "裁剪失败", "图片无法读取", ""},           // no picture
};

// Each test gets fresh temporary folders for the sources, the window's output and the command
// line's output, so both runs write to separate folders that start empty.
class FaceCropRunTest : public WindowFixture {
protected:
    QTemporaryDir src;
    QTemporaryDir outWindow;
    QTemporaryDir outLine;
    // The exact bytes written for each source, kept so later checks can prove no source file
    // changed.
    std::map<QString, QByteArray> sources;

    void SetUp() override
    {
        WindowFixture::SetUp();
        const QImage portrait = samplePicture(QStringLiteral(SAMPLE_PICTURES), "astronaut.png");
        const QImage cat = samplePicture(QStringLiteral(SAMPLE_PICTURES), "chelsea.png");
        ASSERT_FALSE(portrait.isNull());
        ASSERT_FALSE(cat.isNull());
        // The portrait is pasted into the given rectangle of a generated background; here the face
        // is off centre in a landscape frame.
        const QImage camera = composedPhoto({3000, 2000}, sceneBackground({3000, 2000}, 1), portrait, {1000, 30, 1946, 1946});
        const QImage tall = composedPhoto({2000, 3000}, sceneBackground({2000, 3000}, 2), portrait, {100, 900, 1800, 1800});
        // A left edge of −250 pushes part of the portrait past the picture's left side, so the
        // crop has to handle a face at the border.
        const QImage edge = composedPhoto({1200, 900}, sceneBackground({1200, 900}, 5), portrait, {-250, 60, 840, 840});
        sources[QStringLiteral("a.photo.jpg")] = jpegStoredWithOrientation(camera, 1);
        sources[QStringLiteral("b.jpg")] = jpegStoredWithOrientation(tall, 6);
        sources[QStringLiteral("c.png")] = pngWithQt(edge);
        sources[QStringLiteral("d.png")] = pngWithQt(cat);
        // The data begins with a JPEG's opening bytes but cannot be decoded, which gives the "no
        // picture" result.
        sources[QStringLiteral("e.jpg")] = QByteArray("\xFF\xD8\xFF this is no picture", 21);
        for (const auto& [name, bytes] : sources)
            ASSERT_TRUE(files::writeWhole(srcPath(name), bytes));
    }

    QString srcPath(const QString& name) const { return src.path() + QLatin1Char('/') + name; }
    CropPage& page() { return *window->cropPage(); }
    void click(const char* name) { window->control<QPushButton>(QString::fromUtf8(name))->click(); }
    QStringList marks()
    {
        QStringList all;
        // Reads the Mark column of every list row, in the list's order, so index `p` lines up with
        // `rows[p]`.
        for (int p = 0; p < page().list().count(); ++p)
            all << page().list().text(p, cropcol::Mark);
        return all;
    }
    // The log without its time stamps.
    QStringList log()
    {
        // Strips a leading "date time" stamp and keeps the rest, which begins with a space; that
        // space is why the expected log lines elsewhere begin with one.
        static const QRegularExpression stamped(QStringLiteral("^\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d( .*)$"));
        auto* list = window->control<QListWidget>(QStringLiteral("列表框_日志"));
        QStringList lines;
        for (int i = 0; i < list->count(); ++i) {
            const QRegularExpressionMatch m = stamped.match(list->item(i)->text());
            // A line without a stamp keeps its text behind a "?", so it can never equal an
            // expected line and shows up in the failure output.
            lines << (m.hasMatch() ? m.captured(1) : QStringLiteral("?") + list->item(i)->text());
        }
        return lines;
    }
    // The 32-bit BMP of 316 × 372 in a written file, its header checked.
    static QImage frameIn(const QByteArray& bytes)
    {
        // A 54-byte header plus 4 bytes per pixel; at the stated 316 × 372 that is 54 + 470 208 =
        // 470 262 bytes, well under the 1 MiB read limit used below.
        EXPECT_EQ(bytes.size(), 54 + 4 * Stage::stageWidth * Stage::stageHeight);
        EXPECT_TRUE(bytes.startsWith("BM"));
        // Offset 28 of a BMP header holds the bit count per pixel.
        EXPECT_EQ(quint8(bytes[28]), 32); // bits per pixel
        return QImage::fromData(bytes, "BMP").convertToFormat(QImage::Format_RGB32);
    }
};

TEST_F(FaceCropRunTest, TheWindowAndTheCommandLineCropEachPhotoByItsFace)
{
    // The window: the folder listed, the crop's output folder typed, "人脸裁剪".
    script->folders.push_back(src.path());
    click("按钮_选择图片路径");
    ASSERT_EQ(page().list().count(), int(std::size(rows)));
    window->control<QLineEdit>(QStringLiteral("编辑框_裁剪图片存放路径"))->setText(outWindow.path());
    QList<bool> enabledDuringRun;
    // Each data change in the list model during the run records the enabled state of the three
    // buttons; the check below requires that at least one change was seen and that every recorded
    // state was disabled.
    QObject::connect(&page().listModel(), &QAbstractItemModel::dataChanged, window.get(), [&] {
        for (const char* name : {"按钮_人脸裁剪", "按钮_批量修改分辨率", "按钮_验证图片"})
            enabledDuringRun << window->findChild<QAbstractButton*>(QString::fromUtf8(name))->isEnabled();
    });
    click("按钮_人脸裁剪");

    EXPECT_FALSE(enabledDuringRun.isEmpty());
    EXPECT_FALSE(enabledDuringRun.contains(true));
    EXPECT_TRUE(window->control<QPushButton>(QStringLiteral("按钮_人脸裁剪"))->isEnabled());
    // The click only returns once the work is done, so by now the pool must have stopped and the
    // crop button must be enabled again.
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    const QStringList lines = log();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.back(), QStringLiteral(" 任务已完成"));
    // Two log lines per picture plus the closing line, 2 × 5 + 1 = 11 for the five rows.
    EXPECT_EQ(lines.size(), 2 * qsizetype(std::size(rows)) + 1) << lines.join(QLatin1Char('\n')).toStdString();

    // The command line over the same folder, in the folder's own order.
    const CommandLineRun line = runCommandLineWith({"crop", "--out", outLine.path().toUtf8(), src.path().toUtf8()});
    // Status 1 because two of the five pictures were not cropped; the second test shows 0 when
    // every picture is cropped and 2 for bad arguments.
    EXPECT_EQ(line.status, 1) << line.err.toStdString();
    std::map<QString, QStringList> printed;
    for (const QByteArray& l : line.out.split('\n')) {
        if (l.isEmpty())
            continue;
        const QStringList fields = QString::fromUtf8(l).split(QLatin1Char('\t'));
        ASSERT_EQ(fields.size(), 3) << l.toStdString();
        // Each line is path, result and output, separated by tabs; lines are keyed by path, so the
        // command line's own order does not matter here.
        printed[fields[0]] = fields;
    }
    EXPECT_EQ(printed.size(), std::size(rows));

    const double targetY = targetCentreY();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row& r = rows[i];
        const QString name = QString::fromUtf8(r.name);
        SCOPED_TRACE(r.name);
        EXPECT_EQ(marks().value(i), QString::fromUtf8(r.mark));
        const QString output = QString::fromUtf8(r.output);
        const QString windowOutput = outWindow.path() + QLatin1Char('/') + output;
        const QString lineOutput = outLine.path() + QLatin1Char('/') + output;
        const QStringList fields = printed[srcPath(name)];
        ASSERT_EQ(fields.size(), 3);
        EXPECT_EQ(fields[1], QString::fromUtf8(r.result));
        // A source is never touched.
        QByteArray after;
        ASSERT_TRUE(files::readWhole(srcPath(name), after, 64 << 20));
        EXPECT_EQ(after, sources[name]);
        if (output.isEmpty()) {
            // A file with no output is checked by the name up to its first dot plus ".jpg", the
            // same rule that turns "a.photo.jpg" into "a.jpg".
            QString piece = name.left(name.indexOf(QLatin1Char('.')));
            EXPECT_FALSE(files::pathExists(outWindow.path() + QLatin1Char('/') + piece + QStringLiteral(".jpg")));
            EXPECT_FALSE(files::pathExists(outLine.path() + QLatin1Char('/') + piece + QStringLiteral(".jpg")));
            // A missing face is logged with the name alone, while a failure also carries the same
            // result text the command line prints.
            const QString logged = QString::fromUtf8(r.mark) == QStringLiteral("未找到人脸")
                ? QStringLiteral(" 未找到人脸：") + name
                : QStringLiteral(" 裁剪失败：") + name + QLatin1Char(' ') + QString::fromUtf8(r.result);
            EXPECT_TRUE(lines.contains(logged)) << logged.toStdString();
            continue;
        }
        EXPECT_EQ(fields[2], lineOutput);
        EXPECT_TRUE(lines.contains(QStringLiteral(" 保存图片：") + windowOutput));
        QByteArray fromWindow, fromLine;
        ASSERT_TRUE(files::readWhole(windowOutput, fromWindow, 1 << 20));
        ASSERT_TRUE(files::readWhole(lineOutput, fromLine, 1 << 20));
        // The window and the command line must write byte-identical files for the same source.
        EXPECT_TRUE(fromWindow == fromLine);
        // The face found again in the frame: centred left to right, its centre where the rule
        // puts it.
        const QImage frame = frameIn(fromWindow);
        const std::vector<QRect> faces = findFaces(frame);
        ASSERT_EQ(faces.size(), 1u);
        const QRectF face(faces[0]);
        // The tolerance of 0.04 is a fraction of the frame size, about 13 pixels across at the
        // stated width.
        EXPECT_NEAR(face.center().x() / Stage::stageWidth, 0.5, 0.04);
        EXPECT_NEAR(face.center().y() / Stage::stageHeight, targetY / Stage::stageHeight, 0.04);
    }
}

TEST_F(FaceCropRunTest, TheCommandLineSaysWhetherEveryPictureWasCropped)
{
    const QByteArray out = outLine.path().toUtf8();
    const QByteArray a = srcPath(QStringLiteral("a.photo.jpg")).toUtf8();
    const QByteArray b = srcPath(QStringLiteral("b.jpg")).toUtf8();
    const QByteArray e = srcPath(QStringLiteral("e.jpg")).toUtf8();
    // Each case runs the command line alone and compares the exact status and the whole standard
    // output.
    const struct {
        const char* what;
        std::vector<QByteArray> args;
        int status;
        QByteArray lines;
    } cases[] = {
        {"every picture cropped, in the order named", {"crop", "--out", out, b, a}, 0,
         b + "\t已裁剪\t" + out + "/b.jpg\n" + a + "\t已裁剪\t" + out + "/a.jpg\n"},
        {"one no picture", {"crop", "--out", out, "--format", "csv", "--", e}, 1,
         "path,result,output\r\n\"" + e + "\",\"图片无法读取\",\"" + out + "/e.jpg\"\r\n"},
        {"two of one output name: the second is not written", {"crop", "--out", out, "--format", "json", e, e}, 1,
         "{\"path\": \"" + e + "\", \"result\": \"图片无法读取\", \"output\": \"" + out + "/e.jpg\"}\n"
         "{\"path\": \"" + e + "\", \"result\": \"不能覆盖同名图片\", \"output\": \"" + out + "/e.jpg\"}\n"},
        {"no output folder", {"crop", a}, 2, ""},
        {"an output folder that is a file", {"crop", "--out", a, b}, 2, ""},
        {"the output over the picture itself", {"crop", "--out", src.path().toUtf8(), b}, 1,
         b + "\t不能覆盖原图片\t" + b + "\n"},
    };
    for (const auto& c : cases) {
        const CommandLineRun o = runCommandLineWith(c.args);
        EXPECT_EQ(o.status, c.status) << c.what << o.err.toStdString();
        EXPECT_EQ(o.out, c.lines) << c.what;
    }
    QByteArray after;
    // Proves that the last case refused to write and left b unchanged.
    ASSERT_TRUE(files::readWhole(QString::fromUtf8(b), after, 64 << 20));
    EXPECT_EQ(after, sources[QStringLiteral("b.jpg")]);
}

} // namespace
