// Pictures inside a .zip archive on both pages of the real window, the archive written as
// Chinese Windows writes one: GBK names and no UTF-8 flag. Each member is listed, judged,
// shown, exported, resized and cropped as a file would be, under its last part; the archive
// itself never changes, and a name that names no file never becomes an output.
#include <QAbstractButton>
#include <QBuffer>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <algorithm>
#include <map>

#include "app/tab_control.h"
#include "files/files.h"
#include "files/text_bytes.h"
#include "crop/crop_list_model.h"
#include "crop/crop_page.h"
#include "crop/stage.h"
#include "verify/verification_grid.h"
#include "chooser_driver.h"
#include "crop_window_fixture.h"
#include "face_photos.h"
#include "scratch_folder.h"
#include "zip_fixtures.h"

namespace {

QByteArray jpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

QByteArray plainJpeg(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    return jpeg(image);
}

// One member of the archive and what each page makes of it. Names are the archive's own
// bytes; the texts after them are what the window shows.
struct Member {
    QByteArray stored;     // the member's path as the archive stores it: GBK, no UTF-8 flag
    const char* content;   // which of the contents below
    bool encrypted;
    const char* shownPath; // the path column, after the archive's path and "/"
    const char* shownName; // the name column
    const char* reason;    // "验证图片" with the limit 500 × 500 ("成功" only for 分辨率正常)
    // On the crop page, for the rows "导出超分辨率图片" carries over (nullptr: not carried):
    const char* resized;   // the mark after "修改分辨率"
    const char* faced;     // the mark after "人脸裁剪"
};

const Member members[] = {
    {"\xd6\xa4\xbc\xfe\xd5\xd5/\xd5\xc5\xc8\xfd.jpg", "small", false, "证件照/张三.jpg", "张三.jpg", "分辨率正常", nullptr, nullptr},
    {"\xb4\xf3\xcd\xbc.jpg", "large", false, "大图.jpg", "大图.jpg", "分辨率过高", "修改成功", "未找到人脸"},
    {"\xc1\xb3.jpg", "face", false, "脸.jpg", "脸.jpg", "分辨率过高", "修改成功", "裁剪成功"},
    // A last part that names a folder, never a file: listed and judged, never an output.
    {"\xc9\xcf/..", "large", false, "上/..", "..", "分辨率过高", "修改失败", "裁剪失败"},
    {"\xcb\xb5\xc3\xf7.txt", "text", false, "说明.txt", "说明.txt", "非图片文件，或者图片不存在", nullptr, nullptr},
    {"\xc3\xdc.jpg", "small", true, "密.jpg", "密.jpg", "加密的文件，无法读取", nullptr, nullptr},
    // An archive inside the archive is a member like any other, not entered.
    {"inner.zip", "zip", false, "inner.zip", "inner.zip", "非图片文件，或者图片不存在", nullptr, nullptr},
};

// What the output folders hold afterwards, as their names' bytes: every output under its
// member's last part, in GBK as the archive has it.
const QList<QByteArray> resizedFiles = {"\xb4\xf3\xcd\xbc.jpg.jpg", "\xc1\xb3.jpg.jpg"};
const QList<QByteArray> croppedFiles = {"\xb4\xf3\xcd\xbc.jpg", "\xc1\xb3.jpg"}; // "裁剪图片" and "人脸裁剪"

} // namespace

class ArchivePagesTest : public CropWindowFixture {
protected:
    QTemporaryDir dir;
    QString archive;
    QByteArray archiveBytes;

