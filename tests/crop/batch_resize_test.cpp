// "修改分辨率" on the real window: items added with "单个处理" or "选择图片路径", the output
// files read back byte by byte, the log, the marks, and the window's title.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "base/gui_call.h"
#include "base/task_parcel.h"
#include "crop/batch_resize.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "picture/decode_budget.h"
#include "pool/worker_pool.h"
#include "verify/verification_grid.h"
#include "verify/verification_run.h"
#include "colour_fixtures.h"
#include "picture_fixtures.h"
#include "window_fixture.h"

namespace {
const QString success = QStringLiteral("修改成功");
const QString failure = QStringLiteral("修改失败");
const QString inProgress = QStringLiteral("正在执行");
const QString allPosted = QStringLiteral(" 执行分辨率修改完成");
const QString finished = QStringLiteral(" 任务已完成");
const QString idleTitle = QStringLiteral("批量图片验证");

// Coloured quadrants over gradients: a stretch that keeps the aspect ratio, turns the rows
// upside down or swaps red and blue does not come out alike.
QImage quadrants(int width, int height, int seed)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int shade = (x * 160) / width + (y * 60) / height;
            const bool left = x < width / 2;
            const bool top = y < height / 3;
            const int r = left ? 220 - shade / 2 : shade;
            const int g = top ? 40 + seed * 20 : 200 - shade / 3;
            const int b = left == top ? 30 : 90 + shade / 2;
            image.setPixel(x, y, qRgb(r, g, b));
        }
    return image;
}

quint32 le(const QByteArray& b, int at, int size)
{
    quint32 v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | uchar(b[at + i]);
    return v;
}

// The picture in a 24-bit BMP file image, every header field and padding byte checked;
// null when the bytes are not such an image.
QImage readBmp24(const QByteArray& b)
{
    if (b.size() < 54) {
        ADD_FAILURE() << "only " << b.size() << " bytes";
        return {};
    }
    const qint32 width = qint32(le(b, 18, 4));
    const qint32 height = qint32(le(b, 22, 4));
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le(b, 2, 4), quint32(b.size()));
    EXPECT_EQ(le(b, 6, 4), 0u);
    EXPECT_EQ(le(b, 10, 4), 54u);
    EXPECT_EQ(le(b, 14, 4), 40u);
    EXPECT_EQ(le(b, 26, 2), 1u);
    EXPECT_EQ(le(b, 28, 2), 24u);
    EXPECT_EQ(le(b, 30, 4), 0u);
    const qint64 stride = (qint64(width) * 3 + 3) / 4 * 4;
    if (width <= 0 || height <= 0 || b.size() != 54 + stride * height) {
        ADD_FAILURE() << width << " x " << height << " in " << b.size() << " bytes";
        return {};
    }
    QImage image(width, height, QImage::Format_RGB32);
    int paddingFaults = 0;
    for (int y = 0; y < height; ++y) {
        const uchar* row = reinterpret_cast<const uchar*>(b.constData()) + 54 + (height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
        for (qint64 p = qint64(width) * 3; p < stride; ++p)
            paddingFaults += row[p] != 0;
    }
    EXPECT_EQ(paddingFaults, 0);
    return image;
}

// The largest difference of one channel between the two pictures; -1 when their sizes differ.
int largestDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

QImage stretched(const QImage& source, int width, int height)
{
    return source.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_RGB32);
}
} // namespace

class BatchResizeTest : public WindowFixture {
protected:
    QTemporaryDir src;
    QTemporaryDir out;
    // Parcels of tasks that an earlier case's closed window dropped from the queue stay open.
    const int parcelsBefore = parcel::openCount();

    CropPage& page() { return *window->cropPage(); }
    QListWidget* logList() { return control<QListWidget>("列表框_日志"); }
    QLineEdit* box(const char* name) { return window->control<QLineEdit>(QString::fromUtf8(name)); }
    void click(const char* name) { window->control<QPushButton>(QString::fromUtf8(name))->click(); }

