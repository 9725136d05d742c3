/*
 * Builds the folder-choosing dialog over a FolderChooser. The drive box and the folder tree pick a
 * folder, and the disabled file list and the path label show what that folder holds. Add, Browse,
 * double-click, Enter or a drop hand folders to the chooser. The chooser owns the list: after each
 * change fill rebuilds lstDir from it, with loading_ set so that the rebuild's check-state signals
 * are not taken as user ticks. OK accepts the dialog only when the chooser's ok() succeeds.
 */
#include "ui/dirroll/dialogs/frm_chose_directory.h"

#include <QItemSelectionModel>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/runtime.h"
#include "platform/platform.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/dropped_items.h"

namespace dr::ui {

using dr::roll::FolderChooser;

frmChoseDirectory::frmChoseDirectory(QWidget* parent) : QDialog(parent) {
    setObjectName("frmChoseDirectory");
    setWindowTitle("Chose List of Paths");
    setModal(true);

    Drive1 = new QComboBox(this);
    Drive1->setObjectName("Drive1");
    // Lists each volume root the platform reports, and puts "/" first when no volume is the root
    // itself.
    for (const Volume& v : platform().volumes()) Drive1->addItem(qs(v.root));
    if (Drive1->findText("/") < 0) Drive1->insertItem(0, "/");

    // Both views read the folders in Qt's gatherer thread, so a slow mount
    // does not stop the dialog.
    dirs_ = new QFileSystemModel(this);
    // Only folders, without "." and "..", so the tree never shows files.
    dirs_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    dirs_->setRootPath("/");
    Dir1 = new QTreeView(this);
    Dir1->setObjectName("Dir1");
    Dir1->setModel(dirs_);
    // Hides every column after the name, so only folder names show.
    for (int c = 1; c < dirs_->columnCount(); ++c) Dir1->hideColumn(c);
    Dir1->setHeaderHidden(true);
    // Several folders may be selected at once; Add takes all of them.
    Dir1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // eventFilter reads Return in Dir1 and Delete in lstDir.
    Dir1->installEventFilter(this);

    files_ = new QFileSystemModel(this);
    // Hidden and system files are listed too, so the label's count includes them.
    files_->setFilter(QDir::Files | QDir::Hidden | QDir::System);
    File1 = new QListView(this);
    File1->setObjectName("File1");
    File1->setModel(files_);
    // Disabled: the list only shows the current folder's files and nothing can be picked from it.
    File1->setEnabled(false);
    lblPath = new QLabel(this);
    lblPath->setObjectName("lblPath");
    lblPath->setWordWrap(true);

    cmdNetworkAdd = new QPushButton("&Browse", this);
    cmdNetworkAdd->setObjectName("cmdNetworkAdd");
    cmdNetworkAdd->setToolTip("Click here to browse manually, including for Network folders");
    const char* texts[2] = {"&Add", "&Remove"};
    for (int i = 0; i < 2; ++i) {
        auto* b = new QPushButton(texts[i], this);
        b->setObjectName(QStringLiteral("cmdToolbar_%1").arg(i));
        b->setToolTip(i == 0 ? "Add a file to the list" : "This does NOT delete the file from the Hard disk");
        // Not auto-default, so Enter stays with OK rather than going to whichever of these buttons
        // was focused last.
        b->setAutoDefault(false);
        cmdToolbar[static_cast<size_t>(i)] = b;
    }

    lblList = new QLabel("List of Directorys", this);
    lblList->setObjectName("lblList");
    lblSubDirs = new QLabel("Includes Sub Directorys", this);
    lblSubDirs->setObjectName("lblSubDirs");
    lblSubDirs->setStyleSheet("color: red");
    lstDir = new QTreeWidget(this);
    lstDir->setObjectName("lstDir");
    lstDir->setHeaderLabels({"List of Directories"});
    lstDir->setRootIsDecorated(false);
    lstDir->installEventFilter(this);
    // Drops land on the viewport, so the viewport accepts them and eventFilter reads the
    // viewport's events.
    lstDir->viewport()->setAcceptDrops(true);
    lstDir->viewport()->installEventFilter(this);

    cmdOK = new QPushButton("&OK", this);
    cmdOK->setObjectName("cmdOK");
    cmdOK->setDefault(true);
    cmbCancel = new QPushButton("&Cancel", this);
    cmbCancel->setObjectName("cmbCancel");
    cmbCancel->setAutoDefault(false);

    auto* left = new QVBoxLayout;
    left->addWidget(Drive1);
    left->addWidget(Dir1, 3);
    left->addWidget(lblPath);
    left->addWidget(File1, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    middle->addWidget(cmdToolbar[0]);
    middle->addWidget(cmdToolbar[1]);
    middle->addWidget(cmdNetworkAdd);
    middle->addStretch(1);
    // "Includes Sub Directorys" stands over the check boxes.
    auto* labels = new QVBoxLayout;
    labels->setSpacing(0);
    labels->addWidget(lblList);
    labels->addWidget(lblSubDirs);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmbCancel);
    auto* right = new QVBoxLayout;
    right->addLayout(labels);
    right->addWidget(lstDir, 1);
    right->addLayout(buttons);
    auto* all = new QHBoxLayout(this);
    all->addLayout(left, 1);
    all->addLayout(middle);
    all->addLayout(right, 1);
    resize(760, 480);

    connect(Drive1, qOverload<int>(&QComboBox::activated), this, &frmChoseDirectory::driveChanged);
    connect(Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { folderChanged(); });
    connect(Dir1, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        addFolders({ss(dirs_->filePath(i))});
    });
    // The gatherer fills the file list later, so the count is taken again each time a folder
    // finishes loading.
    connect(files_, &QFileSystemModel::directoryLoaded, this, [this] { countFiles(); });
    // The tree fills in the background: keep the current folder in sight
    // while the folders above it arrive.
    connect(dirs_, &QFileSystemModel::directoryLoaded, this, [this](const QString& path) {
        // Matches the loaded path itself or any parent of it; the added '/' keeps "/home/a" from
        // matching "/home/ab".
        const QString cur = currentFolder();
        if (!cur.isEmpty() && (cur == path || cur.startsWith(path.endsWith('/') ? path : path + '/')))
            Dir1->scrollTo(Dir1->currentIndex(), QAbstractItemView::PositionAtCenter);
    });
    connect(cmdToolbar[0], &QPushButton::clicked, this, &frmChoseDirectory::addClicked);
    connect(cmdToolbar[1], &QPushButton::clicked, this, &frmChoseDirectory::removeClicked);
    connect(cmdNetworkAdd, &QPushButton::clicked, this, &frmChoseDirectory::browseClicked);
    connect(cmdOK, &QPushButton::clicked, this, &frmChoseDirectory::okClicked);
    connect(cmbCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(lstDir, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* it) {
        // Ignores the itemChanged signals that fill emits while it sets check states; without
        // this, each rebuild would feed its own ticks back to the chooser.
        if (loading_) return;
        const int row = lstDir->indexOfTopLevelItem(it);
        chooser_.setTicked(static_cast<size_t>(row), it->checkState(0) == Qt::Checked);
        // Rebuilds from the chooser so the list shows its state after the tick, then reselects the
        // same row, which clear() had dropped.
        fill();
        lstDir->setCurrentItem(lstDir->topLevelItem(row));
    });

