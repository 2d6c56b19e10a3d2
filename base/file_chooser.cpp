/*
 * Implements FileChooser, which lists one folder at a time through a FolderModel shared by a list
 * view and a tree view, and turns a pick or a typed name into a path with its real bytes. Every
 * move goes through go: it asks the model for the folder, then resets the name box, the look-in
 * chain, the history buttons and the sidebar highlight, while back and forward move folders
 * between two history lists. Picking an entry stores its path and shown text as a pair. accept
 * then resolves the name box through typedPath, checks the result with the file layer, and either
 * opens a folder, warns, or closes through finish, which sets chosen_.
 */
#include "base/file_chooser.h"

#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QSplitter>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>

#include "files/files.h"
#include "base/folder_model.h"
#include "files/text_bytes.h"

namespace {
// The toolkit's own words for its file dialog, from the translations the program loads.
QString dialogText(const char* text, const char* disambiguation = nullptr)
{
    // Looks the text up under the QFileDialog context, so the words match the toolkit's dialog
    // when its translation is loaded; without one the English source text comes back.
    return QCoreApplication::translate("QFileDialog", text, disambiguation);
}

// Cuts at the last slash: "/a/b" gives "/a", and "/a" (slash at 0) or a text with no slash (-1)
// gives "/".
QString parentOf(const QString& folder)
{
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : folder.left(slash);
}

// The item-data role that holds a folder path in the look-in box and in the sidebar.
enum { PathData = Qt::UserRole + 1 };
} // namespace

FileChooser::FileChooser(QWidget* parent, Kind kind, const QString& title, const QString& folder, const QString& filter)
    : QDialog(parent), kind(kind), model(new FolderModel(this))
{
    setObjectName(QStringLiteral("FileChooser"));
    // An untitled dialog is called "Find Directory" for both folder kinds and "Open" for a file
    // dialog.
    setWindowTitle(title.isEmpty() ? dialogText(kind != Kind::OpenFile ? "Find Directory" : "Open") : title);
    // Only the plain folder chooser lists folders alone; FolderOrArchive keeps files listed so
    // that the patterns set in setNameFilters can let .zip archives through.
    model->setFoldersOnly(kind == Kind::Folder);
    // The widgets must exist before setNameFilters and go, which fill the type box, the look-in
    // box, the buttons and the name box.
    buildWidgets();
    setNameFilters(filter);
    // No history is recorded for the starting folder; one that cannot be shown falls back to the
    // home folder.
    if (!go(folder, false))
        go(QDir::homePath(), false);
    resize(QSize(600, 416).expandedTo(sizeHint())); // where the toolkit's dialog opens
    fileNameEdit->setFocus(); // typing goes to the name box first, as in the toolkit's dialog
}

