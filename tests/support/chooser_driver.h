#pragma once
// Driving the program's real file dialog through its widgets, as a user would: the dialog
// that opens next is handed to a test's hands, its entries found by their real paths.
#include <QApplication>
#include <QDialogButtonBox>
#include <QInputMethodEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <gtest/gtest.h>

#include "base/file_chooser.h"
#include "base/folder_model.h"

// Runs `drive` on the next file dialog once it is up. A warning of the dialog's own, or a
// dialog that `drive` left open, fails the test and is closed, so that it ends rather than waits.
inline void whenDialogOpens(std::function<void(FileChooser&)> drive)
{
    QTimer::singleShot(0, [drive] {
        auto* dialog = qobject_cast<FileChooser*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* warnings = new QTimer(dialog);
        QObject::connect(warnings, &QTimer::timeout, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                ADD_FAILURE() << "the dialog warned: " << box->text().toStdString();
                box->reject();
            }
        });
        warnings->start(10);
        drive(*dialog);
        if (dialog->isVisible()) {
            ADD_FAILURE() << "the dialog is still open in " << dialog->folder().toStdString();
            dialog->reject();
        }
    });
}

inline QTreeView* entryView(FileChooser& dialog)
{
    return dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
}

inline FolderModel* entryModel(FileChooser& dialog)
{
    return qobject_cast<FolderModel*>(entryView(dialog)->model());
}

// Until the folder shown is read whole: the dialog reads it off the GUI thread.
inline void waitUntilListed(FileChooser& dialog)
{
    FolderModel* model = entryModel(dialog);
    ASSERT_TRUE(QTest::qWaitFor([model] { return !model->listing(); }, 20000))
        << "still listing " << dialog.folder().toStdString();
}

// The entry whose real path is `path`, as the dialog lists it once the folder is read.
inline QModelIndex entryOf(FileChooser& dialog, const QString& path)
{
    waitUntilListed(dialog);
    QAbstractItemModel* model = entryView(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data(FolderModel::PathRole).toString() == path)
            return model->index(row, 0);
    return {};
}

inline QStringList shownNames(FileChooser& dialog)
{
    waitUntilListed(dialog);
    QStringList shown;
    QAbstractItemModel* model = entryView(dialog)->model();
    for (int row = 0; row < model->rowCount(); ++row)
        shown << model->index(row, 0).data().toString();
    return shown;
}

inline void clickEntry(FileChooser& dialog, const QModelIndex& entry, bool twice = false)
{
    QTreeView* view = entryView(dialog);
    view->scrollTo(entry); // as the user scrolls to an entry further down a long list
    const QPoint at = view->visualRect(entry).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    if (twice) {
        // As a window system sends it: the second press comes as the double click.
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }
}

// Chinese comes from an input method, as the user's typing does.
inline void typeInto(QWidget* box, const QString& text)
{
    QInputMethodEvent typed;
    typed.setCommitString(text);
    QApplication::sendEvent(box, &typed);
}

inline void clickAccept(FileChooser& dialog)
{
    auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
}

// Opens `folder` in the dialog, clicks the entry `path` and the accept button.
inline void pickEntry(FileChooser& dialog, const QString& folder, const QString& path)
{
    ASSERT_TRUE(dialog.setFolder(folder));
    const QModelIndex entry = entryOf(dialog, path);
    ASSERT_TRUE(entry.isValid()) << "not listed: " << path.toStdString();
    clickEntry(dialog, entry);
    clickAccept(dialog);
}