    void SetUp() override
    {
        CropWindowFixture::SetUp();
        const QImage portrait = samplePicture(QStringLiteral(SAMPLE_PICTURES), "astronaut.png");
        ASSERT_FALSE(portrait.isNull());
        std::map<QString, QByteArray> contents;
        contents["small"] = plainJpeg(40, 30);
        contents["large"] = plainJpeg(600, 400);
        contents["face"] = jpeg(composedPhoto({1200, 900}, sceneBackground({1200, 900}, 5), portrait, {300, 60, 840, 840}));
        contents["text"] = "not a picture\r\n";
        contents["zip"] = zipBytes({{"a.jpg", plainJpeg(8, 8)}});
        std::vector<ZipFixtureMember> stored;
        for (const Member& m : members) {
            ZipFixtureMember member;
            member.name = m.stored;
            member.data = contents.at(QString::fromLatin1(m.content));
            member.deflate = true;
            member.encrypted = m.encrypted;
            stored.push_back(member);
        }
        archiveBytes = zipBytes(stored);
        archive = dir.path() + QStringLiteral("/收件.zip");
        ASSERT_TRUE(files::writeWhole(archive, archiveBytes));
    }
    void TearDown() override
    {
        CropWindowFixture::TearDown();
        emptyFolder(dir.path());
    }