void FileChooser::buildWidgets()
{
    auto* grid = new QGridLayout(this);

    auto* lookInLabel = new QLabel(dialogText("Look in:"), this);
    lookInLabel->setObjectName(QStringLiteral("lookInLabel"));
    lookInCombo = new QComboBox(this);
    lookInCombo->setObjectName(QStringLiteral("lookInCombo"));
    lookInCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    lookInLabel->setBuddy(lookInCombo);
    // activated comes only from the user, not from showFolderChain refilling the box. Picking the
    // folder already shown reaches go with an unchanged target, so nothing is added to the
    // history.
    connect(lookInCombo, &QComboBox::activated, this,
            [this](int i) { go(lookInCombo->itemData(i, PathData).toString(), true); });

    // Builds one auto-raised tool button with the style's standard icon and a tooltip.
    auto tool = [this](const char* name, QStyle::StandardPixmap icon, const QString& tip) {
        auto* button = new QToolButton(this);
        button->setObjectName(QLatin1String(name));
        button->setIcon(style()->standardIcon(icon, nullptr, this));
        button->setToolTip(tip);
        button->setAutoRaise(true);
        return button;
    };
    backButton = tool("backButton", QStyle::SP_ArrowBack, dialogText("Back"));
    forwardButton = tool("forwardButton", QStyle::SP_ArrowForward, dialogText("Forward"));
    toParentButton = tool("toParentButton", QStyle::SP_FileDialogToParent, dialogText("Parent Directory"));
    newFolderButton = tool("newFolderButton", QStyle::SP_FileDialogNewFolder, dialogText("Create New Folder"));
    listModeButton = tool("listModeButton", QStyle::SP_FileDialogListView, dialogText("List View"));
    detailModeButton = tool("detailModeButton", QStyle::SP_FileDialogDetailedView, dialogText("Detail View"));
    // The two view buttons work as a pair: each click handler below checks one and unchecks the
    // other, and detail starts checked to match the tree view shown first.
    listModeButton->setCheckable(true);
    detailModeButton->setCheckable(true);
    detailModeButton->setChecked(true);
    connect(backButton, &QToolButton::clicked, this, &FileChooser::goBack);
    connect(forwardButton, &QToolButton::clicked, this, &FileChooser::goForward);
    connect(toParentButton, &QToolButton::clicked, this, &FileChooser::goUp);
    connect(newFolderButton, &QToolButton::clicked, this, &FileChooser::createFolder);
    auto* hiddenShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+H")), this);
    // The same toggle the context menu offers.
    connect(hiddenShortcut, &QShortcut::activated, this, &FileChooser::toggleHidden);

    auto* top = new QHBoxLayout;
    top->addWidget(lookInCombo);
    for (QToolButton* b : {backButton, forwardButton, toParentButton, newFolderButton, listModeButton, detailModeButton})
        top->addWidget(b);
    grid->addWidget(lookInLabel, 0, 0);
    // The look-in row spans columns 1 and 2, leaving column 0 for its label.
    grid->addLayout(top, 0, 1, 1, 2);

    auto* splitter = new QSplitter(this);
    splitter->setObjectName(QStringLiteral("splitter"));
    // Neither the sidebar nor the views can be dragged down to nothing.
    splitter->setChildrenCollapsible(false);
    sidebar = new QListWidget(splitter);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    buildSidebar();
    stack = new QStackedWidget(splitter);
    stack->setObjectName(QStringLiteral("stackedWidget"));
    listView = new QListView(stack);
    listView->setObjectName(QStringLiteral("listView"));
    listView->setModel(model);
    listView->setWrapping(true);
    listView->setResizeMode(QListView::Adjust);
    treeView = new QTreeView(stack);
    treeView->setObjectName(QStringLiteral("treeView"));
    treeView->setModel(model);
    // One selection for both views, so switching views keeps it.
    treeView->setSelectionModel(listView->selectionModel());
    treeView->setRootIsDecorated(false);
    // A flat listing: folders open by navigating, not by expanding in place.
    treeView->setItemsExpandable(false);
    treeView->setUniformRowHeights(true);
    treeView->setTextElideMode(Qt::ElideMiddle);
    treeView->setSortingEnabled(true);
    // The header's clicks sort through the model; names ascending to begin with.
    treeView->sortByColumn(FolderModel::NameColumn, Qt::AscendingOrder);
    const QFontMetrics fm(font());
    QHeaderView* header = treeView->header();
    header->setStretchLastSection(false);
    // The name column starts as wide as 26 'w' characters in the dialog's font.
    header->resizeSection(FolderModel::NameColumn, fm.horizontalAdvance(QStringLiteral("wwwwwwwwwwwwwwwwwwwwwwwwww")));
    // Where the toolkit's dialog starts, but measured on texts in the program's language;
    // each listing widens a column further when its texts need more (fitColumns).
    const QLocale language;
    // A date with two-digit month, day, hour and minute, so its short form is as wide as that
    // format gets.
    const QDateTime wideDate(QDate(2000, 12, 28), QTime(23, 58));
    // 1023 << 30 is 1023 × 2^30 bytes: four digits of one unit just before the next unit takes
    // over, so about as wide as a size text gets.
    header->resizeSection(FolderModel::SizeColumn, fm.horizontalAdvance(language.formattedDataSize(
        Q_INT64_C(1023) << 30, 2, QLocale::DataSizeTraditionalFormat)));
    header->resizeSection(FolderModel::TypeColumn, fm.horizontalAdvance(QStringLiteral("mp3Folder")));
    header->resizeSection(FolderModel::ModifiedColumn,
                          fm.horizontalAdvance(language.toString(wideDate, QLocale::ShortFormat)));
    // Once a listing is whole, the columns widen to the texts of the rows shown and of so
    // many more: measuring a text costs a few microseconds, and the toolkit's thousand rows
    // would hold the window for a frame or more.
    header->setResizeContentsPrecision(100);
    // Each listing the model reports through listed lets fitColumns widen the size, type and date
    // columns.
    connect(model, &FolderModel::listed, this, &FileChooser::fitColumns);
    // The same setup for both views: one row selected at a time, this dialog filtering their keys,
    // a double-click activating an entry, and each view added as a page of the stack.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(listView), static_cast<QAbstractItemView*>(treeView)}) {
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        // Only the edit key starts renaming; the context menu's Rename calls edit directly, which
        // does not depend on these triggers.
        view->setEditTriggers(QAbstractItemView::EditKeyPressed);
        view->installEventFilter(this);
        connect(view, &QAbstractItemView::doubleClicked, this, &FileChooser::activate);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The view is captured so that the menu maps its position and edits in the view it was
        // asked for.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) { showContextMenu(view, at); });
        stack->addWidget(view);
    }
    stack->setCurrentWidget(treeView);
    // Watching the list view's selection model covers both views, since it is the shared one.
    connect(listView->selectionModel(), &QItemSelectionModel::selectionChanged, this, &FileChooser::selectionChanged);
    // A renamed entry that is selected shows its new name in the name box, so that choosing
    // it does not look for the old one.
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex& to) {
        const QModelIndex entry = selectedEntry();
        // Only a change that covers the selected row refreshes the name box, and selectionChanged
        // still leaves it alone while the user is typing there.
        if (entry.isValid() && entry.row() >= from.row() && entry.row() <= to.row())
            selectionChanged();
    });
    connect(listModeButton, &QToolButton::clicked, this, [this] {
        stack->setCurrentWidget(listView);
        listModeButton->setChecked(true);
        detailModeButton->setChecked(false);
    });
    connect(detailModeButton, &QToolButton::clicked, this, [this] {
        stack->setCurrentWidget(treeView);
        listModeButton->setChecked(false);
        detailModeButton->setChecked(true);
    });
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Starting widths in pixels; with the stretch factors above, any extra width goes to the
    // views, not the sidebar.
    splitter->setSizes({70, 510});
    grid->addWidget(splitter, 1, 0, 1, 3);

    // The & marks the mnemonic letter that jumps to the buddy name box.
    fileNameLabel = new QLabel(kind != Kind::OpenFile ? dialogText("Directory:") : dialogText("File &name:"), this);
    fileNameLabel->setObjectName(QStringLiteral("fileNameLabel"));
    fileNameEdit = new QLineEdit(this);
    fileNameEdit->setObjectName(QStringLiteral("fileNameEdit"));
    fileNameLabel->setBuddy(fileNameEdit);
    // Typed names complete case-insensitively from the same model the views list.
    auto* completer = new QCompleter(model, this);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    fileNameEdit->setCompleter(completer);
    grid->addWidget(fileNameLabel, 2, 0);
    grid->addWidget(fileNameEdit, 2, 1);

    // A vertical button box in column 2, spanning the name row and the type row beside them.
    auto* buttonBox = new QDialogButtonBox(Qt::Vertical, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    QPushButton* acceptButton = buttonBox->addButton(QDialogButtonBox::Open);
    // The Open-role button keeps its role but reads "Choose" in the folder kinds.
    acceptButton->setText(kind != Kind::OpenFile ? dialogText("&Choose") : dialogText("&Open"));
    acceptButton->setDefault(true);
    buttonBox->addButton(QDialogButtonBox::Cancel);
    // accepted reaches the accept override, which checks the name box before anything closes.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &FileChooser::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &FileChooser::reject);
    grid->addWidget(buttonBox, 2, 2, 2, 1);

    auto* fileTypeLabel = new QLabel(dialogText("Files of type:"), this);
    fileTypeLabel->setObjectName(QStringLiteral("fileTypeLabel"));
    fileTypeCombo = new QComboBox(this);
    fileTypeCombo->setObjectName(QStringLiteral("fileTypeCombo"));
    fileTypeCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    fileTypeCombo->setMinimumContentsLength(10);
    fileTypeLabel->setBuddy(fileTypeCombo);
    connect(fileTypeCombo, &QComboBox::activated, this, [this](int i) {
        // filterPatterns holds one list per combo entry, so an index outside it has nothing to
        // apply.
        if (i < 0 || i >= filterPatterns.size())
            return;
        model->setNamePatterns(filterPatterns.at(i));
        // New patterns only take effect once the model lists the folder again.
        model->refresh();
    });
    grid->addWidget(fileTypeLabel, 3, 0);
    grid->addWidget(fileTypeCombo, 3, 1);
}