    QString srcPath(const QString& name) const { return src.path() + QLatin1Char('/') + name; }
    QString outPath(const QString& name) const { return out.path() + QLatin1Char('/') + name + QStringLiteral(".jpg"); }

    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = srcPath(name);
        EXPECT_TRUE(files::writeWhole(path, bytes)) << name.toStdString();
        return path;
    }
    // "单个处理" on the file.
    void addSingle(const QString& path)
    {
        script->files.push_back(path);
        click("按钮_单文件选择");
    }
    void addPicture(const QString& name, const QImage& image) { addSingle(write(name, pngWithQt(image))); }
    // The whole source folder through "选择图片路径".
    void loadSourceFolder()
    {
        script->folders.push_back(src.path());
        click("按钮_选择图片路径");
    }
    void resize()
    {
        box("编辑框_修改存储路径")->setText(out.path());
        click("按钮_批量修改分辨率");
    }

    QString mark(int position) { return page().list().text(position, cropcol::Mark); }
    // "验证图片", "清除验证", "修改分辨率", "清除标识": can each be pressed?
    QList<bool> startButtonsEnabled()
    {
        QList<bool> enabled;
        for (const char* name : {"按钮_验证图片", "按钮_清除验证", "按钮_批量修改分辨率", "按钮_清除标识"})
            enabled << window->findChild<QAbstractButton*>(QString::fromUtf8(name))->isEnabled();
        return enabled;
    }
    QStringList marks()
    {
        QStringList all;
        for (int p = 0; p < page().list().count(); ++p)
            all << mark(p);
        return all;
    }
    // The log without its time stamps; a line without a well-formed stamp shows whole,
    // behind "?", so that it cannot match an expected suffix.
    QStringList log()
    {
        static const QRegularExpression stamped(QStringLiteral("^\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d( .*)$"));
        QStringList lines;
        for (int i = 0; i < logList()->count(); ++i) {
            const QString line = logList()->item(i)->text();
            const QRegularExpressionMatch m = stamped.match(line);
            lines << (m.hasMatch() ? m.captured(1) : QStringLiteral("?") + line);
        }
        return lines;
    }
    // The output of that item name read back; null when there is none.
    QImage output(const QString& name)
    {
        QByteArray bytes;
        if (!files::readWhole(outPath(name), bytes, 64 << 20))
            return {};
        return readBmp24(bytes);
    }
    // Calls `fn` with the position and the new mark each time an item's mark changes.
    void onMark(std::function<void(int, const QString&)> fn)
    {
        QObject::connect(&page().listModel(), &QAbstractItemModel::dataChanged, window.get(),
                         [this, fn](const QModelIndex& from, const QModelIndex&) {
                             if (from.column() == cropcol::Mark)
                                 fn(from.row(), mark(from.row()));
                         });
    }
};

TEST_F(BatchResizeTest, AnItemBecomesAStretchedBmpNamedAfterItsWholeName)
{
    const QImage source = quadrants(160, 90, 1);
    addPicture(QStringLiteral("a.png"), source);
    const QByteArray sourceBytes = pngWithQt(source);
    // "▲" fills the folder box; a cancelled choice leaves it as it was.
    script->folders = {out.path(), QString()};
    click("按钮_选择分辨率修改路径");
    click("按钮_选择分辨率修改路径");
    EXPECT_EQ(script->log.folderTitles, (QStringList{QStringLiteral("选择目标目录"), QStringLiteral("选择目标目录")}));
    ASSERT_EQ(box("编辑框_修改存储路径")->text(), out.path());

    click("按钮_批量修改分辨率");

    EXPECT_EQ(marks(), QStringList{success});
    QStringList lines = log();
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    // Where "all posted" falls among the task's lines depends on timing; the rest keep order.
    const qsizetype posted = lines.indexOf(allPosted);
    ASSERT_GE(posted, 1);
    EXPECT_LE(posted, 3);
    lines.removeAt(posted);
    EXPECT_EQ(lines, (QStringList{QStringLiteral(" 正在执行：a.png"), QStringLiteral(" 裁剪：a"),
                                  QStringLiteral(" 保存图片：") + outPath(QStringLiteral("a.png")), finished}));

    const QImage written = output(QStringLiteral("a.png"));
    ASSERT_EQ(written.size(), QSize(304, 365));
    EXPECT_LE(largestDifference(written, stretched(source, 304, 365)), 3);
    EXPECT_FALSE(files::pathExists(out.path() + QStringLiteral("/a.jpg")));
    QByteArray after;
    ASSERT_TRUE(files::readWhole(srcPath(QStringLiteral("a.png")), after, 1 << 20));
    EXPECT_EQ(after, sourceBytes);

    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    EXPECT_EQ(gPool->getMaxThreadCount(), 20);
    EXPECT_EQ(parcel::openCount(), parcelsBefore);
}

