#pragma once
// The program's folder and file-open dialog, laid out and worded like the toolkit's own
// (look-in box, back, forward, up, new folder, list and detail views, sidebar, name box,
// file types), but listing through the file layer: the toolkit's dialog leaves out every name
// that is not UTF-8, so a folder unpacked from a Chinese Windows archive could not be chosen.
// Names are shown as the grid shows them; the choice comes back with its real bytes.
#include <QDialog>
#include <QStringList>

class FolderModel;
class QAbstractItemView;
class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QListWidget;
class QStackedWidget;
class QToolButton;
class QTreeView;

class FileChooser : public QDialog {
    Q_OBJECT
public:
    // FolderOrArchive chooses a folder as Folder does, or a .zip archive listed beside the
    // folders, which the pages read like a folder.
    enum class Kind { Folder, FolderOrArchive, OpenFile };

    // `filter` as the toolkit's dialogs take it: "Pictures (*.jpg *.bmp);;All (*)", or bare
    // patterns; OpenFile only.
    FileChooser(QWidget* parent, Kind kind, const QString& title, const QString& folder, const QString& filter = {});

    // The folder shown, in the file layer's form.
    QString folder() const;
    // Shows `folder`, as a click in the sidebar would; false when it is no folder.
    bool setFolder(const QString& folder);
    // The chosen folder or file with its real bytes; empty until the dialog is accepted.
    const QString& chosen() const { return chosen_; }

    void accept() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWidgets();
    void buildSidebar();
    void setNameFilters(const QString& filter);
    bool go(const QString& folder, bool remember);
    void goBack();
    void goForward();
    void goUp();
    void createFolder();
    void showContextMenu(QAbstractItemView* view, const QPoint& at);
    void toggleHidden();
    void showFolderChain();
    // Makes the size, type and date columns wide enough for the texts listed.
    void fitColumns();
    void activate(const QModelIndex& index);
    void selectionChanged();
    QAbstractItemView* currentView() const;
    QModelIndex selectedEntry() const;
    // Shows an entry's name in the name box and keeps the entry it stands for.
    void showEntryName(const QModelIndex& entry);
    QString typedPath(const QString& text) const;
    void warnMissing(const QString& text);
    void finish(const QString& path);

    const Kind kind;
    FolderModel* model;
    QComboBox* lookInCombo = nullptr;
    QToolButton* backButton = nullptr;
    QToolButton* forwardButton = nullptr;
    QToolButton* toParentButton = nullptr;
    QToolButton* newFolderButton = nullptr;
    QToolButton* listModeButton = nullptr;
    QToolButton* detailModeButton = nullptr;
    QListWidget* sidebar = nullptr;
    QStackedWidget* stack = nullptr;
    QListView* listView = nullptr;
    QTreeView* treeView = nullptr;
    QLabel* fileNameLabel = nullptr;
    QLineEdit* fileNameEdit = nullptr;
    QComboBox* fileTypeCombo = nullptr;
    QStringList backHistory;
    QStringList forwardHistory;
    QList<QStringList> filterPatterns; // one list per entry of fileTypeCombo
    // The entry whose name the name box was given, with its real bytes, and the text it was
    // shown as: a GBK "测试" and a UTF-8 one read alike, and the box's text alone cannot say
    // which was picked once the selection is gone (a new listing clears it).
    QString nameBoxEntry;
    QString nameBoxText;
    QString chosen_;
};