void FileChooser::buildSidebar()
{
    const QFileIconProvider icons;
    auto* computer = new QListWidgetItem(icons.icon(QAbstractFileIconProvider::Computer),
                                         QCoreApplication::translate("QFileSystemModel", "Computer"), sidebar);
    computer->setData(PathData, QStringLiteral("/"));
    const QString home = QDir::homePath();
    auto* homeItem = new QListWidgetItem(icons.icon(QFileInfo(home)), displayName(QFileInfo(home).fileName()), sidebar);
    homeItem->setData(PathData, home);
    // A sidebar click moves with history, like any other navigation.
    connect(sidebar, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { go(item->data(PathData).toString(), true); });
}

void FileChooser::setNameFilters(const QString& filter)
{
    // Both folder kinds ignore `filter`: the folder chooser shows a single "Directories" entry and
    // sets no patterns.
    if (kind == Kind::Folder) {
        fileTypeCombo->addItem(dialogText("Directories"));
        return;
    }
    if (kind == Kind::FolderOrArchive) {
        fileTypeCombo->addItem(QStringLiteral("文件夹或压缩包 (*.zip)"));
        // Files are narrowed to .zip names; the header says archives are listed beside the
        // folders.
        model->setNamePatterns({QStringLiteral("*.zip")});
        return;
    }
    // "Label (pattern pattern)" as the toolkit reads it; a filter without brackets is its
    // own patterns.
    static const QRegularExpression labelled(QStringLiteral("^(.*)\\(([^()]*)\\)$"));
    // No filter means the toolkit's "All Files (*)".
    const QString filters = filter.isEmpty() ? dialogText("All Files (*)") : filter;
    for (const QString& one : filters.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        // "Pictures (*.jpg *.bmp)" matches, and group 2 "*.jpg *.bmp" becomes ["*.jpg", "*.bmp"];
        // a bare "*.png *.gif" does not match and is split as it stands.
        const QRegularExpressionMatch m = labelled.match(one.trimmed());
        const QString patterns = m.hasMatch() ? m.captured(2) : one;
        // Appended in step with addItem below, so index i of filterPatterns belongs to entry i of
        // the combo.
        filterPatterns << patterns.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        fileTypeCombo->addItem(one);
    }
    // value(0) gives an empty list when the filter held no entries, e.g. only ";;".
    model->setNamePatterns(filterPatterns.value(0));
}