TEST_F(BatchResizeTest, NothingPendingLogsOnlyTheClosingLines)
{
    const QStringList closingOnly{allPosted, finished};
    resize(); // an empty list
    EXPECT_EQ(log(), closingOnly);

    addPicture(QStringLiteral("a.png"), quadrants(40, 30, 1));
    write(QStringLiteral("notes.png"), "not a picture\n");
    addSingle(srcPath(QStringLiteral("notes.png")));
    resize();
    ASSERT_EQ(marks(), (QStringList{success, failure}));

    // Marked items, failed ones too, are passed over: nothing is written again.
    ASSERT_TRUE(files::removeFile(outPath(QStringLiteral("a.png"))));
    resize();
    EXPECT_EQ(log(), closingOnly);
    EXPECT_FALSE(files::pathExists(outPath(QStringLiteral("a.png"))));

    // "清除标识" makes them pending again.
    click("按钮_清除标识");
    resize();
    EXPECT_EQ(marks(), (QStringList{success, failure}));
    EXPECT_EQ(output(QStringLiteral("a.png")).size(), QSize(304, 365));
}

TEST_F(BatchResizeTest, WithoutAFolderNothingRunsButTheLogIsCleared)
{
    addPicture(QStringLiteral("a.png"), quadrants(40, 30, 1));
    page().appendLog(QStringLiteral("earlier line"));
    click("按钮_批量修改分辨率");
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("请选择需要保存的路径")});
    EXPECT_EQ(logList()->count(), 0);
    EXPECT_EQ(marks(), QStringList{QString()});
    EXPECT_EQ(window->windowTitle(), idleTitle);
}

TEST_F(BatchResizeTest, ItemsOfOneNameEachGetTheirOwnMarkAndTheFirstOutputStays)
{
    const QImage a = quadrants(120, 80, 1);
    const QString path = write(QStringLiteral("a.png"), pngWithQt(a));
    addSingle(path);
    addSingle(path);
    addPicture(QStringLiteral("b.png"), quadrants(50, 60, 2));
    resize();

    // The second a.png would replace the first one's output: it fails instead, and no item
    // is left "正在执行".
    EXPECT_EQ(marks(), (QStringList{success, failure, success}));
    const QStringList lines = log();
    EXPECT_EQ(lines.filter(QStringLiteral(" 正在执行：")),
              (QStringList{QStringLiteral(" 正在执行：a.png"), QStringLiteral(" 正在执行：a.png"), QStringLiteral(" 正在执行：b.png")}));
    EXPECT_EQ(lines.count(QStringLiteral(" 保存图片：") + outPath(QStringLiteral("a.png"))), 1);
    EXPECT_EQ(lines.count(QStringLiteral(" 修改失败：a.png 不能覆盖同名图片")), 1);
    EXPECT_EQ(lines.last(), finished);
    EXPECT_LE(largestDifference(output(QStringLiteral("a.png")), stretched(a, 304, 365)), 3);
}

TEST_F(BatchResizeTest, AWidthTypedDuringARunSizesTheItemsHandledAfterwards)
{
    for (int i = 0; i < 10; ++i)
        write(QStringLiteral("p%1.png").arg(i), pngWithQt(quadrants(40, 30, i)));
    loadSourceFolder();
    ASSERT_EQ(page().list().count(), 10);

    // When the first item is done, 301 is typed: 301 × 3 bytes leave one byte of padding.
    QString firstDone;
    QStringList postedAfter;
    onMark([&](int position, const QString& m) {
        const QString name = page().list().text(position, cropcol::Name);
        if (m == success && firstDone.isEmpty()) {
            firstDone = name;
            box("编辑框3")->setText(QStringLiteral("301"));
        } else if (m == inProgress && !firstDone.isEmpty()) {
            postedAfter << name;
        }
    });
    resize();

    ASSERT_EQ(marks(), QStringList(10, success));
    EXPECT_EQ(output(firstDone).size(), QSize(304, 365)) << firstDone.toStdString();
    ASSERT_FALSE(postedAfter.isEmpty());
    for (const QString& name : postedAfter)
        EXPECT_EQ(output(name).size(), QSize(301, 365)) << name.toStdString();
}

