// Every place that shows a file name shows it as the grid does: a GBK name decoded for
// reading, never as replacement characters. The names stay the files' own bytes.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include "files/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "verify/verification_grid.h"
#include "crop_window_fixture.h"
#include "picture_fixtures.h"

// Adds name-based shortcuts to the crop window fixture, whose script supplies the folders that the
// choosing buttons receive.
class ShownNamesTest : public CropWindowFixture {
protected:
    template <class T> T* named(const char* name) { return control<T>(name); }
    void click(const char* name) { named<QPushButton>(name)->click(); }
};

TEST_F(ShownNamesTest, AGbkNameReadsAsChineseWhereverItIsShown)
{
    QTemporaryDir root;
    // The guard empties the folder when the test ends, even when a failed assertion returns early.
    const auto cleanUp = qScopeGuard([&root] { emptyFolder(root.path()); });
    const QByteArray base = files::nameToBytes(root.path());
    const QString source = files::nameFromBytes(base + "/\xb2\xe2\xca\xd4");  // 测试 in GBK
    const QString output = files::nameFromBytes(base + "/\xca\xe4\xb3\xf6");  // 输出 in GBK
    const QString picture = files::nameFromBytes(files::nameToBytes(source) + "/\xd5\xd5\xc6\xac.jpg"); // 照片.jpg
    const QString broken = files::nameFromBytes(files::nameToBytes(source) + "/\xbb\xb5.jpg");          // 坏.jpg
    ASSERT_TRUE(files::makeFolder(source));
    ASSERT_TRUE(files::makeFolder(output));
    ASSERT_TRUE(files::writeWhole(picture, flatJpeg(40, 30)));
    // This file is not a picture, so the batch logs a failure for it.
    ASSERT_TRUE(files::writeWhole(broken, "not a picture"));
    // The decoded form expected wherever a name is shown for reading, with a trailing slash.
    const QString readable = root.path() + QStringLiteral("/测试/");

    // The first page: the row picture's caption.
    window->tabs()->setCurrentIndex(0);
    // The folder that the next choose click receives.
    script->folders = {source};
    click("按钮_选择");
    VerificationGrid* grid = window->grid();
    int row = -1;
    // Grid rows are counted from 1 and the path is in column 1, while the click uses model row r -
    // 1. When several rows match, the last one wins.
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->cellText(r, 1) == picture)
            row = r;
    ASSERT_NE(row, -1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row - 1, 2)).center());
    ASSERT_TRUE(rowPictureShown());
    const QString caption = named<QLabel>("标签_标识")->text();

    // The second page: the batch's log, then a crop the output guard refuses, with a message.
    window->tabs()->setCurrentIndex(1);
    // One folder for each of the next three clicks that choose a path: the source, then the batch
    // output, then the crop store path.
    script->folders = {source, output, source};
    click("按钮_选择图片路径");
    click("按钮_选择分辨率修改路径");
    click("按钮_批量修改分辨率");
    QListWidget* log = named<QListWidget>("列表框_日志");
    QStringList lines;
    for (int i = 0; i < log->count(); ++i)
        lines << log->item(i)->text().mid(16); // after the time stamp
    // Returns the first line with the given start. Otherwise it returns a marker plus the whole
    // log, so a failed comparison shows what was logged.
    auto line = [&lines](const QString& start) {
        for (const QString& l : std::as_const(lines))
            if (l.startsWith(start))
                return l;
        return QStringLiteral("(no line) ") + lines.join(QLatin1Char('|'));
    };
    const CropListModel& list = window->cropPage()->listModel();
    CropListView* view = named<CropListView>("超级列表框1");
    // Selects the picture's row in the crop list, found through its path column.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(list.index(list.find(picture, cropcol::Path), 1)).center());
    click("按钮_存放路径"); // the picture's own folder: its crop would replace it
    click("按钮_裁剪图片");

    const QString failedStart = QStringLiteral(" 修改失败：坏.jpg"); // the reason may follow
    struct Place {
        const char* where;
        QString shown;
        QString expected;
    };
    // The saved name keeps the whole source name and adds .jpg, giving 照片.jpg.jpg. The crop output
    // box shows readable without its trailing slash.
    const Place places[] = {
        {"row picture caption", caption, QStringLiteral("[ 照片.jpg ]显示正常")},
        {"batch, handed over", line(QStringLiteral(" 正在执行：照")), QStringLiteral(" 正在执行：照片.jpg")},
        {"batch, cut", line(QStringLiteral(" 裁剪：")), QStringLiteral(" 裁剪：照片")},
        {"batch, saved", line(QStringLiteral(" 保存图片：")),
         QStringLiteral(" 保存图片：") + root.path() + QStringLiteral("/输出/照片.jpg.jpg")},
        {"batch, failed", line(QStringLiteral(" 修改失败：")).left(failedStart.size()), failedStart},
        {"crop message", script->log.messages.value(0), QStringLiteral("不能覆盖原图片：") + readable + QStringLiteral("照片.jpg")},
        {"crop output box", named<QLineEdit>("编辑框_裁剪图片存放路径")->text(), readable.chopped(1)},
        {"batch output box", named<QLineEdit>("编辑框_修改存储路径")->text(), root.path() + QStringLiteral("/输出")},
    };
    for (const Place& p : places)
        EXPECT_EQ(p.shown, p.expected) << p.where;
}