QString FileChooser::folder() const
{
    return model->folder();
}

bool FileChooser::setFolder(const QString& folder)
{
    // A folder set from outside is recorded in the history, as a sidebar click is.
    return go(folder, true);
}

bool FileChooser::go(const QString& folder, bool remember)
{
    const QString before = model->folder();
    // "/a/b/../c/" is cleaned to "/a/c"; an empty folder stays empty and is refused below.
    QString target = QDir::cleanPath(folder);
    // When the model refuses the folder, nothing else changes: history, name box and look-in box
    // stay as they were.
    if (target.isEmpty() || !model->setFolder(target))
        return false;
    // History grows only on a remembered move from a folder already shown to a different one; a
    // new move drops every forward step. E.g. at "/a", going to "/b" pushes "/a" and clears
    // forward.
    if (remember && !before.isEmpty() && before != target) {
        backHistory << before;
        forwardHistory.clear();
    }
    // The old folder's picked entry means nothing here, so the box and its remembered pair are
    // cleared together.
    fileNameEdit->clear();
    nameBoxEntry.clear();
    nameBoxText.clear();
    showFolderChain();
    backButton->setEnabled(!backHistory.isEmpty());
    forwardButton->setEnabled(!forwardHistory.isEmpty());
    // Only the root has no parent to go up to.
    toParentButton->setEnabled(target != QLatin1String("/"));
    sidebar->clearSelection();
    for (int i = 0; i < sidebar->count(); ++i)
        if (sidebar->item(i)->data(PathData).toString() == target)
            sidebar->item(i)->setSelected(true);
    return true;
}

