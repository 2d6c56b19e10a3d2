// The real file dialogs, driven through their widgets: they open where the user last chose
// something, list names that are not UTF-8 as the grid shows them, and hand back the chosen
// entry with its real bytes.
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QHeaderView>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/frame.h"
#include "base/dialogs.h"
#include "base/file_chooser.h"
#include "files/files.h"
#include "base/folder_model.h"
#include "files/text_bytes.h"
#include "crop/crop_list_loading.h"
#include "chooser_driver.h"
#include "qt_print.h"
#include "scratch_folder.h"

namespace {
const QByteArray gbkFolder = "\xb2\xe2\xca\xd4";         // 测试 in GBK
const QByteArray gbkPicture = "\xd5\xd5\xc6\xac.jpg";    // 照片.jpg in GBK
const QByteArray gbkText = "\xcb\xb5\xc3\xf7.txt";       // 说明.txt in GBK
const QByteArray utf8Folder = "\xe6\xb5\x8b\xe8\xaf\x95"; // 测试 in UTF-8: reads like the GBK one

// A scratch folder whose entries the file layer removes: QTemporaryDir cannot name them.
class NamedEntries : public ::testing::Test {
protected:
    void TearDown() override { emptyFolder(root.path()); }
    QString entry(const QByteArray& bytes) const { return files::nameFromBytes(files::nameToBytes(root.path()) + '/' + bytes); }

    QTemporaryDir root;
};
} // namespace

TEST(QtDialogsTest, TheFolderDialogOpensWhereTheLastChoiceWas)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QtDialogs dialogs;
    QString openedIn;
    auto chooseCurrent = [&openedIn](const QString& choice) {
        whenDialogOpens([choice, &openedIn](FileChooser& dialog) {
            openedIn = dialog.folder();
            dialog.setFolder(choice);
            clickAccept(dialog); // nothing selected: the folder shown is the choice
        });
    };
    chooseCurrent(first.path());
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QStringLiteral("选择文件或文件夹")), first.path());
    EXPECT_EQ(openedIn, QDir::homePath());

    chooseCurrent(second.path());
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录")), second.path());
    EXPECT_EQ(openedIn, first.path());
}

TEST(QtDialogsTest, TheDialogsSpeakInTheToolkitsChineseTexts)
{
    configureProcess(); // loads the toolkit's translations, as start-up does
    FileChooser open(nullptr, FileChooser::Kind::OpenFile, QString(), QDir::homePath());
    FileChooser folder(nullptr, FileChooser::Kind::Folder, QStringLiteral("选择目标目录"), QDir::homePath());
    auto text = [](FileChooser& dialog, const char* label) {
        return dialog.findChild<QLabel*>(QLatin1String(label))->text();
    };
    auto button = [](FileChooser& dialog, QDialogButtonBox::StandardButton which) {
        return dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(which)->text();
    };
    EXPECT_EQ(open.windowTitle(), QStringLiteral("打开"));
    EXPECT_EQ(text(open, "lookInLabel"), QStringLiteral("查找范围："));
    EXPECT_EQ(text(open, "fileNameLabel"), QStringLiteral("文件名称(&N)："));
    EXPECT_EQ(button(open, QDialogButtonBox::Open), QStringLiteral("打开(&O)"));
    EXPECT_EQ(button(open, QDialogButtonBox::Cancel), QStringLiteral("取消"));
    EXPECT_EQ(folder.windowTitle(), QStringLiteral("选择目标目录"));
    EXPECT_EQ(text(folder, "fileNameLabel"), QStringLiteral("目录："));
    EXPECT_EQ(button(folder, QDialogButtonBox::Open), QStringLiteral("选择(&C)"));
}

