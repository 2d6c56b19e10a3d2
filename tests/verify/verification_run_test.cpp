// "验证图片" and "清除验证" on the real window over temporary folders.
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QBuffer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include "files/files.h"
#include "base/gui_call.h"
#include "pool/worker_pool.h"
#include "base/task_parcel.h"
#include "base/waits.h"
#include "verify/verification_grid.h"
#include "verify/verification_run.h"
#include "window_fixture.h"

namespace {
const QString notAPicture = QStringLiteral("非图片文件，或者图片不存在");

QImage noisyImage(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb((x * 255) / width, (y * 255) / height, int(random.bounded(256))));
    return image;
}

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A PNG whose header claims 60000 × 60000 pixels.
QByteArray bombPng()
{
    QByteArray png = encoded(QImage(1, 1, QImage::Format_RGB32), "PNG");
    auto put32 = [&png](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put32(16, 60000);
    put32(20, 60000);
    return png;
}
} // namespace

class VerificationRunTest : public WindowFixture {
protected:
    QTemporaryDir dir;

    void write(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(files::writeWhole(dir.path() + QLatin1Char('/') + name, bytes)) << name.toStdString();
    }
    void picture(const QString& name, int width, int height, const char* format = "JPG")
    {
        write(name, encoded(noisyImage(width, height), format));
    }
    void choose()
    {
        script->folders.push_back(dir.path());
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    }
    void verify() { window->control<QPushButton>(QStringLiteral("按钮_验证图片"))->click(); }
    void clear() { window->control<QPushButton>(QStringLiteral("按钮_清除验证"))->click(); }
    VerificationGrid* grid() { return window->grid(); }
    QLineEdit* box(const char* name) { return window->control<QLineEdit>(QString::fromUtf8(name)); }
    QString label(const char* name) { return window->control<QLabel>(QString::fromUtf8(name))->text(); }
    int rowOf(const QString& name)
    {
        for (int r = 1; r < grid()->rowCount(); ++r)
            if (grid()->cellText(r, 2) == name)
                return r;
        return -1;
    }
    // Result and reason of the row listing `name`.
    std::pair<QString, QString> outcome(const QString& name)
    {
        const int r = rowOf(name);
        return {grid()->cellText(r, 5), grid()->cellText(r, 6)};
    }
    // A folder of `count` pictures in the shown window, which the user closes as soon as the
    // first row is handed over.
    void closeOnFirstHandOver(int count)
    {
        for (int i = 0; i < count; ++i)
            picture(QStringLiteral("p%1.jpg").arg(i), 300, 300);
        choose();
        window->show();
        onHandOver([this](int) {
            if (window->isVisible())
                window->close();
        });
    }
    // Calls `fn` with the row each time the driver marks one "正在执行".
    void onHandOver(std::function<void(int)> fn)
    {
        QObject::connect(grid()->model(), &QAbstractItemModel::dataChanged, window.get(),
                         [this, fn](const QModelIndex& from, const QModelIndex&) {
                             if (from.column() == 3 && grid()->cellText(from.row() + 1, 3) == QStringLiteral("正在执行"))
                                 fn(from.row() + 1);
                         });
    }
};