void FileChooser::showFolderChain()
{
    // The folder shown and every folder above it, as in the toolkit's look-in box.
    const QFileIconProvider icons;
    const QIcon folderIcon = icons.icon(QAbstractFileIconProvider::Folder);
    lookInCombo->clear();
    QString at = model->folder();
    // For "/a/b" the box gets "/a/b", "/a" and "/", in that order. parentOf either shortens the
    // path or gives "/", so the loop always ends.
    for (;;) {
        lookInCombo->addItem(folderIcon, displayName(at));
        lookInCombo->setItemData(lookInCombo->count() - 1, at, PathData);
        if (at == QLatin1String("/"))
            break;
        at = parentOf(at);
    }
    lookInCombo->setCurrentIndex(0);
}

void FileChooser::goBack()
{
    if (backHistory.isEmpty())
        return;
    const QString from = model->folder();
    // go is told not to remember, because goBack itself moves the folder to the forward list, and
    // only when the move succeeds; a folder that can no longer be shown is dropped from the
    // history.
    if (go(backHistory.takeLast(), false))
        forwardHistory << from;
    // Set again here because go updates the buttons only when it succeeds.
    backButton->setEnabled(!backHistory.isEmpty());
    forwardButton->setEnabled(!forwardHistory.isEmpty());
}

void FileChooser::goForward()
{
    if (forwardHistory.isEmpty())
        return;
    const QString from = model->folder();
    if (go(forwardHistory.takeLast(), false))
        backHistory << from;
    backButton->setEnabled(!backHistory.isEmpty());
    forwardButton->setEnabled(!forwardHistory.isEmpty());
}

void FileChooser::goUp()
{
    // At the root parentOf gives "/" again; go then shows the same folder and records nothing,
    // since before equals target.
    go(parentOf(model->folder()), true);
}

void FileChooser::createFolder()
{
    const QString base = dialogText("New Folder");
    QString name = base;
    // Tries "New Folder", then "New Folder2", "New Folder3" and so on, until a name is free.
    for (qlonglong suffix = 2; files::pathExists(pathInFolder(model->folder(), name)); ++suffix)
        name = base + QString::number(suffix);
    // If either the folder cannot be made or the model cannot list it, nothing is selected or
    // edited.
    if (!files::makeFolder(pathInFolder(model->folder(), name)) || !model->addEntry(name))
        return;
    const QModelIndex made = model->find(name);
    currentView()->setCurrentIndex(made);
    // Opens the name for editing at once, so the new folder can be renamed.
    currentView()->edit(made);
}