TEST_F(NamedEntries, TheFolderDialogListsEveryFolderReadablyAndHandsBackItsBytes)
{
    struct Case {
        QByteArray bytes;
        QString shown;
    };
    const Case cases[] = {
        {gbkFolder, QStringLiteral("测试")},
        {utf8Folder, QStringLiteral("测试")}, // two folders read alike: the one clicked is chosen
        {"plain", QStringLiteral("plain")},
        {"\xff\xfe", QString::fromUtf8("\xef\xbf\xbd\xef\xbf\xbd")}, // neither UTF-8 nor GB18030
    };
    for (const Case& c : cases)
        ASSERT_TRUE(files::makeFolder(entry(c.bytes)));
    ASSERT_TRUE(files::writeWhole(entry(gbkPicture), "x")); // a file: no entry of a folder dialog

    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.toHex().constData());
        QString shown;
        QStringList listed;
        whenDialogOpens([&](FileChooser& dialog) {
            dialog.setFolder(root.path());
            listed = shownNames(dialog);
            const QModelIndex folder = entryOf(dialog, entry(c.bytes));
            shown = folder.data().toString();
            clickEntry(dialog, folder);
            clickAccept(dialog);
        });
        const QString chosen = dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录"));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(files::nameToBytes(chosen), files::nameToBytes(entry(c.bytes)));
        EXPECT_EQ(listed.size(), std::size(cases)) << listed.join(u'|').toStdString();
    }
}

TEST_F(NamedEntries, TheFileDialogOpensAGbkFolderAndHandsBackAGbkPicture)
{
    const QString folder = entry(gbkFolder);
    ASSERT_TRUE(files::makeFolder(folder));
    const QString picture = files::nameFromBytes(files::nameToBytes(folder) + '/' + gbkPicture);
    ASSERT_TRUE(files::writeWhole(picture, "x"));
    ASSERT_TRUE(files::writeWhole(files::nameFromBytes(files::nameToBytes(folder) + '/' + gbkText), "x"));

    QtDialogs dialogs;
    QStringList listed;
    QString lookIn;
    whenDialogOpens([&](FileChooser& dialog) {
        dialog.setFolder(root.path());
        clickEntry(dialog, entryOf(dialog, folder), true); // into the folder
        EXPECT_EQ(dialog.folder(), folder);
        listed = shownNames(dialog);
        lookIn = dialog.findChild<QComboBox*>(QStringLiteral("lookInCombo"))->currentText();
        clickEntry(dialog, entryOf(dialog, picture));
        clickAccept(dialog);
    });
    const QString chosen = dialogs.chooseOpenFile(nullptr, singleFileFilter());
    EXPECT_EQ(files::nameToBytes(chosen), files::nameToBytes(picture));
    EXPECT_EQ(listed, QStringList{QStringLiteral("照片.jpg")}) << "the text file is filtered out";
    EXPECT_EQ(lookIn, displayName(folder));
}

TEST_F(NamedEntries, OnlyTheSourceChooserListsArchivesAndHandsOneBack)
{
    const QByteArray gbkArchive = "\xd5\xd5\xc6\xac.zip"; // 照片.zip in GBK
    ASSERT_TRUE(files::makeFolder(entry(gbkFolder)));
    ASSERT_TRUE(files::writeWhole(entry(gbkArchive), "PK"));
    ASSERT_TRUE(files::writeWhole(entry("UPPER.ZIP"), "PK"));
    ASSERT_TRUE(files::writeWhole(entry(gbkPicture), "x"));
    const QStringList withArchives = {QStringLiteral("UPPER.ZIP"), QStringLiteral("测试"), QStringLiteral("照片.zip")};
    const struct Case {
        bool archives; // the chooser of "选择" and "选择图片路径", or an output folder's
        QByteArray pick;
        bool twice;    // a double click instead of a click and the accept button
        QStringList listed;
    } cases[] = {
        {false, gbkFolder, false, {QStringLiteral("测试")}},
        {true, gbkArchive, false, withArchives},
        {true, "UPPER.ZIP", true, withArchives},
        {true, gbkFolder, false, withArchives},
    };
    QtDialogs dialogs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pick.toHex().constData());
        QStringList listed;
        QString label;
        QString expectedLabel;
        whenDialogOpens([&](FileChooser& dialog) {
            dialog.setFolder(root.path());
            listed = shownNames(dialog);
            listed.sort();
            clickEntry(dialog, entryOf(dialog, entry(c.pick)), c.twice);
            // The name box says what kind of entry it names: an archive is a file.
            const bool archive = c.pick.toLower().endsWith(".zip");
            label = dialog.findChild<QLabel*>(QStringLiteral("fileNameLabel"))->text();
            expectedLabel = QCoreApplication::translate("QFileDialog", archive ? "File &name:" : "Directory:");
            if (!c.twice)
                clickAccept(dialog);
        });
        const QString title = QStringLiteral("选择目标目录");
        const QString chosen = c.archives ? dialogs.chooseFolderOrArchive(nullptr, title) : dialogs.chooseFolder(nullptr, title);
        EXPECT_EQ(listed, c.listed);
        EXPECT_EQ(label, expectedLabel);
        EXPECT_EQ(files::nameToBytes(chosen), files::nameToBytes(entry(c.pick)));
    }
}