TEST_F(VerificationRunTest, JudgesEveryRowAndSummarises)
{
    picture(QStringLiteral("fits.jpg"), 500, 500);
    picture(QStringLiteral("wide.jpg"), 501, 500);
    picture(QStringLiteral("tall.png"), 300, 501, "PNG");
    write(QStringLiteral("notes.txt"), "just text\n");
    QByteArray cut = encoded(noisyImage(400, 300), "JPG");
    write(QStringLiteral("cut in half.jpg"), cut.left(cut.size() / 2));
    write(QStringLiteral("bomb.png"), bombPng());
    write(QStringLiteral("unreadable.jpg"), encoded(noisyImage(20, 20), "JPG"));
    write(QStringLiteral("pipe later.jpg"), encoded(noisyImage(20, 20), "JPG"));
    choose();
    ASSERT_EQ(grid()->rowCount(), 9);
    files::faults::deny(dir.path() + QStringLiteral("/unreadable.jpg"));
    // Replaced by a FIFO after listing: a worker must not block on it.
    const QByteArray pipe = files::nameToBytes(dir.path() + QStringLiteral("/pipe later.jpg"));
    ASSERT_EQ(::unlink(pipe.constData()), 0);
    ASSERT_EQ(::mkfifo(pipe.constData(), 0644), 0);

    verify();
    files::faults::clear();

    using P = std::pair<QString, QString>;
    EXPECT_EQ(outcome(QStringLiteral("fits.jpg")), P(QStringLiteral("成功"), QStringLiteral("分辨率正常")));
    EXPECT_EQ(outcome(QStringLiteral("wide.jpg")), P(QStringLiteral("失败"), QStringLiteral("分辨率过高")));
    EXPECT_EQ(outcome(QStringLiteral("tall.png")), P(QStringLiteral("失败"), QStringLiteral("分辨率过高")));
    EXPECT_EQ(outcome(QStringLiteral("notes.txt")), P(QStringLiteral("失败"), notAPicture));
    EXPECT_EQ(outcome(QStringLiteral("cut in half.jpg")), P(QStringLiteral("失败"), QStringLiteral("图片已损坏")));
    EXPECT_EQ(outcome(QStringLiteral("bomb.png")).second, notAPicture);
    EXPECT_EQ(outcome(QStringLiteral("unreadable.jpg")), P(QStringLiteral("失败"), notAPicture));
    EXPECT_EQ(outcome(QStringLiteral("pipe later.jpg")), P(QStringLiteral("失败"), notAPicture));

    EXPECT_EQ(grid()->cellText(rowOf(QStringLiteral("wide.jpg")), 4), QStringLiteral("501*500"));
    EXPECT_EQ(grid()->cellText(rowOf(QStringLiteral("notes.txt")), 4), QStringLiteral("0*0"));
    for (int r = 1; r < grid()->rowCount(); ++r) {
        SCOPED_TRACE(grid()->cellText(r, 2).toStdString());
        EXPECT_EQ(grid()->cellText(r, 3), QStringLiteral("已完成"));
        EXPECT_EQ(grid()->cellText(r, 7).size(), 16);
        const bool failed = grid()->cellText(r, 5) == QStringLiteral("失败");
        EXPECT_EQ(grid()->cellColour(r, 6), failed ? QColor(255, 0, 0) : QColor());
    }
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果：成功：1 失败：7"));
    EXPECT_EQ(label("标签_任务状态"), QStringLiteral("任务完成"));
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    EXPECT_EQ(parcel::openCount(), 0);
}

TEST_F(VerificationRunTest, HandsRowsOverFromTheLastUpward)
{
    for (int i = 0; i < 3; ++i)
        picture(QStringLiteral("p%1.jpg").arg(i), 10, 10);
    choose();
    QList<int> order;
    onHandOver([&order](int row) { order << row; });
    verify();
    EXPECT_EQ(order, (QList<int>{3, 2, 1}));

    // A second click with nothing pending hands nothing over and summarises again.
    order.clear();
    box("编辑框1")->setText(QStringLiteral("5"));
    verify();
    EXPECT_TRUE(order.isEmpty());
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果：成功：3 失败：0"));
}

TEST_F(VerificationRunTest, EveryIdleWorkerGetsARowInTheSamePass)
{
    for (int i = 0; i < 12; ++i)
        picture(QStringLiteral("p%1.jpg").arg(i), 10, 10);
    choose();
    // The pool starts 5 workers, all idle: the first pass feeds all of them before it lets
    // messages through again (and feeds those that come free before the next pass too).
    QList<std::uint64_t> passes;
    onHandOver([&passes](int) { passes << pumpPassCount(); });
    verify();
    ASSERT_EQ(passes.size(), 12);
    EXPECT_GE(passes.count(passes.first()), 5);
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果：成功：12 失败：0"));
}

TEST_F(VerificationRunTest, AGridWithoutRowsStartsAndStopsThePool)
{
    verify();
    EXPECT_EQ(label("标签_任务状态"), QStringLiteral("任务完成"));
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果：成功：0 失败：0"));
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
}