void FileChooser::showContextMenu(QAbstractItemView* view, const QPoint& at)
{
    // The toolkit's menu less "Delete": a dialog for choosing deletes nothing.
    const QModelIndex entry = view->indexAt(at).siblingAtColumn(FolderModel::NameColumn);
    QMenu menu(view);
    QAction* rename = menu.addAction(dialogText("&Rename"));
    rename->setEnabled(entry.isValid());
    connect(rename, &QAction::triggered, view, [view, entry] { view->edit(entry); });
    menu.addSeparator();
    QAction* hidden = menu.addAction(dialogText("Show &hidden files"));
    hidden->setCheckable(true);
    hidden->setChecked(model->showsHidden());
    connect(hidden, &QAction::triggered, this, &FileChooser::toggleHidden);
    connect(menu.addAction(dialogText("&New Folder")), &QAction::triggered, this, &FileChooser::createFolder);
    // Item views report the request position in viewport coordinates, so it is mapped from the
    // viewport.
    menu.exec(view->viewport()->mapToGlobal(at));
}

void FileChooser::toggleHidden()
{
    model->setShowHidden(!model->showsHidden());
    // The model lists the folder again to apply the new setting.
    model->refresh();
}

void FileChooser::fitColumns()
{
    // Widened only, never narrowed, so that a width the user gave a column stays.
    QHeaderView* header = treeView->header();
    // Called through the base class, where sizeHintForColumn is public.
    const QAbstractItemView* view = treeView;
    for (int c : {FolderModel::SizeColumn, FolderModel::TypeColumn, FolderModel::ModifiedColumn}) {
        // The wider of the rows' texts (measured within the header's precision) and the header
        // label; the name column is left as it is.
        const int wanted = std::max(view->sizeHintForColumn(c), header->sectionSizeHint(c));
        if (header->sectionSize(c) < wanted)
            header->resizeSection(c, wanted);
    }
}

QAbstractItemView* FileChooser::currentView() const
{
    // The stack holds only the two views, so the cast always fits.
    return static_cast<QAbstractItemView*>(stack->currentWidget());
}

QModelIndex FileChooser::selectedEntry() const
{
    // Single selection on the shared model gives at most one row.
    const QModelIndexList rows = listView->selectionModel()->selectedRows(FolderModel::NameColumn);
    return rows.isEmpty() ? QModelIndex() : rows.constFirst();
}

void FileChooser::activate(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    // A folder is entered; a file is selected, named in the box and accepted, where typedPath
    // finds it again through the remembered pair.
    if (model->isFolder(index)) {
        go(model->path(index), true);
        return;
    }
    currentView()->setCurrentIndex(index.siblingAtColumn(FolderModel::NameColumn));
    showEntryName(index.siblingAtColumn(FolderModel::NameColumn));
    accept();
}

void FileChooser::selectionChanged()
{
    const QModelIndex entry = selectedEntry();
    // As in the toolkit's dialog: a folder picked in a file dialog is a way in, not a name.
    if (entry.isValid() && (kind != Kind::OpenFile || !model->isFolder(entry)) && !fileNameEdit->hasFocus())
        showEntryName(entry);
}

void FileChooser::showEntryName(const QModelIndex& entry)
{
    // The shown text and the real path are kept as a pair; typedPath trusts the path only while
    // the box still shows that text.
    nameBoxText = entry.data().toString();
    nameBoxEntry = model->path(entry);
    fileNameEdit->setText(nameBoxText);
    // The chooser of a folder or an archive names a file when an archive is picked.
    if (kind == Kind::FolderOrArchive)
        fileNameLabel->setText(model->isFolder(entry) ? dialogText("Directory:") : dialogText("File &name:"));
}

