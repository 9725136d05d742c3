// frmFiles: the Tags menu, the pop-up menus of the list and of the panel's
// lists, the double-click, and the guard that keeps the window still while a
// file command runs.
#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

#include "dirroll/fileops/bulk_ops.h"
#include "dirroll/fileops/file_commands.h"
#include "dirroll/fileops/tags.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"

namespace dr::ui {

using namespace dr::roll;

namespace {

// While a file command runs the engine lets window events through so Halt
// and the scroll bars work; every other click, key, shortcut, drop or pop-up
// would change the rows the command is walking, so it is swallowed here.
// Dialogs the command itself opens stay usable.
class InputGuard : public QObject {
public:
    // Installs the filter on the application object, so every event for every object in the
    // program passes through eventFilter before reaching its target. The destructor removes it
    // again. Because runFileOperation keeps the guard on its stack, the blocking lasts exactly as
    // long as one operation call. halt_ is the one widget of the main window that stays clickable.
    // The guard does not own it.
    explicit InputGuard(QWidget* halt) : halt_(halt) { qApp->installEventFilter(this); }
    ~InputGuard() override { qApp->removeEventFilter(this); }

protected:
    // Returning true swallows the event. Shortcuts are swallowed only while no modal dialog or
    // pop-up is active, so a dialog the command opens keeps its own shortcuts. Input events are
    // judged by their target widget. Targets that are not widgets get false and pass on. Every
    // other event type passes untouched.
    bool eventFilter(QObject* o, QEvent* e) override {
        switch (e->type()) {
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
            return !QApplication::activeModalWidget() && !QApplication::activePopupWidget();
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::Drop:
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* w = qobject_cast<QWidget*>(o);
            return w && !allowed(w); // window-system objects pass on to their widgets
        }
        default:
            return false;
        }
    }

private:
    // Walks from the target up through its parents and lets the event through if any of them is
    // the Halt button, the active modal widget, the active pop-up or a scroll bar. For example, a
    // click on a button inside a dialog the command opened finds the dialog among its ancestors
    // and passes. A click on a cell of the file list reaches the top-level window with no match
    // and is swallowed. When no modal widget or pop-up is active, those values are null and never
    // match a real parent.
    bool allowed(QWidget* w) const {
        QWidget* modal = QApplication::activeModalWidget();
        QWidget* popup = QApplication::activePopupWidget();
        for (QWidget* p = w; p; p = p->parentWidget()) {
            if (p == halt_ || p == modal || p == popup) return true;
            if (qobject_cast<QScrollBar*>(p)) return true;
        }
        return false;
    }
    QWidget* halt_;
};

// Adds an entry whose text is read as UTF-8 and gives it an object name. It returns the action so
// the caller can keep it in its member pointer.
QAction* popupEntry(QMenu* m, const char* name, const char* text) {
    QAction* a = m->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    return a;
}

} // namespace

// Every file command goes through here. The guard blocks window input only for the duration of
// runOperation. The tag-dependent entries are then re-enabled from the model, because the command
// may have tagged, untagged or removed rows. The result of runOperation is passed back unchanged.
bool frmFiles::runFileOperation(const std::function<void()>& f) {
    InputGuard guard(cmdHalt);
    const bool ran = runOperation(f);
    updateTagMenus();
    return ran;
}

// Collects the row numbers of fully selected rows, in the order the selection model reports them,
// which is not necessarily sorted. An empty selection gives an empty vector.
std::vector<size_t> frmFiles::selectedRows() const {
    std::vector<size_t> rows;
    for (const QModelIndex& i : lvwFiles->selectionModel()->selectedRows()) rows.push_back(static_cast<size_t>(i.row()));
    return rows;
}

// Entries that act on tagged rows are enabled only when UpdateTagMenus reports at least one tagged
// row. The clear-excluded entry is enabled if either the tag state or the model asks for it.
void frmFiles::updateTagMenus() {
    const TagMenuState s = UpdateTagMenus(model);
    for (QAction* a : {mnuUntagAll, mnuUntagSelected, mnuTagRemoveTagged, mnuTagMove, mnuTagCopy, mnuTagDelete,
                       mnuListMP3Tagged, mnuSearchTagged})
        a->setEnabled(s.anyTagged);
    mnuListRefreshClearExcluded->setEnabled(s.clearExcluded || model.clearExcludedEnabled);
}