TEST_F(VerificationRunTest, LimitIsReadWhenEachTaskRuns)
{
    for (int i = 0; i < 6; ++i)
        picture(QStringLiteral("p%1.jpg").arg(i), 200, 200);
    choose();
    bool changed = false;
    onHandOver([&](int) {
        if (!changed)
            box("编辑框1")->setText(QStringLiteral("100"));
        changed = true;
    });
    verify();
    // Row 6 went first and may have read either limit; every later row saw 100.
    for (int r = 1; r <= 5; ++r)
        EXPECT_EQ(grid()->cellText(r, 6), QStringLiteral("分辨率过高")) << r;
}

TEST_F(VerificationRunTest, LimitOffAndThreadCountBelowFive)
{
    picture(QStringLiteral("big.jpg"), 900, 700);
    choose();
    window->control<QCheckBox>(QStringLiteral("选择框_现在分辨率"))->setChecked(false);
    box("编辑框_线程数量")->setText(QStringLiteral("0"));
    verify();
    EXPECT_EQ(outcome(QStringLiteral("big.jpg")), (std::pair<QString, QString>(QStringLiteral("成功"), QStringLiteral("图片正常"))));
    EXPECT_EQ(gPool->getMaxThreadCount(), 5);
}

TEST_F(VerificationRunTest, RedReasonStaysThroughClearAndALaterSuccess)
{
    picture(QStringLiteral("wide.jpg"), 600, 100);
    choose();
    verify();
    ASSERT_EQ(grid()->cellText(1, 6), QStringLiteral("分辨率过高"));
    const QString stamp = grid()->cellText(1, 7);
    clear();
    for (int c = 3; c <= 6; ++c)
        EXPECT_TRUE(grid()->cellText(1, c).isEmpty()) << c;
    EXPECT_EQ(grid()->cellText(1, 7), stamp);
    EXPECT_EQ(countPendingRows(*grid()), 1);
    box("编辑框1")->setText(QStringLiteral("600"));
    verify();
    EXPECT_EQ(grid()->cellText(1, 5), QStringLiteral("成功"));
    EXPECT_EQ(grid()->cellColour(1, 6), QColor(255, 0, 0));
}

TEST_F(VerificationRunTest, ASecondClickDuringARunIsRefused)
{
    for (int i = 0; i < 4; ++i)
        picture(QStringLiteral("p%1.jpg").arg(i), 10, 10);
    choose();
    int handOvers = 0;
    bool nestedReturned = false;
    onHandOver([&](int) {
        if (++handOvers == 1) {
            verify(); // runs inside the first run's message pass
            nestedReturned = true;
        }
    });
    verify();
    EXPECT_TRUE(nestedReturned);
    EXPECT_EQ(handOvers, 4);
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果：成功：4 失败：0"));
}

TEST_F(VerificationRunTest, ClosingTheWindowEndsTheRun)
{
    closeOnFirstHandOver(30);
    verify(); // returns: the run wound down
    EXPECT_TRUE(windowClosing());
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
    EXPECT_EQ(parcel::openCount(), 0) << "the dropped tasks' parcels were released";
    // Nothing reaches the grid once the window is closing.
    int writes = 0;
    QObject::connect(grid()->model(), &QAbstractItemModel::dataChanged, [&] { ++writes; });
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(label("标签_验证结果"), QStringLiteral("验证结果："));
    EXPECT_GT(countPendingRows(*grid()), 0);
}