QString FileChooser::typedPath(const QString& text) const
{
    // The entry picked is meant while the box shows its name, even if another entry reads
    // alike (a GBK "测试" beside a UTF-8 one): it goes back with its own bytes, unguessed.
    if (!nameBoxEntry.isEmpty() && text == nameBoxText)
        return nameBoxEntry;
    // Next, the selected entry when the typed text matches its shown name.
    const QModelIndex selected = selectedEntry();
    if (selected.isValid() && selected.data().toString() == text)
        return model->path(selected);
    QString path = text;
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/"))) {
        // "~" and "~/pics" become the home folder and home + "/pics".
        path = QDir::homePath() + path.mid(1);
    } else if (!path.startsWith(QLatin1Char('/'))) {
        // A relative name first tries an entry listed under that name, then is joined to the shown
        // folder.
        const QModelIndex listed = model->find(text);
        if (listed.isValid())
            return model->path(listed);
        path = pathInFolder(model->folder(), path);
    }
    // Typed by hand: parts typed as they are shown lead to the entries with their real bytes.
    return files::recoverChosenPath(QDir::cleanPath(path));
}

void FileChooser::warnMissing(const QString& text)
{
    const char* message = kind != Kind::OpenFile
        ? "%1\nDirectory not found.\nPlease verify the correct directory name was given."
        : "%1\nFile not found.\nPlease verify the correct file name was given.";
    // The toolkit's message is translated first; %1 is then filled with the text as typed.
    QMessageBox::warning(this, windowTitle(), dialogText(message).arg(text));
}

void FileChooser::finish(const QString& path)
{
    // Set before closing, so chosen() already holds the path when exec returns.
    chosen_ = path;
    QDialog::accept();
}

void FileChooser::accept()
{
    // With an empty box, a folder chooser takes the folder shown, and a file dialog enters a
    // selected folder and stays open.
    const QString text = fileNameEdit->text();
    if (text.isEmpty()) {
        const QModelIndex entry = selectedEntry();
        if (kind != Kind::OpenFile)
            finish(model->folder());
        else if (model->isFolder(entry))
            go(model->path(entry), true);
        return;
    }
    const QString path = typedPath(text);
    files::EntryFacts facts;
    // A path the file layer cannot find only warns; the dialog stays open.
    if (!files::entryFacts(path, facts)) {
        warnMissing(text);
        return;
    }
    if (kind != Kind::OpenFile) {
        // A folder chooser takes folders, and in FolderOrArchive also a name the file layer calls
        // an archive; anything else warns.
        if (facts.isFolder || (kind == Kind::FolderOrArchive && files::isArchiveName(path)))
            finish(path);
        else
            warnMissing(text);
        return;
    }
    if (facts.isFolder)
        go(path, true); // a folder typed into a file dialog is opened, as in the toolkit's
    else
        finish(path);
}

bool FileChooser::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the two views are handled here; everything else goes on as usual.
    if (event->type() != QEvent::KeyPress || (watched != listView && watched != treeView))
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    auto* view = static_cast<QAbstractItemView*>(watched);
    // Keys typed into a name being edited reach the view too when the editor lets them pass.
    const bool editing = !view->hasFocus();
    switch (key->key()) {
    case Qt::Key_Backspace:
        // Backspace goes up, unless a name is being edited.
        if (editing)
            return false;
        goUp();
        return true;
    case Qt::Key_Left:
        // Only Alt+Left goes back; a plain Left still moves within the view.
        if (editing || key->modifiers() != Qt::AltModifier)
            return false;
        goBack();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Taken here: left to the dialog, Enter would open a folder and then choose it too.
        // Enter that ends editing a name comes up from the editor: the view commits the name,
        // and nothing else happens.
        if (editing)
            return true;
        // The current entry is activated; with none, the name box is accepted.
        if (view->currentIndex().isValid())
            activate(view->currentIndex());
        else
            accept();
        return true;
    default:
        // Other keys reach the view untouched.
        return false;
    }
}