// Depends on buildMenus having run first. It reuses the hidden Tags entries, the panel pop-ups and
// the exclude entry created there, and here it makes them visible and wires them up.
void frmFiles::createFileOpsMenus() {
    // The Tags menu was built with the others, hidden until its commands exist.
    for (QAction* a : mnuTags->actions()) a->setVisible(true);
    mnuTags->menuAction()->setVisible(true);

    pList = new QMenu(this);
    pList->setObjectName("pList");
    mnuPopUpListRemove = popupEntry(pList, "mnuPopUpListRemove", "Remove File from List");
    mnuPopUpListMove = popupEntry(pList, "mnuPopUpListMove", "Move File to a different Directory");
    mnuPopUpListCopy = popupEntry(pList, "mnuPopUpListCopy", "Make a copy of this file");
    mnuPopUpListRename = popupEntry(pList, "mnuPopUpListRename", "Rename File");
    mnuPopUpListDelete = popupEntry(pList, "mnuPopUpListDelete", "Delete File from Disk");
    pList->addSeparator();
    // The empty quotes are placeholders. showListPopup replaces all four texts with ones for the
    // clicked row before each showing.
    mnuPopUpListTagPath = popupEntry(pList, "mnuPopUpListTagPath", "Tag all listed files in ''");
    mnuPopUpListUntagPath = popupEntry(pList, "mnuPopUpListUntagPath", "UnTag all listed files in ''");
    mnuPopUpListTagXtn = popupEntry(pList, "mnuPopUpListTagXtn", "Tag all listed files of type ''");
    mnuPopUpListUntagXtn = popupEntry(pList, "mnuPopUpListUntagXtn", "UnTag all listed of type ''");
    pList->addSeparator();
    mnuPopUpListRefresh = popupEntry(pList, "mnuPopUpListRefresh", "Refresh List");
    // The panel's "Exclude this directory from the List" moves into the full pop-up.
    pList->addAction(mnuPopUpListExclude);
    mnuPopUpListExplore = popupEntry(pList, "mnuPopUpListExplore", "View this Directory in Explorer");
    delete mnuPopUpList;
    // From here on, mnuPopUpList and pList name the same full pop-up.
    mnuPopUpList = pList;

    // The panel's pop-ups gain their tag entries.
    pPaths = mnuPopUpPaths;
    pXtn = mnuPopUpXtn;
    for (QAction* a : {mnuPopUpPathsTag, mnuPopUpPathsUntag, mnuPopUpXtnTag, mnuPopUpXtnUntag}) a->setVisible(true);

    // The connections are made before the first refresh, so the initial enabled state already
    // matches the model.
    connectFileOpsCommands();
    updateTagMenus();
}

void frmFiles::connectFileOpsCommands() {
    // Each command is moved into its own slot lambda and runs through runFileOperation, so it gets
    // the input guard and the menu refresh.
    auto op = [this](QAction* a, std::function<void()> f) {
        connect(a, &QAction::triggered, this, [this, f = std::move(f)] { runFileOperation(f); });
    };
    op(mnuTagSelected, [this] { TagRows(model, selectedRows(), true); });
    op(mnuUntagSelected, [this] { TagRows(model, selectedRows(), false); });
    op(mnuTagAll, [this] { TagAllRows(model, true); });
    op(mnuUntagAll, [this] { TagAllRows(model, false); });
    op(mnuTagInvert, [this] { InvertAllTags(model); });
    op(mnuTagRemoveTagged, [this] { RemoveRowsByTag(model, true); });
    op(mnuTagRemoveUntagged, [this] { RemoveRowsByTag(model, false); });
    op(mnuTagMove, [this] { MoveTaggedFiles(model); });
    op(mnuTagCopy, [this] { CopyTaggedFiles(model); });
    op(mnuTagDelete, [this] { DeleteTaggedFiles(model); });
    // The enabled state is recomputed each time one of these menus opens, since tags can change
    // through paths that do not end in runFileOperation.
    for (QMenu* m : {mnuTags, mnuSearch, mnuList}) connect(m, &QMenu::aboutToShow, this, [this] { updateTagMenus(); });

    // The pop-up of the list acts on the row it was opened on.
    auto row = [this] { return static_cast<size_t>(popupRow_); };
    op(mnuPopUpListRemove, [this, row] { RemoveFileFromList(model, row()); });
    op(mnuPopUpListMove, [this, row] { MoveFileCommand(model, row()); });
    op(mnuPopUpListCopy, [this, row] { CopyFileCommand(model, row()); });
    op(mnuPopUpListRename, [this, row] { RenameFileCommand(model, row()); });
    op(mnuPopUpListDelete, [this, row] { DeleteFileCommand(model, row()); });
    op(mnuPopUpListTagPath, [this, row] { TagUntagByPath(model, model.files.text(row(), Path), true); });
    op(mnuPopUpListUntagPath, [this, row] { TagUntagByPath(model, model.files.text(row(), Path), false); });
    // The list pop-up turns the row's Type field into a type with RowTypeText. The panel's
    // extension pop-up below instead passes the chosen list text through PatternTypeText.
    op(mnuPopUpListTagXtn, [this, row] { TagUnTagByXTN(model, RowTypeText(model.files.field(row(), Type)), true); });
    op(mnuPopUpListUntagXtn, [this, row] { TagUnTagByXTN(model, RowTypeText(model.files.field(row(), Type)), false); });
    // Refresh is connected directly and does not get the input guard or the tag-menu refresh.
    connect(mnuPopUpListRefresh, &QAction::triggered, this, [this] { refreshCommand(); });
    op(mnuPopUpListExplore, [this, row] { ViewRowFolder(model, row()); });

    // popupText_ is the folder or extension text stored by showPathsPopup or showXtnPopup just
    // before the pop-up opened.
    op(mnuPopUpPathsTag, [this] { TagUntagByPath(model, popupText_, true); });
    op(mnuPopUpPathsUntag, [this] { TagUntagByPath(model, popupText_, false); });
    op(mnuPopUpXtnTag, [this] { TagUnTagByXTN(model, PatternTypeText(popupText_), true); });
    op(mnuPopUpXtnUntag, [this] { TagUnTagByXTN(model, PatternTypeText(popupText_), false); });
    // When the folder pop-up closes, the selection is cleared only in the list that opened it, as
    // recorded in popupSource_.
    connect(pPaths, &QMenu::aboutToHide, this, [this] {
        if (popupSource_ == lstPath) lstPath->clearSelection();
        else if (popupSource_ == lstAllPaths) lstAllPaths->clearSelection();
    });

    // With this policy, the table emits customContextMenuRequested with a position in its
    // viewport's coordinates. That is why showListPopup maps the position from the viewport.
    lvwFiles->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lvwFiles, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showListPopup(p); });
    // The folder lists' pop-up opens through the panel (popUpPaths), which
    // also explains the list of actual folders when nothing is chosen.
    lstXtn->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstXtn, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) { showXtnPopup(p); });

    connect(lvwFiles, &QTableView::doubleClicked, this, [this](const QModelIndex& i) {
        if (!i.isValid() || i.column() == FullFilename) return; // a double click on the box only tags
        // The row is copied into the command, so the command does not depend on the index staying
        // valid.
        const size_t r = static_cast<size_t>(i.row());
        runFileOperation([this, r] { LaunchRowFile(model, r); });
    });

    // A box ticked by hand changes what the tag entries may do.
    auto toggled = filesModel->onTagToggled;
    filesModel->onTagToggled = [this, toggled](int r, bool on) {
        if (toggled) toggled(r, on);
        updateTagMenus();
    };
}

