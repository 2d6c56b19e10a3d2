// A folder that holds whatever a user's folder may hold, through the real window on both
// pages: every row and item ends with a verdict or a mark, the window keeps answering, no
// file is lost and no output takes a picture's place.
#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <sys/stat.h>

#include "app/tab_control.h"
#include "files/files.h"
#include "crop/crop_list_model.h"
#include "crop/crop_list_view.h"
#include "crop/crop_page.h"
#include "hostile_folder.h"
#include "scratch_folder.h"
#include "verify/verification_grid.h"
#include "window_fixture.h"

namespace {
// What every entry is before the runs: its kind and, for a small regular file, its bytes.
std::map<QByteArray, QByteArray> snapshot(const QString& folder)
{
    std::map<QByteArray, QByteArray> seen;
    files::listFolder(folder, [&seen, &folder](const QString& name) {
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            return;
        const QByteArray full = files::nameToBytes(folder + QLatin1Char('/') + name);
        struct stat st;
        QByteArray content = "?";
        if (::lstat(full.constData(), &st) == 0) {
            content = QByteArray::number(int(st.st_mode & S_IFMT)) + ':' + QByteArray::number(qint64(st.st_size));
            QByteArray bytes;
            if (S_ISREG(st.st_mode) && st.st_size < (1 << 20) && files::readWhole(files::nameFromBytes(full), bytes, 1 << 20))
                content += ':' + bytes;
        }
        seen[full] = content;
    });
    return seen;
}
} // namespace

class HostileFolderTest : public WindowFixture, public ::testing::WithParamInterface<int> {
protected:
    QTemporaryDir dir;
    QTemporaryDir out;
    QTemporaryDir home;
    QByteArray savedHome;
    HostileFolder folder;
    int pulses = 0;

    void SetUp() override
    {
        savedHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", home.path().toUtf8());
        WindowFixture::SetUp();
        ASSERT_TRUE(makeHostileFolder(dir.path(), 2000, folder));
        files::faults::deny(dir.path() + QStringLiteral("/unreadable.jpg"));
        window->show();
        auto* pulse = new QTimer(window.get());
        QObject::connect(pulse, &QTimer::timeout, [this] { ++pulses; });
        pulse->start(20);
    }
    void TearDown() override
    {
        files::faults::clear();
        WindowFixture::TearDown();
        emptyFolder(dir.path());
        emptyFolder(out.path());
        qputenv("XDG_DATA_HOME", savedHome);
    }
    void click(const char* name) { window->findChild<QAbstractButton*>(QString::fromUtf8(name))->click(); }
};

TEST_P(HostileFolderTest, BothPagesGoThroughItAndLoseNothing)
{
    const auto before = snapshot(dir.path());
    window->findChild<QLineEdit*>(QStringLiteral("编辑框_线程数量"))->setText(QString::number(GetParam()));
    script->folders.push_back(dir.path());
    click("按钮_选择");
    VerificationGrid* grid = window->grid();
    // Everything but the FIFO and the socket, which carry no attribute a folder lists.
    const int listed = int(folder.entries.size()) - 2;
    ASSERT_EQ(grid->rowCount() - 1, listed);

    pulses = 0;
    click("按钮_验证图片");
    EXPECT_GT(pulses, 0) << "the window answered during the run";
    int succeeded = 0;
    for (int r = 1; r < grid->rowCount(); ++r) {
        SCOPED_TRACE(grid->cellText(r, 2).toStdString());
        EXPECT_EQ(grid->cellText(r, 3), QStringLiteral("已完成"));
        succeeded += grid->cellText(r, 5) == QStringLiteral("成功");
    }
    // The good ones, the GBK-named, the 255-byte name and the sparse file's JPEG head pass.
    EXPECT_EQ(succeeded, folder.goodPictures + 4);

    if (GetParam() != 10)
        return; // the crop page's runs do not depend on the typed thread count

    // The crop page lists the same folder, crops the odd ones and resizes them all.
    window->tabs()->setCurrentIndex(1);
    CropPage& crop = *window->cropPage();
    script->folders.push_back(dir.path());
    click("按钮_选择图片路径");
    ASSERT_EQ(crop.listModel().count(), listed);
    CropListView* list = control<CropListView>("超级列表框1");
    control<QLineEdit>("编辑框_裁剪图片存放路径")->setText(dir.path()); // the pictures' own folder: nothing may be replaced
    for (int p = 0; p < crop.listModel().count(); ++p) {
        if (crop.listModel().text(p, cropcol::Name).startsWith(QStringLiteral("good ")))
            continue;
        list->setCurrentIndex(crop.listModel().index(p, 1));
        emit list->itemClicked();
        click("按钮_裁剪图片");
    }
    control<QLineEdit>("编辑框_修改存储路径")->setText(dir.path());
    control<QLineEdit>("编辑框3")->setText(QStringLiteral("24")); // small outputs keep the test quick
    control<QLineEdit>("编辑框4")->setText(QStringLiteral("30"));
    pulses = 0;
    click("按钮_批量修改分辨率");
    EXPECT_GT(pulses, 0);
    int resized = 0;
    for (int p = 0; p < crop.listModel().count(); ++p) {
        const QString mark = crop.listModel().text(p, cropcol::Mark);
        SCOPED_TRACE(crop.listModel().text(p, cropcol::Name).toStdString());
        EXPECT_TRUE(mark == QStringLiteral("修改成功") || mark == QStringLiteral("修改失败")) << mark.toStdString();
        resized += mark == QStringLiteral("修改成功");
    }
    EXPECT_EQ(resized, folder.goodPictures + 4);

    // Every entry that was there is there as it was; the crops and the resized copies are new files.
    const auto after = snapshot(dir.path());
    ASSERT_FALSE(before.empty());
    for (const auto& [name, content] : before) {
        SCOPED_TRACE(name.constData());
        ASSERT_TRUE(after.count(name));
        EXPECT_EQ(after.at(name), content);
    }
    EXPECT_GT(after.size(), before.size());
}

// One worker at a time, the default, and far more workers than cores.
INSTANTIATE_TEST_SUITE_P(ThreadCounts, HostileFolderTest, ::testing::Values(1, 10, 64));
