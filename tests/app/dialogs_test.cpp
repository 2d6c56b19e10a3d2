// The real folder dialog opens where the user last chose a folder, in the home folder at first.
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "base/dialogs.h"

namespace {
// Answers the next folder dialog with `choice`, noting where it opened.
void answerNextFolderDialog(const QString& choice, QString& openedIn)
{
    QTimer::singleShot(0, [choice, &openedIn] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        openedIn = dialog->directory().absolutePath();
        dialog->setDirectory(choice);
        dialog->selectFile(choice);
        QMetaObject::invokeMethod(dialog, "accept");
    });
}
} // namespace

TEST(QtDialogsTest, TheFolderDialogOpensWhereTheLastChoiceWas)
{
    QTemporaryDir first;
    QTemporaryDir second;
    QtDialogs dialogs;
    QString openedIn;
    answerNextFolderDialog(first.path(), openedIn);
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QStringLiteral("选择文件或文件夹")), first.path());
    EXPECT_EQ(openedIn, QDir::homePath());

    answerNextFolderDialog(second.path(), openedIn);
    EXPECT_EQ(dialogs.chooseFolder(nullptr, QStringLiteral("选择目标目录")), second.path());
    EXPECT_EQ(openedIn, first.path());
}