// Nothing opens while an operation runs. A click on empty space falls back to the current row, and
// if there is none, no menu appears. The row is also checked against the model's size. The row is
// then made current and solely selected so the user sees which file the entries act on. The four
// tag texts and the enabled state of both untag entries come from ListPopupTagsFor for that row.
void frmFiles::showListPopup(const QPoint& pos) {
    if (operationRunning()) return;
    QModelIndex i = lvwFiles->indexAt(pos);
    if (!i.isValid()) i = lvwFiles->currentIndex();
    if (!i.isValid() || static_cast<size_t>(i.row()) >= model.files.size()) return;
    popupRow_ = i.row();
    lvwFiles->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const ListPopupTags t = ListPopupTagsFor(model, static_cast<size_t>(popupRow_));
    mnuPopUpListTagPath->setText(qs(t.tagPath));
    mnuPopUpListUntagPath->setText(qs(t.untagPath));
    mnuPopUpListTagXtn->setText(qs(t.tagType));
    mnuPopUpListUntagXtn->setText(qs(t.untagType));
    mnuPopUpListUntagPath->setEnabled(t.untagEnabled);
    mnuPopUpListUntagXtn->setEnabled(t.untagEnabled);
    pList->popup(lvwFiles->viewport()->mapToGlobal(pos));
}

// Serves both folder lists. For lstPath, the item under the cursor, or else the current item, is
// made current and its text kept. For lstAllPaths with nothing under the cursor and nothing
// current, no menu opens; instead the cmdAllPaths button is clicked. The source and text are
// stored before the pop-up opens, because its entries and its aboutToHide handler read them later.
void frmFiles::showPathsPopup(QWidget* source, const QPoint& pos) {
    if (operationRunning()) return;
    std::string text;
    if (source == lstPath) {
        QListWidgetItem* it = lstPath->itemAt(pos);
        if (!it) it = lstPath->currentItem();
        if (!it) return;
        lstPath->setCurrentItem(it);
        text = ss(it->text());
    } else {
        QModelIndex i = lstAllPaths->indexAt(pos);
        if (!i.isValid()) i = lstAllPaths->currentIndex();
        if (!i.isValid()) {
            cmdAllPaths->click(); // nothing chosen: what the list is
            return;
        }
        text = ss(i.data().toString());
    }
    popupSource_ = source;
    popupText_ = text;
    pPaths->popup(source == lstPath ? lstPath->viewport()->mapToGlobal(pos) : lstAllPaths->viewport()->mapToGlobal(pos));
}

// Uses the same popupText_ as the folder pop-up, but leaves popupSource_ unchanged. The menu is
// placed by mapping the position from the list's viewport.
void frmFiles::showXtnPopup(const QPoint& pos) {
    if (operationRunning()) return;
    QListWidgetItem* it = lstXtn->itemAt(pos);
    if (!it) it = lstXtn->currentItem();
    if (!it) return;
    popupText_ = ss(it->text());
    pXtn->popup(lstXtn->viewport()->mapToGlobal(pos));
}

} // namespace dr::ui