TEST_F(BatchResizeTest, FailedItemsAreMarkedLoggedWithWhyAndLeaveNoOutput)
{
    struct Case {
        const char* name;
        bool picture;
        // Run once the item is listed: spoils the item's file or its output.
        std::function<void(const QString& source, const QString& output)> spoil;
        const char* reason; // why the log says it failed; none when it succeeds
    };
    const auto none = [](const QString&, const QString&) {};
    const char* const succeeds = nullptr;
    const char* const unreadable = "图片无法读取";
    const char* const replaces = "不能覆盖原图片";
    const std::vector<Case> cases = {
        {"first.png", true, none, succeeds},
        {"notes.png", false, none, unreadable},
        {"gone.png", true, [](const QString& s, const QString&) { files::removeFile(s); }, unreadable},
        {"pipe.png", true,
         [](const QString& s, const QString&) {
             const QByteArray bytes = files::nameToBytes(s);
             ::unlink(bytes.constData());
             ASSERT_EQ(::mkfifo(bytes.constData(), 0644), 0);
         },
         unreadable},
        {"denied.png", true, [](const QString&, const QString& o) { files::faults::deny(o); }, "文件写入失败"},
        // The output would be the item's own file, reached through a link in the folder.
        {"symlinked.png", true,
         [](const QString& s, const QString& o) {
             ASSERT_EQ(::symlink(files::nameToBytes(s).constData(), files::nameToBytes(o).constData()), 0);
         },
         replaces},
        {"hardlinked.png", true,
         [](const QString& s, const QString& o) {
             ASSERT_EQ(::link(files::nameToBytes(s).constData(), files::nameToBytes(o).constData()), 0);
         },
         replaces},
        // Needs more than the whole (small) decode budget of this run.
        {"huge.png", true,
         [](const QString& s, const QString&) {
             QImage huge(3000, 3000, QImage::Format_RGB32);
             huge.fill(Qt::darkGreen);
             ASSERT_TRUE(files::writeWhole(s, pngWithQt(huge)));
         },
         "图片过大"},
        {"last.png", true, none, succeeds},
    };
    std::map<QString, QByteArray> sourceBytes;
    for (size_t i = 0; i < cases.size(); ++i) {
        const QString name = QString::fromUtf8(cases[i].name);
        sourceBytes[name] = cases[i].picture ? pngWithQt(quadrants(60, 40, int(i))) : QByteArray("not a picture\n");
        addSingle(write(name, sourceBytes[name]));
    }
    for (const Case& c : cases)
        c.spoil(srcPath(QString::fromUtf8(c.name)), outPath(QString::fromUtf8(c.name)));

    decodeBudget::setTotal(qint64(8) << 20);
    resize();
    decodeBudget::setTotal(decodeBudget::defaultTotal);
    files::faults::clear();

    const QStringList lines = log();
    EXPECT_EQ(lines.last(), finished);
    QStringList postedFromTheTop;
    for (const Case& c : cases)
        postedFromTheTop << QStringLiteral(" 正在执行：") + QString::fromUtf8(c.name);
    EXPECT_EQ(lines.filter(QStringLiteral(" 正在执行：")), postedFromTheTop);
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const QString name = QString::fromUtf8(c.name);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(mark(int(i)), c.reason ? failure : success);
        EXPECT_EQ(lines.filter(QStringLiteral(" 修改失败：") + name),
                  c.reason ? QStringList{QStringLiteral(" 修改失败：") + name + QLatin1Char(' ') + QString::fromUtf8(c.reason)} : QStringList{});
        EXPECT_EQ(lines.count(QStringLiteral(" 保存图片：") + outPath(name)), c.reason ? 0 : 1);
        if (!c.reason) {
            EXPECT_EQ(output(name).size(), QSize(304, 365));
        } else if (files::sameFile(outPath(name), srcPath(name))) {
            QByteArray still;
            EXPECT_TRUE(files::readWhole(srcPath(name), still, 1 << 20));
            EXPECT_EQ(still, sourceBytes[name]); // the item's own file is untouched
        } else {
            // In particular, no file holding the previous item's picture.
            EXPECT_FALSE(files::pathExists(outPath(name)));
        }
    }
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    EXPECT_EQ(parcel::openCount(), parcelsBefore);
}