TEST(JudgeRow, OutcomeTable)
{
    struct Case {
        PictureVerdict verdict;
        int width, height;
        bool limitOn;
        const char* result;
        const char* reason;
        bool failed;
    };
    const Case cases[] = {
        {PictureVerdict::NoPicture, 0, 0, false, "失败", "非图片文件，或者图片不存在", true},
        {PictureVerdict::NoPicture, 10, 10, true, "失败", "非图片文件，或者图片不存在", true},
        {PictureVerdict::Damaged, 800, 600, false, "失败", "图片已损坏", true},
        {PictureVerdict::Picture, 500, 500, true, "成功", "分辨率正常", false},
        {PictureVerdict::Picture, 501, 500, true, "失败", "分辨率过高", true},
        {PictureVerdict::Picture, 500, 501, true, "失败", "分辨率过高", true},
        {PictureVerdict::Picture, 5000, 5000, false, "成功", "图片正常", false},
        {PictureVerdict::Picture, 0, 0, true, "成功", "分辨率正常", false}, // decodes, probe cannot measure
        // A sound header whose data the program could not read within its memory: it fails, as
        // too large over the limit and as unverified otherwise, never as "not a picture".
        {PictureVerdict::TooLargeToJudge, 70000, 40000, false, "失败", "图片过大，无法验证", true},
        {PictureVerdict::TooLargeToJudge, 70000, 40000, true, "失败", "分辨率过高", true},
        {PictureVerdict::TooLargeToJudge, 500, 500, true, "失败", "图片过大，无法验证", true},
    };
    for (const Case& c : cases) {
        const RowOutcome o = judgeRow({c.verdict, c.width, c.height}, c.limitOn, 500, 500);
        EXPECT_EQ(o.resolution, QString::number(c.width) + QLatin1Char('*') + QString::number(c.height));
        EXPECT_EQ(o.result, QString::fromUtf8(c.result));
        EXPECT_EQ(o.reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(o.failed, c.failed);
    }
    // An empty limit reads as 0: every measured picture is too large.
    EXPECT_EQ(judgeRow({PictureVerdict::Picture, 1, 1}, true, 0, 0).reason, QStringLiteral("分辨率过高"));
}

TEST_F(VerificationRunTest, ClosingDuringARunEndsTheMessageLoop)
{
    closeOnFirstHandOver(20);
    QTimer::singleShot(0, window.get(), [this] { verify(); });
    // Returns once the run has wound down and the last window is gone.
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_EQ(gPool->getState(), WorkerPool::Stopped);
}

TEST_F(VerificationRunTest, OutcomesOfAFolderChosenAwayFromAreDropped)
{
    // The first folder's pictures take long to check and fail the limit; the second's are
    // small and pass. Late outcomes of the first must not land in the second's rows.
    QTemporaryDir second;
    for (int i = 0; i < 4; ++i) {
        write(QStringLiteral("slow%1.jpg").arg(i), encoded(noisyImage(2400, 1800), "JPG"));
        ASSERT_TRUE(files::writeWhole(second.path() + QStringLiteral("/small%1.jpg").arg(i),
                                      encoded(noisyImage(40, 40), "JPG")));
    }
    choose();
    bool switched = false;
    onHandOver([&](int) {
        if (switched)
            return;
        switched = true;
        script->folders.push_back(second.path());
        window->control<QPushButton>(QStringLiteral("按钮_选择"))->click();
    });
    verify();
    ASSERT_EQ(grid()->rowCount(), 5);
    for (int r = 1; r < 5; ++r) {
        EXPECT_TRUE(grid()->cellText(r, 2).startsWith(QStringLiteral("small")));
        EXPECT_EQ(grid()->cellText(r, 4), QStringLiteral("40*40")) << r;
        EXPECT_EQ(grid()->cellText(r, 6), QStringLiteral("分辨率正常")) << r;
        EXPECT_FALSE(grid()->cellColour(r, 6).isValid()) << r;
    }
}

TEST_F(VerificationRunTest, PendingRowsOutOfOrderStillAllGetVerifiedAndTheRunEnds)
{
    // A row finished late after "清除验证" leaves the pending rows with a gap; here row 2
    // reads "已完成" while rows 1, 3 and 4 wait.
    for (int i = 0; i < 4; ++i)
        picture(QStringLiteral("p%1.jpg").arg(i), 10, 10);
    choose();
    grid()->setCellText(2, 3, QStringLiteral("已完成"));
    QList<int> order;
    onHandOver([&order](int row) { order << row; });
    // Should the run never end, closing the window winds it down and the checks below fail.
    QTimer::singleShot(20000, window.get(), [this] { window->close(); });
    verify();
    // Row 3 (numbered like the count, and pending) first; then the count points at the
    // finished row 2, so the last pending row, 4, goes; then row 1.
    EXPECT_EQ(order, (QList<int>{3, 4, 1}));
    for (int r : {1, 3, 4})
        EXPECT_EQ(grid()->cellText(r, 6), QStringLiteral("分辨率正常")) << r;
    EXPECT_TRUE(grid()->cellText(2, 6).isEmpty());
    EXPECT_FALSE(windowClosing());
}