TEST_F(NamedEntries, APathTypedAsItIsShownLeadsToTheRealFolder)
{
    ASSERT_TRUE(files::makeFolder(entry(gbkFolder)));
    const QString typed[] = {
        displayName(entry(gbkFolder)), // the whole path, as the look-in box shows it
        QStringLiteral("测试"),        // a name in the folder shown
    };
    QtDialogs dialogs;
    for (const QString& text : typed) {
        SCOPED_TRACE(text.toStdString());
        whenDialogOpens([&](FileChooser& dialog) {
            dialog.setFolder(root.path());
            auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            name->setFocus();
            typeInto(name, text);
            QTest::keyClick(name, Qt::Key_Return);
        });
        EXPECT_EQ(files::nameToBytes(dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录"))),
                  files::nameToBytes(entry(gbkFolder)));
    }
}

TEST_F(NamedEntries, ANewFolderIsMadeAndNamedInTheDialog)
{
    QtDialogs dialogs;
    whenDialogOpens([&](FileChooser& dialog) {
        dialog.setFolder(root.path());
        QTest::mouseClick(dialog.findChild<QToolButton*>(QStringLiteral("newFolderButton")), Qt::LeftButton);
        auto* editor = entryView(dialog)->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr) << "the new folder's name is open for editing";
        editor->selectAll();
        typeInto(editor, QStringLiteral("新相册"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits an edit once the key press is through.
        ASSERT_TRUE(QTest::qWaitFor([&] { return entryOf(dialog, entry("新相册")).isValid(); }));
        clickEntry(dialog, entryOf(dialog, entry("新相册")));
        clickAccept(dialog);
    });
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录")), entry("新相册"));
    EXPECT_FALSE(files::pathExists(entry(QCoreApplication::translate("QFileDialog", "New Folder").toUtf8())))
        << "renamed, not made twice";
}

// The chooser's own texts under the program's Chinese ones: sizes, types and dates in Chinese,
// columns wide enough for what they show, and the filter of "单个处理" as its words, still
// matching names of either case.
TEST_F(NamedEntries, TheChoosersColumnsSpeakChineseAndShowTheirTextsWhole)
{
    configureProcess();
    ASSERT_TRUE(files::makeFolder(entry("相册")));
    ASSERT_TRUE(files::writeWhole(entry("a.jpg"), QByteArray(2048, 'x')));
    ASSERT_TRUE(files::writeWhole(entry("B.JPG"), QByteArray(123, 'x')));
    ASSERT_TRUE(files::writeWhole(entry("说明.txt"), "x"));
    const QDateTime modified(QDate(2021, 3, 7), QTime(14, 5));
    for (const char* name : {"相册", "a.jpg", "B.JPG"}) {
        const struct timespec times[2] = {{modified.toSecsSinceEpoch(), 0}, {modified.toSecsSinceEpoch(), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, files::nameToBytes(entry(name)).constData(), times, 0), 0);
    }

    FileChooser dialog(nullptr, FileChooser::Kind::OpenFile, QString(), root.path(), singleFileFilter());
    dialog.show();
    waitUntilListed(dialog);
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(),
              QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp)"));
    QTreeView* view = entryView(dialog);
    QAbstractItemModel* model = view->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers, (QStringList{"名称", "体积", "类型", "修改日期"})); // the toolkit's own words
    QList<QStringList> rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model->columnCount(); ++c)
            row << model->index(r, c).data().toString();
        rows << row;
    }
    const QList<QStringList> expected = {
        {"相册", "", "文件夹", "2021/3/7 14:05"},
        {"a.jpg", "2.00 kB", "JPEG 图像", "2021/3/7 14:05"},
        {"B.JPG", "123 字节", "JPEG 图像", "2021/3/7 14:05"}, // the text file is filtered out
    };
    EXPECT_EQ(rows, expected);

    // Every text fits its column, the text file's wider type ("纯文本文档") too.
    FileChooser all(nullptr, FileChooser::Kind::OpenFile, QString(), root.path());
    all.show();
    waitUntilListed(all);
    view = entryView(all);
    model = view->model();
    ASSERT_EQ(model->rowCount(), 4);
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = FolderModel::SizeColumn; c <= FolderModel::ModifiedColumn; ++c) {
            const QModelIndex at = model->index(r, c);
            EXPECT_GE(view->header()->sectionSize(c), view->sizeHintForIndex(at).width())
                << at.data().toString().toStdString();
        }
}