TEST_F(BatchResizeTest, ATransparentPictureShowsWhiteWhereItIsClear)
{
    QImage opaque(40, 30, QImage::Format_RGB32);
    opaque.fill(qRgb(200, 0, 0));
    addPicture(QStringLiteral("red.png"), opaque);
    resize();
    ASSERT_EQ(marks(), QStringList{success});

    // Left half clear, right half half-transparent blue; the work canvas still holds red.
    QImage clear(40, 30, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            clear.setPixel(x, y, qRgba(0, 0, 255, 128));
    addPicture(QStringLiteral("clear.png"), clear);
    resize();
    ASSERT_EQ(marks(), (QStringList{success, success}));
    const QImage written = output(QStringLiteral("clear.png"));
    ASSERT_EQ(written.size(), QSize(304, 365));
    const QRgb left = written.pixel(40, 180);
    const QRgb right = written.pixel(260, 180);
    EXPECT_EQ(left, qRgb(255, 255, 255)) << std::hex << left;
    EXPECT_NEAR(qRed(right), 127, 3);
    EXPECT_NEAR(qGreen(right), 127, 3);
    EXPECT_EQ(qBlue(right), 255);
}

TEST_F(BatchResizeTest, PicturesShrunkFromAnyStorageKeepTheirColours)
{
    const std::vector<ColourFixture> fixtures = colourFixtures();
    for (const ColourFixture& f : fixtures)
        addSingle(write(QString::fromUtf8(f.name), f.bytes));
    resize();
    for (const ColourFixture& f : fixtures) {
        SCOPED_TRACE(f.name);
        const QImage written = output(QString::fromUtf8(f.name));
        ASSERT_EQ(written.size(), QSize(304, 365));
        const QColor left = written.pixelColor(70, 180);
        const QColor right = written.pixelColor(230, 180);
        EXPECT_TRUE(colourNear(left, f.left)) << left.name().toStdString();
        EXPECT_TRUE(colourNear(right, f.right)) << right.name().toStdString();
    }
}

TEST_F(BatchResizeTest, SizesThatAreNotAcceptedAreRefusedOnceAndNothingRuns)
{
    struct Case {
        const char* width;
        const char* height;
    };
    // Whole numbers from 1 to 20000, at most 256 megapixels (16384 × 16384) in all.
    const Case cases[] = {{"0", "365"},     {"-5", "365"},      {"", "365"},         {"304", "0"},
                          {"304", "-1"},    {"20001", "10"},    {"10", "20001"},     {"100000", "100000"},
                          {"16385", "16384"}};
    addPicture(QStringLiteral("a.png"), quadrants(40, 30, 1));
    box("编辑框_修改存储路径")->setText(out.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        script->log.messages.clear();
        box("编辑框3")->setText(QString::fromUtf8(c.width));
        box("编辑框4")->setText(QString::fromUtf8(c.height));
        click("按钮_批量修改分辨率");
        EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("请输入正确的宽度和高度")});
        EXPECT_EQ(marks(), QStringList{QString()});
        EXPECT_TRUE(log().isEmpty());
        EXPECT_FALSE(files::pathExists(outPath(QStringLiteral("a.png"))));
        EXPECT_EQ(window->windowTitle(), idleTitle);
    }
    box("编辑框3")->setText(QStringLiteral("20000"));
    box("编辑框4")->setText(QStringLiteral("1"));
    resize();
    EXPECT_EQ(marks(), QStringList{success});
    EXPECT_EQ(output(QStringLiteral("a.png")).size(), QSize(20000, 1));
}

// A run started while the other (or the same) run is under way is refused at once.
enum class Job { Batch, Verification };
struct Overlap {
    Job outer;
    Job inner;
};

class OverlappingRunsTest : public BatchResizeTest, public ::testing::WithParamInterface<Overlap> {
protected:
    QTemporaryDir gridFolder;