    QString folder(const char* name)
    {
        const QString path = dir.path() + QLatin1Char('/') + QLatin1String(name);
        files::makeFolder(path);
        return path;
    }
    void click(const char* name) { window->findChild<QAbstractButton*>(QString::fromUtf8(name))->click(); }
    // The archive chosen in the program's own chooser, opened by `button`.
    void chooseArchive(const char* button)
    {
        script->realChoosers = true;
        whenDialogOpens([this](FileChooser& dialog) { pickEntry(dialog, dir.path(), archive); });
        click(button);
        script->realChoosers = false;
    }
    CropPage& page() { return *window->cropPage(); }
    const CropListModel& list() { return page().listModel(); }
    // What the grid shows in a cell.
    QString shown(int row, int column)
    {
        VerificationGridModel* model = window->grid()->model();
        return model->data(model->index(row - 1, column), Qt::DisplayRole).toString();
    }
    int itemOf(const char* shownName)
    {
        for (int p = 0; p < list().count(); ++p)
            if (displayName(list().text(p, cropcol::Name)) == QString::fromUtf8(shownName))
                return p;
        return -1;
    }
    void clickItem(int position)
    {
        auto* view = control<QTreeView>("超级列表框1");
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(list().index(position, 1)).center());
    }
    // The log without its time stamps.
    QStringList log()
    {
        static const QRegularExpression stamped(QStringLiteral("^\\d+-\\d\\d-\\d\\d \\d\\d:\\d\\d( .*)$"));
        auto* lines = control<QListWidget>("列表框_日志");
        QStringList suffixes;
        for (int i = 0; i < lines->count(); ++i)
            suffixes << stamped.match(lines->item(i)->text()).captured(1);
        return suffixes;
    }
    static QList<QByteArray> namesIn(const QString& folder)
    {
        QList<QByteArray> names;
        files::listFolder(folder, [&names](const QString& name) {
            if (name != QLatin1String(".") && name != QLatin1String(".."))
                names << files::nameToBytes(name);
        });
        std::sort(names.begin(), names.end());
        return names;
    }
    static QList<QByteArray> sorted(QList<QByteArray> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(ArchivePagesTest, EveryMemberIsListedJudgedShownExportedAndCroppedUnderItsLastPart)
{
    // The first page: "选择" lists the members, "验证图片" judges each.
    window->tabs()->setCurrentIndex(0);
    chooseArchive("按钮_选择");
    VerificationGrid* grid = window->grid();
    ASSERT_EQ(grid->rowCount() - 1, int(std::size(members)));
    std::map<QString, const Member*> byPath; // a row's path, the archive's path + "/" + the member's own bytes
    for (const Member& m : members)
        byPath[archive + QLatin1Char('/') + files::nameFromBytes(m.stored)] = &m;
    click("按钮_验证图片");

    QByteArray expectedList;
    QStringList overSize;
    int pictureRow = -1;
    for (int r = 1; r < grid->rowCount(); ++r) {
        const QString path = grid->cellText(r, 1);
        ASSERT_TRUE(byPath.count(path)) << displayName(path).toStdString();
        const Member& m = *byPath.at(path);
        SCOPED_TRACE(m.shownPath);
        EXPECT_EQ(shown(r, 1), archive + QLatin1Char('/') + QString::fromUtf8(m.shownPath));
        EXPECT_EQ(shown(r, 2), QString::fromUtf8(m.shownName));
        EXPECT_EQ(grid->cellText(r, 6), QString::fromUtf8(m.reason));
        const bool success = QString::fromUtf8(m.reason) == QStringLiteral("分辨率正常");
        EXPECT_EQ(grid->cellText(r, 5), success ? QStringLiteral("成功") : QStringLiteral("失败"));
        if (!success)
            expectedList += toGb18030(archive) + '/' + m.stored + toGb18030(QStringLiteral(" >") + grid->cellText(r, 6) + QStringLiteral("\r\n"));
        if (m.resized)
            overSize << path;
        if (success)
            pictureRow = r;
    }

    // The row picture of a member.
    ASSERT_NE(pictureRow, -1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(pictureRow - 1, 2)).center());
    ASSERT_TRUE(rowPictureShown());
    EXPECT_EQ(control<QLabel>("标签_标识")->text(), QStringLiteral("[ 张三.jpg ]显示正常"));
    EXPECT_EQ(control<QLabel>("标签_分辨率")->text(), QStringLiteral("40*30"));

    // Both exports: the failure list names members by their path, their own bytes as stored.
    script->menuChoices = {QStringLiteral("导出失败名单"), QStringLiteral("导出超分辨率图片")};
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    const QString listed = script->log.messages.value(0);
    ASSERT_TRUE(listed.startsWith(QStringLiteral("文件路径为："))) << listed.toStdString();
    QByteArray written;
    ASSERT_TRUE(files::readWhole(listed.mid(6), written, 1 << 20));
    EXPECT_EQ(written, expectedList);
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(20, 10));
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    QStringList carried;
    for (int p = 0; p < list().count(); ++p)
        carried << list().text(p, cropcol::Path);
    EXPECT_EQ(carried, overSize);

    // The second page over the members carried over: "修改分辨率", then "人脸裁剪".
    const QString resizeOut = folder("resized");
    const QString cropOut = folder("cropped");
    script->folders = {resizeOut, cropOut};
    click("按钮_选择分辨率修改路径");
    click("按钮_存放路径");
    click("按钮_批量修改分辨率");
    const QStringList resizeLog = log();
    QStringList resizeMarks;
    for (int p = 0; p < list().count(); ++p)
        resizeMarks << list().text(p, cropcol::Mark);
    click("按钮_清除标识");
    click("按钮_人脸裁剪");
    const QStringList faceLog = log();
    for (const Member& m : members) {
        if (!m.resized)
            continue;
        SCOPED_TRACE(m.shownPath);
        const int p = itemOf(m.shownName);
        ASSERT_NE(p, -1);
        EXPECT_EQ(resizeMarks.value(p), QString::fromUtf8(m.resized));
        EXPECT_EQ(list().text(p, cropcol::Mark), QString::fromUtf8(m.faced));
        if (QString::fromUtf8(m.resized) == QStringLiteral("修改失败")) {
            EXPECT_TRUE(resizeLog.contains(QStringLiteral(" 修改失败：") + m.shownName + QStringLiteral(" 名称不能用作文件名")))
                << resizeLog.join(u'|').toStdString();
            EXPECT_TRUE(faceLog.contains(QStringLiteral(" 裁剪失败：") + m.shownName + QStringLiteral(" 名称不能用作文件名")))
                << faceLog.join(u'|').toStdString();
        } else {
            EXPECT_TRUE(resizeLog.contains(QStringLiteral(" 保存图片：") + resizeOut + QLatin1Char('/') + m.shownName + QStringLiteral(".jpg")))
                << resizeLog.join(u'|').toStdString();
        }
    }

    // "裁剪图片" of a member shown on the stage, "删除原路径图片" ticked: the crop is made and
    // the archive stays as it was.
    clickItem(itemOf("大图.jpg"));
    control<QCheckBox>("选择框_删除原路径图片")->setChecked(true);
    script->log.messages.clear();
    click("按钮_裁剪图片");
    EXPECT_EQ(control<Stage>("动画框1")->pictureSourceSize(), QSize(600, 400));
    EXPECT_EQ(log(), (QStringList{QStringLiteral(" 修改图片成功"), QStringLiteral(" 压缩包内的图片不会被删除：大图.jpg")}));
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("压缩包内的图片不会被删除：大图.jpg")});
    // A last part that names no file: nothing is saved.
    clickItem(itemOf(".."));
    script->log.messages.clear();
    click("按钮_裁剪图片");
    EXPECT_EQ(script->log.messages, QStringList{QStringLiteral("名称不能用作文件名：..")});

    EXPECT_EQ(namesIn(resizeOut), sorted(resizedFiles));
    EXPECT_EQ(namesIn(cropOut), sorted(croppedFiles));

    // "选择图片路径" takes the archive too: every member becomes an item.
    chooseArchive("按钮_选择图片路径");
    QStringList items;
    for (int p = 0; p < list().count(); ++p)
        items << displayName(list().text(p, cropcol::Path));
    QStringList expectedItems;
    for (const Member& m : members)
        expectedItems << archive + QLatin1Char('/') + QString::fromUtf8(m.shownPath);
    items.sort();
    expectedItems.sort();
    EXPECT_EQ(items, expectedItems);

    QByteArray after;
    ASSERT_TRUE(files::readWhole(archive, after, 1 << 24));
    EXPECT_EQ(after, archiveBytes);
    EXPECT_TRUE(namesIn(home.path() + QStringLiteral("/data/Trash/files")).isEmpty());
}