// The entry clicked goes back with its own bytes even when the list was read again after
// the click (showing hidden names), and the name box still reads like its twin's.
TEST_F(NamedEntries, ThePickedTwinIsHandedBackAfterTheListIsReadAgain)
{
    for (const QByteArray& bytes : {gbkFolder, utf8Folder})
        ASSERT_TRUE(files::makeFolder(entry(bytes)));
    QtDialogs dialogs;
    for (const QByteArray& bytes : {gbkFolder, utf8Folder}) {
        SCOPED_TRACE(bytes.toHex().constData());
        whenDialogOpens([&](FileChooser& dialog) {
            dialog.setFolder(root.path());
            clickEntry(dialog, entryOf(dialog, entry(bytes)));
            dialog.activateWindow(); // a shortcut reaches the active window only
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            QTest::keyClick(entryView(dialog), Qt::Key_H, Qt::ControlModifier);
            ASSERT_EQ(entryView(dialog)->selectionModel()->selectedRows().size(), 0) << "the list was read again";
            clickAccept(dialog);
        });
        EXPECT_EQ(files::nameToBytes(dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录"))),
                  files::nameToBytes(entry(bytes)));
    }
}

namespace {
// `count` empty pictures "photo 1.jpg" … in `folder`, made in an order that is not theirs.
QStringList makePhotos(const QString& folder, int count, const char* stem = "photo")
{
    QStringList shown;
    for (int i = 1; i <= count; ++i)
        shown << QStringLiteral("%1 %2.jpg").arg(QLatin1String(stem)).arg(i);
    for (int i = 0; i < count; ++i) {
        QFile file(pathInFolder(folder, shown.at((i * 7919) % count)));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    }
    return shown;
}
} // namespace

// A folder of thousands: the dialog comes up before its entries are read, fills in pass by
// pass in its sorted order, and in the end lists every entry, the GBK twin of a UTF-8 name
// among them, which is handed back with its own bytes.
TEST_F(NamedEntries, ALargeFolderFillsInWhileTheDialogIsUpAndHandsBackTheGbkTwinPicked)
{
    configureProcess(); // the program's language, whose order puts "photo 9" before "photo 10"
    const QByteArray gbkTwin = "\xd5\xd5\xc6\xac.jpg";         // 照片.jpg in GBK
    const QByteArray utf8Twin = "\xe7\x85\xa7\xe7\x89\x87.jpg"; // 照片.jpg in UTF-8
    const QStringList photos = makePhotos(root.path(), 3000);
    for (const QByteArray& bytes : {gbkTwin, utf8Twin})
        ASSERT_TRUE(files::writeWhole(entry(bytes), "x"));
    ASSERT_TRUE(files::makeFolder(entry("相册")));

    QtDialogs dialogs;
    int shownAtOnce = -1;
    int insertions = 0;
    QStringList listed;
    whenDialogOpens([&](FileChooser& dialog) {
        FolderModel* model = entryModel(dialog);
        QObject::connect(model, &QAbstractItemModel::rowsInserted, [&insertions] { ++insertions; });
        dialog.setFolder(root.path());
        shownAtOnce = model->rowCount(); // the window's thread did not wait for the folder
        listed = shownNames(dialog);
        clickEntry(dialog, entryOf(dialog, entry(gbkTwin)));
        clickAccept(dialog);
    });
    const QString chosen = dialogs.chooseOpenFile(nullptr, singleFileFilter());
    EXPECT_EQ(files::nameToBytes(chosen), files::nameToBytes(entry(gbkTwin)));
    EXPECT_EQ(shownAtOnce, 0);
    EXPECT_GT(insertions, 1) << "filled in by passes";
    ASSERT_EQ(listed.size(), photos.size() + 3);
    EXPECT_EQ(listed.first(), QStringLiteral("相册")) << "folders first";
    EXPECT_EQ(listed.count(QStringLiteral("照片.jpg")), 2);
    QStringList photosListed = listed;
    photosListed.removeIf([](const QString& name) { return !name.startsWith(QLatin1String("photo ")); });
    EXPECT_EQ(photosListed, photos) << "in the order of their numbers";
}

// Another folder chosen while the first is still on its way: whether its entries were still
// queued for the window's thread or read and waiting to be placed, none of them is shown, and
// the list holds the second folder's entries alone.
TEST_F(NamedEntries, AFolderChosenMidListingShowsNoneOfTheFolderLeft)
{
    const QString first = pathInFolder(root.path(), QStringLiteral("first"));
    const QString second = pathInFolder(root.path(), QStringLiteral("second"));
    ASSERT_TRUE(files::makeFolder(first));
    ASSERT_TRUE(files::makeFolder(second));
    const QStringList firstPhotos = makePhotos(first, 3000, "first");
    const QStringList secondPhotos = makePhotos(second, 3, "second");

    enum class Left { WithItsBatchesQueued, AfterTheFirstPass };
    for (const Left when : {Left::WithItsBatchesQueued, Left::AfterTheFirstPass}) {
        SCOPED_TRACE(when == Left::WithItsBatchesQueued ? "batches queued" : "after the first pass");
        FileChooser dialog(nullptr, FileChooser::Kind::OpenFile, QString(), first);
        dialog.show();
        FolderModel* model = entryModel(dialog);
        int rowsWhenLeft = -1;
        bool listingWhenLeft = false;
        // Lives as long as the dialog: the connection below also sees the second folder's rows.
        bool placed = false;
        auto leave = [&] {
            rowsWhenLeft = model->rowCount();
            listingWhenLeft = model->listing();
            dialog.setFolder(second);
        };
        switch (when) {
        case Left::WithItsBatchesQueued:
            // The first folder is read whole while the window's thread takes none of it.
            ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
            leave();
            break;
        case Left::AfterTheFirstPass: {
            // From the event loop, not from inside the model's signal.
            QObject::connect(model, &QAbstractItemModel::rowsInserted, &dialog, [&] {
                if (!std::exchange(placed, true))
                    QTimer::singleShot(0, &dialog, leave);
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.folder() == second; }, 20000));
            break;
        }
        }
        waitUntilListed(dialog);
        // Whatever the first listing could still send has been sent and handed to the loop.
        ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(20000));
        QCoreApplication::processEvents();
        EXPECT_TRUE(listingWhenLeft);
        EXPECT_LT(rowsWhenLeft, firstPhotos.size());
        const QStringList listed = shownNames(dialog);
        ASSERT_EQ(listed.filter(QStringLiteral("first ")).size(), 0) << "entries of the folder left";
        EXPECT_EQ(listed, secondPhotos);
    }
}