    // Loads the chooser's saved list before the first fill; the tree then opens at the home
    // folder.
    chooser_.load();
    fill();
    showFolder(QDir::homePath());
}

void frmChoseDirectory::fill() {
    loading_ = true;
    lstDir->clear();
    for (const dr::roll::FolderItem& i : chooser_.items()) {
        auto* it = new QTreeWidgetItem(lstDir, {qs(i.text)});
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        it->setCheckState(0, i.ticked ? Qt::Checked : Qt::Unchecked);
    }
    loading_ = false;
}

QString frmChoseDirectory::currentFolder() const {
    const QModelIndex i = Dir1->currentIndex();
    return i.isValid() ? dirs_->filePath(i) : QString();
}

void frmChoseDirectory::showFolder(const QString& folder) {
    const QModelIndex i = dirs_->index(folder);
    if (!i.isValid()) return;
    // The shown folder alone is chosen: Add takes every chosen folder.
    Dir1->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Dir1->scrollTo(i);
    Dir1->expand(i);
}

void frmChoseDirectory::driveChanged(int index) {
    const QString drive = Drive1->itemText(index);
    const QModelIndex i = dirs_->index(drive);
    // An unknown or unreadable drive shows a message and leaves the tree where it was.
    if (!i.isValid() || !QDir(drive).isReadable()) {
        host().message("Drive cannot be accessed   -  " + ss(drive));
        return;
    }
    showFolder(drive);
}