TEST_F(ArchivePagesTest, ACutArchiveListsTheMembersItReachesAndOneFailedRowForTheRest)
{
    // Cut inside the third member's local header: the first two are whole, the rest is lost.
    qsizetype at = -1;
    for (int i = 0; i < 3; ++i)
        at = archiveBytes.indexOf(QByteArrayView("PK\x03\x04", 4), at + 1);
    ASSERT_GT(at, 0);
    const QString cut = dir.path() + QStringLiteral("/断.zip");
    ASSERT_TRUE(files::writeWhole(cut, archiveBytes.left(at + 10)));
    archive = cut;

    const QString reached[] = {cut + QLatin1Char('/') + files::nameFromBytes(members[0].stored),
                               cut + QLatin1Char('/') + files::nameFromBytes(members[1].stored)};
    const QString brokenPrefix = QStringLiteral("压缩包已损坏，其余文件无法读取：");

    window->tabs()->setCurrentIndex(0);
    chooseArchive("按钮_选择");
    click("按钮_验证图片");
    VerificationGrid* grid = window->grid();
    ASSERT_EQ(grid->rowCount(), 4);
    QStringList paths;
    for (int r = 1; r <= 2; ++r)
        paths << grid->cellText(r, 1);
    paths.sort();
    QStringList expected(std::begin(reached), std::end(reached));
    expected.sort();
    EXPECT_EQ(paths, expected);
    EXPECT_EQ(grid->cellText(3, 1), cut);
    EXPECT_EQ(grid->cellText(3, 2), QStringLiteral("断.zip"));
    EXPECT_EQ(grid->cellText(3, 5), QStringLiteral("失败"));
    EXPECT_TRUE(grid->cellText(3, 6).startsWith(brokenPrefix)) << grid->cellText(3, 6).toStdString();
    EXPECT_GT(grid->cellText(3, 6).size(), brokenPrefix.size()); // and why
    EXPECT_EQ(grid->cellColour(3, 6), QColor(255, 0, 0));

    window->tabs()->setCurrentIndex(1);
    chooseArchive("按钮_选择图片路径");
    QStringList items;
    for (int p = 0; p < list().count(); ++p)
        items << list().text(p, cropcol::Path);
    items.sort();
    EXPECT_EQ(items, expected);
    ASSERT_EQ(log().size(), 1);
    EXPECT_TRUE(log().value(0).startsWith(QLatin1Char(' ') + brokenPrefix)) << log().value(0).toStdString();
}