    void start(Job run)
    {
        if (run == Job::Batch)
            resize();
        else
            click("按钮_验证图片");
    }
    // Calls `fn` once, when the run hands its first item or row over.
    void onFirstHandOver(Job run, std::function<void()> fn)
    {
        auto done = std::make_shared<bool>(false);
        auto once = [done, fn] {
            if (!*done) {
                *done = true;
                fn();
            }
        };
        if (run == Job::Batch) {
            onMark([once](int, const QString& m) {
                if (m == inProgress)
                    once();
            });
        } else {
            VerificationGrid* grid = window->grid();
            QObject::connect(grid->model(), &QAbstractItemModel::dataChanged, window.get(),
                             [grid, once](const QModelIndex& from, const QModelIndex&) {
                                 if (from.column() == 3 && grid->cellText(from.row() + 1, 3) == inProgress)
                                     once();
                             });
        }
    }
    int pendingGridRows() { return countPendingRows(*window->grid()); }
    QString summary() { return window->control<QLabel>(QStringLiteral("标签_验证结果"))->text(); }
};

TEST_P(OverlappingRunsTest, TheSecondStartIsRefusedWithoutAHang)
{
    const Overlap o = GetParam();
    for (int i = 0; i < 4; ++i) {
        const QByteArray picture = pngWithQt(quadrants(40, 30, i));
        addPicture(QStringLiteral("p%1.png").arg(i), quadrants(40, 30, i));
        ASSERT_TRUE(files::writeWhole(gridFolder.path() + QStringLiteral("/g%1.png").arg(i), picture));
    }
    script->folders.push_back(gridFolder.path());
    click("按钮_选择");
    ASSERT_EQ(pendingGridRows(), 4);
    box("编辑框_修改存储路径")->setText(out.path());
    page().appendLog(QStringLiteral("earlier line"));

    bool innerReturned = false;
    int innerPending = -1;
    QList<bool> enabledDuringTheRun;
    onFirstHandOver(o.outer, [&] {
        enabledDuringTheRun = startButtonsEnabled();
        innerPending = o.inner == Job::Batch ? countPendingItems(page()) : pendingGridRows();
        start(o.inner);
        innerReturned = true;
    });
    // A run that never ends is wound down by closing the window, and the checks below fail.
    QTimer::singleShot(20000, window.get(), [this] { window->close(); });
    start(o.outer);

    EXPECT_TRUE(innerReturned);
    // While either run lasts, neither can be started or reset from the window.
    EXPECT_EQ(enabledDuringTheRun, QList<bool>(4, false));
    EXPECT_EQ(startButtonsEnabled(), QList<bool>(4, true));
    EXPECT_FALSE(windowClosing());
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    // The refused start touched nothing of its own: its items stay as they were, a refused
    // batch leaves the log alone.
    if (o.inner == Job::Batch && o.outer == Job::Verification) {
        EXPECT_EQ(countPendingItems(page()), innerPending);
        EXPECT_EQ(log(), QStringList{QStringLiteral("?earlier line")});
    }
    if (o.inner == Job::Verification)
        EXPECT_EQ(pendingGridRows(), innerPending);
    // The outer run went through to its end.
    if (o.outer == Job::Batch) {
        EXPECT_EQ(marks(), QStringList(4, success));
        EXPECT_EQ(log().filter(QStringLiteral(" 正在执行：")).size(), 4);
        EXPECT_EQ(log().last(), finished);
    } else {
        EXPECT_EQ(summary(), QStringLiteral("验证结果：成功：4 失败：0"));
    }
    // Once the outer run has ended, the other starts normally.
    start(o.inner);
    if (o.inner == Job::Batch)
        EXPECT_EQ(log().last(), finished);
    else
        EXPECT_EQ(summary(), QStringLiteral("验证结果：成功：4 失败：0"));
}

INSTANTIATE_TEST_SUITE_P(Runs, OverlappingRunsTest,
                         ::testing::Values(Overlap{Job::Batch, Job::Verification}, Overlap{Job::Verification, Job::Batch},
                                           Overlap{Job::Batch, Job::Batch}),
                         [](const ::testing::TestParamInfo<Overlap>& info) {
                             auto name = [](Job j) { return j == Job::Batch ? std::string("Batch") : std::string("Verification"); };
                             return name(info.param.inner) + "During" + name(info.param.outer);
                         });