// A click on a column's header sorts by the names' places taken from the list's order by name,
// not by their collation keys; it must order every column exactly as the keys do. The same
// folder listed while the list stands in another column's order never takes those places, so
// each of its sorts compares the keys: the two models must agree after every click, and after
// an entry is added or renamed.
TEST_F(NamedEntries, AHeaderClickOrdersAsTheCollationKeysDo)
{
    ASSERT_TRUE(files::makeFolder(entry(gbkFolder)));
    ASSERT_TRUE(files::makeFolder(entry("b-folder")));
    const std::pair<QByteArray, int> made[] = {
        {gbkPicture, 30}, {"a.jpg", 10}, {"A.JPG", 10}, {"b.png", 20}, {"B.txt", 20},
        {"\xe7\x85\xa7\xe7\x89\x87.jpg", 10}, {"10.jpg", 30}, {"9.jpg", 0}, {"z", 5},
    };
    for (const auto& [name, size] : made)
        ASSERT_TRUE(files::writeWhole(entry(name), QByteArray(size, 'x')));
    auto rowsOf = [](const FolderModel& model) {
        QStringList paths;
        for (int row = 0; row < model.rowCount(); ++row)
            paths << model.path(model.index(row, 0));
        return paths;
    };
    auto listed = [](FolderModel& model) { return QTest::qWaitFor([&model] { return !model.listing(); }, 20000); };

    FolderModel byPlaces;                  // listed in name order: its clicks use the places
    FolderModel byKeys;                    // listed by size: its clicks compare the keys
    byKeys.sort(FolderModel::SizeColumn, Qt::DescendingOrder);
    ASSERT_TRUE(byPlaces.setFolder(root.path()) && byKeys.setFolder(root.path()));
    ASSERT_TRUE(listed(byPlaces) && listed(byKeys));
    ASSERT_EQ(byPlaces.rowCount(), 11);
    const std::pair<int, Qt::SortOrder> clicks[] = {
        {FolderModel::SizeColumn, Qt::AscendingOrder}, {FolderModel::TypeColumn, Qt::AscendingOrder},
        {FolderModel::TypeColumn, Qt::DescendingOrder}, {FolderModel::ModifiedColumn, Qt::AscendingOrder},
        {FolderModel::NameColumn, Qt::AscendingOrder}, {FolderModel::SizeColumn, Qt::DescendingOrder},
        {FolderModel::NameColumn, Qt::DescendingOrder}, // the next places are taken from this order
    };
    auto clickBoth = [&](const char* when) {
        for (const auto& [column, order] : clicks) {
            SCOPED_TRACE(testing::Message() << when << ": column " << column << (order == Qt::AscendingOrder ? " up" : " down"));
            byPlaces.sort(column, order);
            byKeys.sort(FolderModel::SizeColumn, Qt::DescendingOrder); // never by name: no places
            byKeys.sort(column, order);
            EXPECT_EQ(rowsOf(byPlaces), rowsOf(byKeys));
        }
    };
    clickBoth("as listed");
    // An entry made in the dialog, and one renamed there: the places taken before are void.
    ASSERT_TRUE(files::writeWhole(entry("0.jpg"), QByteArray(20, 'x')));
    ASSERT_TRUE(byPlaces.addEntry(QStringLiteral("0.jpg")) && byKeys.addEntry(QStringLiteral("0.jpg")));
    clickBoth("after an entry was added");
    const QModelIndex z = byPlaces.find(QStringLiteral("z"));
    ASSERT_TRUE(byPlaces.setData(z, QStringLiteral("a"), Qt::EditRole));
    byKeys.refresh();
    byKeys.sort(FolderModel::SizeColumn, Qt::DescendingOrder);
    ASSERT_TRUE(listed(byKeys));
    clickBoth("after an entry was renamed");
}