void frmChoseDirectory::folderChanged() {
    const QString folder = currentFolder();
    if (folder.isEmpty()) return;
    // Roots the file list at the new folder. The count may be partial until directoryLoaded calls
    // countFiles again.
    File1->setRootIndex(files_->setRootPath(folder));
    lblPath->clear();
    countFiles();
}

void frmChoseDirectory::countFiles() {
    const QString folder = currentFolder();
    // Counts only when the file list is rooted at the tree's current folder, so a load signal for
    // another folder changes nothing.
    if (folder.isEmpty() || files_->rootPath() != folder) return;
    if (!QDir(folder).isReadable()) {
        lblPath->setText("Drive cannot be accessed   -  " + folder);
        return;
    }
    // rowCount under the root index is the number of files loaded so far.
    const int n = files_->rowCount(files_->index(folder));
    lblPath->setText(qs(FolderChooser::FilesInText(static_cast<size_t>(n), ss(folder))));
}

void frmChoseDirectory::addFolders(const std::vector<std::string>& folders) {
    // When the chooser adds nothing, the list and its selection stay as they were.
    if (chooser_.addAll(folders) == 0) return;
    fill();
    // Selects the last row after the rebuild.
    lstDir->setCurrentItem(lstDir->topLevelItem(lstDir->topLevelItemCount() - 1));
}

void frmChoseDirectory::addClicked() {
    std::vector<std::string> folders;
    for (const QModelIndex& i : Dir1->selectionModel()->selectedRows()) folders.push_back(ss(dirs_->filePath(i)));
    // With nothing selected, the current folder is added on its own.
    if (folders.empty() && !currentFolder().isEmpty()) folders.push_back(ss(currentFolder()));
    addFolders(folders);
}

void frmChoseDirectory::browseClicked() {
    // Only an Added result changes the list, so only then is it rebuilt.
    if (chooser_.browse() != FolderChooser::AddResult::Added) return;
    fill();
}

void frmChoseDirectory::removeClicked() {
    QTreeWidgetItem* it = lstDir->currentItem();
    if (!it) return;
    const int row = lstDir->indexOfTopLevelItem(it);
    chooser_.remove(static_cast<size_t>(row));
    fill();
    // Keeps the selection at the same row, or at the new last row: removing row 4, the last of
    // five, selects row 3.
    if (lstDir->topLevelItemCount() > 0)
        lstDir->setCurrentItem(lstDir->topLevelItem(std::min(row, lstDir->topLevelItemCount() - 1)));
}

void frmChoseDirectory::okClicked() {
    if (chooser_.ok()) accept();
}

bool frmChoseDirectory::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Return or Enter in the tree adds the selected folders instead of pressing the default OK
        // button.
        if (o == Dir1 && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            addClicked();
            return true;
        }
        if (o == lstDir && key == Qt::Key_Delete) {
            removeClicked();
            return true;
        }
    }
    if (o == lstDir->viewport()) {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            // Only drags that carry URLs are accepted; returning true in either case keeps the
            // tree's own drag handling out.
            if (d->mimeData()->hasUrls()) d->acceptProposedAction();
            return true;
        }
        if (e->type() == QEvent::Drop) {
            auto* d = static_cast<QDropEvent*>(e);
            // Collected while the drop event is still alive; the deferred lambda below keeps its
            // own copy.
            std::vector<std::string> folders;
            for (const dr::roll::DroppedItem& it : droppedItems(d->mimeData()))
                if (it.isPath) folders.push_back(dr::roll::DroppedFolder(it.text, it.isDir));
            d->acceptProposedAction();
            // After the drop returns, so a box cannot hold up the file manager.
            QTimer::singleShot(0, this, [this, folders] { addFolders(folders); });
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

} // namespace dr::ui