class ClosingDuringABatchTest : public BatchResizeTest {
protected:
    // Thirty items in the shown window, which the user closes once the first is handed over:
    // the close arrives with the driver's next message pass, as a click on the frame would.
    void closeOnFirstHandOver()
    {
        for (int i = 0; i < 30; ++i)
            write(QStringLiteral("p%1.png").arg(i), pngWithQt(quadrants(400, 300, i)));
        loadSourceFolder();
        box("编辑框_修改存储路径")->setText(out.path());
        box("编辑框_裁剪图片存放路径")->setText(out.path());
        window->show();
        auto asked = std::make_shared<bool>(false);
        onMark([this, asked](int, const QString& m) {
            if (m != inProgress || *asked)
                return;
            *asked = true;
            QMetaObject::invokeMethod(window.get(), [this] { window->close(); }, Qt::QueuedConnection);
        });
    }
};

// Either run on the pool over the crop list, the batch and the face crop, winds down when the
// window closes under it.
class ClosingDuringARunTest : public ClosingDuringABatchTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ClosingDuringARunTest, TheHandlerReturnsAndThePoolStops)
{
    closeOnFirstHandOver();
    click(GetParam()); // returns: the run wound down
    EXPECT_TRUE(windowClosing());
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    EXPECT_EQ(window->windowTitle(), idleTitle);
    EXPECT_GT(countPendingItems(page()), 0);
    EXPECT_EQ(parcel::openCount(), 0) << "the dropped tasks' parcels were released";
    EXPECT_EQ(startButtonsEnabled(), QList<bool>(4, true));
    // Nothing reaches the list once the window is closing.
    int writes = 0;
    QObject::connect(&page().listModel(), &QAbstractItemModel::dataChanged, [&writes] { ++writes; });
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0);
}

INSTANTIATE_TEST_SUITE_P(Runs, ClosingDuringARunTest, ::testing::Values("按钮_批量修改分辨率", "按钮_人脸裁剪"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "Batch" : "FaceCrop");
                         });

TEST_F(ClosingDuringABatchTest, TheMessageLoopEnds)
{
    closeOnFirstHandOver();
    QTimer::singleShot(0, window.get(), [this] { click("按钮_批量修改分辨率"); });
    EXPECT_EQ(QApplication::exec(), 0); // returns once the run has wound down and the window is gone
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
}

// While a run lasts the title counts its items done; afterwards it is the plain title again.
TEST_F(BatchResizeTest, TheTitleCountsEitherRun)
{
    QStringList titles;
    QObject::connect(window.get(), &QWidget::windowTitleChanged, [&titles](const QString& t) { titles << t; });
    auto expectCounted = [&titles](int total) {
        ASSERT_GE(titles.size(), 3) << titles.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(titles.first(), idleTitle + QStringLiteral(" — 0/%1").arg(total));
        EXPECT_EQ(titles[titles.size() - 2], idleTitle + QStringLiteral(" — %1/%1").arg(total));
        EXPECT_EQ(titles.last(), idleTitle);
        const QRegularExpression counted(QStringLiteral("^批量图片验证 — (\\d+)/%1$").arg(total));
        int done = 0;
        for (qsizetype i = 0; i + 1 < titles.size(); ++i) {
            const QRegularExpressionMatch m = counted.match(titles[i]);
            ASSERT_TRUE(m.hasMatch()) << titles[i].toStdString();
            EXPECT_GE(m.captured(1).toInt(), done);
            done = m.captured(1).toInt();
        }
    };
    ASSERT_EQ(window->windowTitle(), idleTitle);

    for (int i = 0; i < 3; ++i)
        addPicture(QStringLiteral("p%1.png").arg(i), quadrants(40, 30, i));
    // Seen from the log while the batch is under way.
    QStringList seenDuring;
    QObject::connect(logList()->model(), &QAbstractItemModel::rowsInserted, window.get(),
                     [this, &seenDuring] { seenDuring << window->windowTitle(); });
    resize();
    ASSERT_FALSE(seenDuring.isEmpty());
    for (const QString& t : seenDuring)
        EXPECT_TRUE(t.startsWith(idleTitle + QStringLiteral(" — ")) && t.endsWith(QStringLiteral("/3"))) << t.toStdString();
    expectCounted(3);

    titles.clear();
    QTemporaryDir gridFolder;
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(files::writeWhole(gridFolder.path() + QStringLiteral("/g%1.png").arg(i), pngWithQt(quadrants(40, 30, i))));
    script->folders.push_back(gridFolder.path());
    click("按钮_选择");
    click("按钮_验证图片");
    expectCounted(2);
}
