// The side panel on the left (the current profile's patterns, dates, folders,
// actual paths and exclusions) and the date-range choice of the top row.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "common/launch.h"
#include "common/runtime.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/profile_panel.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/dialogs/frm_edit_profile.h"
#include "ui/dirroll/frm_files_measures.h"
#include "ui/dirroll/text_list_model.h"

namespace dr::ui {

using namespace dr::roll;
using namespace files_window;

namespace {
QDate toQDate(const DateTime& t) { return QDate(t.year, t.month, t.day); }
} // namespace

// Creates the panel's widgets as children of frameSpecs without placing them: arrangePanel sets
// their geometry in twips and connectPanel wires them, so both must run after this.
void frmFiles::buildPanel() {
    frameSpecs = new QGroupBox("File Specification Panel", central_);
    frameSpecs->setObjectName("frameSpecs");

    cmdHide = new QToolButton(frameSpecs);
    cmdHide->setObjectName("cmdHide");
    cmdHide->setText("X");
    cmdHide->setToolTip("Hide the Display Panel");

    cmdExtension = new QPushButton("Displaying Files of Type", frameSpecs);
    cmdExtension->setObjectName("cmdExtension");
    lstXtn = new QListWidget(frameSpecs);
    lstXtn->setObjectName("lstXtn");
    // Top-to-bottom flow with wrapping fills the patterns in columns; the grid width that
    // arrangePanel sets (a third of the inner width) makes three of them.
    lstXtn->setFlow(QListView::TopToBottom);
    lstXtn->setWrapping(true);
    lstXtn->setResizeMode(QListView::Adjust);

    lblFrom = new QLabel("from", frameSpecs);
    lblFrom->setObjectName("lblFrom");
    lblTo = new QLabel("to", frameSpecs);
    lblTo->setObjectName("lblTo");
    // Picker 0 is the "from" date and picker 1 the "to" date; dateEdited and syncDates rely on
    // this order to pair them with model.dtFrom and model.dtTo.
    for (int i = 0; i < 2; ++i) {
        auto* d = new QDateEdit(frameSpecs);
        d->setObjectName(QStringLiteral("DTPicker1_%1").arg(i));
        d->setDisplayFormat("dd-MMM-yyyy");
        d->setCalendarPopup(true);
        d->setDateRange(QDate(100, 1, 1), QDate(9999, 12, 31));
        DTPicker1[static_cast<size_t>(i)] = d;
    }

    cmdPath = new QPushButton("from the folders..", frameSpecs);
    cmdPath->setObjectName("cmdPath");
    lstPath = new QListWidget(frameSpecs);
    lstPath->setObjectName("lstPath");
    // Folders and files dropped from the file manager (frmFiles::eventFilter).
    lstPath->viewport()->setAcceptDrops(true);
    // Drag and drop events reach the list's viewport, not the list itself, so the filter goes on
    // the viewport.
    lstPath->viewport()->installEventFilter(this);

    cmdAllPaths = new QPushButton("List of Actual Paths", frameSpecs);
    cmdAllPaths->setObjectName("cmdAllPaths");
    cmdAllPaths->setToolTip("This list of paths is the actual list after expanding wildcards in the above list");

    // Both views show model vectors through TextListModel; specChanged calls refresh on these two
    // models when the engine changes AllPaths or Exclusions.
    allPathsModel_ = new TextListModel(model.lstAllPaths, "List of Actual Paths", this);
    lstAllPaths = new QTreeView(frameSpecs);
    lstAllPaths->setObjectName("lstAllPaths");
    lstAllPaths->setModel(allPathsModel_);
    lstAllPaths->setRootIsDecorated(false);
    lstAllPaths->setUniformRowHeights(true);

    excludeModel_ = new TextListModel(model.lvExclude, "Exclude Paths with", this);
    lvExclude = new QTreeView(frameSpecs);
    lvExclude->setObjectName("lvExclude");
    lvExclude->setModel(excludeModel_);
    lvExclude->setRootIsDecorated(false);
    lvExclude->setUniformRowHeights(true);
}

void frmFiles::connectPanel() {
    // cmbDateRange, cmdEditProfile, lvwFiles and mnuPExcl are used here but not created in
    // buildPanel, so they must exist before this runs.
    connect(cmbDateRange, qOverload<int>(&QComboBox::activated), this, [this](int i) { dateRangeActivated(i); });
    for (int i = 0; i < 2; ++i) {
        QDateEdit* d = DTPicker1[static_cast<size_t>(i)];
        connect(d, &QDateEdit::editingFinished, this, [this, i] { dateEdited(i); });
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, [this, i](QDate) {
            // The call is put off to the event loop so that dateEdited reads the picker's date
            // after the click has been handled; if editingFinished also fires for the same date,
            // dateEdited's equality check makes the second call do nothing.
            QTimer::singleShot(0, this, [this, i] { dateEdited(i); });
        });
    }
    connect(cmdHide, &QToolButton::clicked, this, [this] { hidePanel(); });
    // The three hooks are filled with the real dialogs here; chooserCommand and the profile editor
    // go through them rather than the dialogs directly.
    runEditor = [this](ProfileEditor& e) { return runProfileEditorDialog(e, this); };
    runFolderChooser = runFolderChooserDialog;
    runPatternChooser = runPatternChooserDialog;
    connect(cmdEditProfile, &QToolButton::clicked, this, [this] { editProfileCommand(); });
    connect(cmdPath, &QPushButton::clicked, this, [this] { chooserCommand(SpecPart::Paths); });
    connect(cmdExtension, &QPushButton::clicked, this, [this] { chooserCommand(SpecPart::Patterns); });
    connect(cmdAllPaths, &QPushButton::clicked, this,
            [this] { popUpPaths("cmdAllPaths", cmdAllPaths->mapToGlobal(QPoint(0, cmdAllPaths->height()))); });
    connect(lstAllPaths, &QTreeView::doubleClicked, this, [](const QModelIndex& i) {
        // A double-click opens the entry only when it names an existing folder; other entries do
        // nothing.
        if (i.isValid() && IsActualFolder(ss(i.data().toString()))) LaunchDocument(ss(i.data().toString()));
    });
    for (QWidget* w : {static_cast<QWidget*>(lstPath), static_cast<QWidget*>(lstAllPaths),
                       static_cast<QWidget*>(lstXtn), static_cast<QWidget*>(lvwFiles)})
        w->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right-click chooses the entry under the pointer first.
    connect(lstPath, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // Without this the pop-up would act on whatever row was current before, not the one under
        // the pointer.
        if (QListWidgetItem* it = lstPath->itemAt(p)) lstPath->setCurrentItem(it);
        popUpPaths("lstPath", lstPath->viewport()->mapToGlobal(p));
    });
    connect(lstAllPaths, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        const QModelIndex i = lstAllPaths->indexAt(p);
        // An empty spot leaves the selection as it is; popUpPaths then decides from the selection
        // alone.
        if (i.isValid()) lstAllPaths->setCurrentIndex(i);
        popUpPaths("lstAllPaths", lstAllPaths->viewport()->mapToGlobal(p));
    });
    // The pattern list's and the file list's pop-ups open with the tags (frm_files_fileops.cpp).
    lvExclude->header()->setSectionsClickable(true);
    // Clicking the exclusion list's header opens mnuPExcl just below the header's left edge.
    connect(lvExclude->header(), &QHeaderView::sectionClicked, this, [this] {
        mnuPExcl->exec(lvExclude->header()->mapToGlobal(QPoint(0, lvExclude->header()->height())));
    });
    for (QListWidget* l : {lstPath, lstXtn})
        connect(l, &QListWidget::itemClicked, l, [l](QListWidgetItem* it) { l->setToolTip(it->text()); });
    for (QTreeView* v : {lstAllPaths, lvExclude})
        connect(v, &QTreeView::clicked, v, [v](const QModelIndex& i) { v->setToolTip(i.data().toString()); });
}

void frmFiles::arrangePanel() {
    // All sizes are in twips; the frame's current height h only drives the lists that stretch, the
    // rest stack from fixed offsets.
    const int64_t w = kPanelWidth, inner = w - 120, h = toTwips(frameSpecs->height());
    const int64_t titleTop = 300;
    // The hide button sits 60 twips in from the right edge: x = w - 330 for a 270-twip square.
    place(cmdHide, w - 60 - 270, 20, 270, 270);
    place(cmdExtension, 60, titleTop, inner, kButtonHeight);
    place(lstXtn, 60, titleTop + 345, inner, 900);
    // The cell is a third of the inner width in pixels minus 2, never below 20, and one font line
    // plus 2 high.
    lstXtn->setGridSize(QSize(std::max(20, toPx(inner) / 3 - 2), lstXtn->fontMetrics().height() + 2));
    // Worked stack: titleTop 300, lstXtn at 645 for 900, dates at 1575 and 1920, the folder button
    // at 2265 and lstPath from 2610.
    const int64_t datesTop = titleTop + 345 + 930;
    place(lblFrom, 60, datesTop, 420, kButtonHeight);
    place(DTPicker1[0], 500, datesTop, inner - 440, kButtonHeight);
    place(lblTo, 60, datesTop + 345, 420, kButtonHeight);
    place(DTPicker1[1], 500, datesTop + 345, inner - 440, kButtonHeight);
    const int64_t pathTop = datesTop + 690;
    place(cmdPath, 60, pathTop, inner, kButtonHeight);
    const int64_t lstPathTop = pathTop + 345;
    const int64_t bottomGap = 60;
    if (model.menus.viewActualPaths) {
        lstAllPaths->show();
        cmdAllPaths->show();
        place(lstPath, 60, lstPathTop, inner, 1030);
        const int64_t btnTop = lstPathTop + 1030 + 30;
        place(cmdAllPaths, 60, btnTop, inner, kButtonHeight);
        const int64_t allTop = btnTop + kButtonHeight + 30;
        // Whatever height is left above the exclusion list goes to the actual paths, at least 300
        // twips; in a short frame the 300 floor pushes lvExclude past the frame's bottom.
        const int64_t allH = std::max<int64_t>(300, h - (kExcludeHeight + allTop + bottomGap + 30));
        place(lstAllPaths, 60, allTop, inner, allH);
        place(lvExclude, 60, allTop + allH + 30, inner, kExcludeHeight);
    } else {
        lstAllPaths->hide();
        cmdAllPaths->hide();
        // Without the actual paths, lstPath takes the spare height instead, again at least 300
        // twips.
        const int64_t pathH = std::max<int64_t>(300, h - lstPathTop - (kExcludeHeight + bottomGap + 30));
        place(lstPath, 60, lstPathTop, inner, pathH);
        place(lvExclude, 60, lstPathTop + pathH + 30, inner, kExcludeHeight);
    }
}

// Works on a copy of the menu ticks and hands it to the model with setMenus; the layout steps
// follow so they see the new state.
void frmFiles::toggleSpecPanel() {
    MenuTicks m = model.menus;
    int64_t splitter = model.splitterLeft;
    if (m.viewSpecs) {
        m.viewSpecs = false;
        frameSpecs->hide();
        listLeft_ = 0;
    } else {
        m.viewSpecs = true;
        // Measured before the panel shows, so it is the list's width without the panel.
        const int64_t oldWidth = listWidthTw();
        frameSpecs->show();
        listLeft_ = kPanelWidth + kPanelGap;
        // If the list was narrower than the panel plus 2400 twips, the splitter moves to that
        // width so the list keeps room beside the panel.
        if (kPanelWidth + 2400 > oldWidth) splitter = kPanelWidth + 2400;
    }
    model.setMenus(m);
    SizeControls(splitter);
    // SizeControls must come first: arrangePanel reads frameSpecs' height, which the sizing sets.
    arrangePanel();
    placeProgressBar();
}

void frmFiles::hidePanel() {
    // The tick goes through setMenuTick and the layout through resizeHandling, unlike
    // toggleSpecPanel, which lays out itself.
    setMenuTick(&MenuTicks::viewSpecs, false);
    frameSpecs->hide();
    listLeft_ = 0;
    resizeHandling();
}

void frmFiles::toggleActualPaths() {
    // arrangePanel reads model.menus.viewActualPaths, so the tick has to change before
    // resizeHandling lays the panel out.
    setMenuTick(&MenuTicks::viewActualPaths, !model.menus.viewActualPaths);
    resizeHandling();
}

// ---- Changing the profile from the panel ---------------------------------------

void frmFiles::chooserCommand(SpecPart list) {
    // Refused while an operation runs or the window closes; the chooser dialog itself runs outside
    // runOperation and only its result is passed on to ChooserClosed.
    if (opDepth_ > 0 || closing_) return;
    const bool ok = (list == SpecPart::Paths ? runFolderChooser : runPatternChooser)(this);
    runOperation([&] { ChooserClosed(model, list, ok); });
}

void frmFiles::popUpPaths(const QString& tag, const QPoint& at) {
    // row is the list row the menu acts on (-1 for none) and folder decides whether the menu opens
    // at all.
    if (opDepth_ > 0) return;
    int row = -1;
    bool folder = false;
    if (tag == "lstPath") {
        // A current item counts only while it is selected, since a cleared selection can leave a
        // current item behind.
        row = lstPath->currentItem() && lstPath->currentItem()->isSelected() ? lstPath->currentRow() : -1;
        folder = row >= 0;
    } else {
        const QModelIndexList sel = lstAllPaths->selectionModel()->selectedRows();
        row = sel.isEmpty() ? -1 : sel.first().row();
        const auto isFolder = [this](size_t i) { return IsActualFolder(model.lstAllPaths[i]); };
        // Example: with no row selected but one folder in the list, the menu still opens, with row
        // -1 and the tag entries off.
        if (tag == "cmdAllPaths") { // the button asks whether the list holds any folder at all
            for (size_t i = 0; i < model.lstAllPaths.size() && !folder; ++i) folder = isFolder(i);
        } else {
            folder = row >= 0 && static_cast<size_t>(row) < model.lstAllPaths.size() && isFolder(static_cast<size_t>(row));
        }
    }
    if (!folder) {
        // For the actual paths an explanation is shown instead of the menu; for lstPath nothing
        // happens.
        if (tag != "lstPath") ShowActualPathsInfo();
        return;
    }
    // The button's tag is stored as "lstAllPaths", since both act on the same list.
    popUpPathsTag = tag == "lstPath" ? tag : QStringLiteral("lstAllPaths");
    popUpRow_ = row;
    // The tag entries act on the chosen folder; with none chosen they are off.
    popupText_.clear();
    if (tag == "lstPath" && row >= 0) popupText_ = ss(lstPath->item(row)->text());
    else if (tag != "lstPath" && row >= 0 && static_cast<size_t>(row) < model.lstAllPaths.size())
        popupText_ = model.lstAllPaths[static_cast<size_t>(row)];
    mnuPopUpPathsTag->setEnabled(!popupText_.empty());
    mnuPopUpPathsUntag->setEnabled(!popupText_.empty());
    // Not modal: the entries act on popUpRow_ and popupText_; the list's
    // selection is cleared when the menu closes.
    popupSource_ = tag == "lstPath" ? static_cast<QWidget*>(lstPath) : static_cast<QWidget*>(lstAllPaths);
    mnuPopUpPaths->popup(at);
}

void frmFiles::excludeThisDirectory() {
    // Nothing to do when the menu opened with no row chosen.
    if (popUpRow_ < 0) return;
    const auto row = static_cast<size_t>(popUpRow_);
    // A lstPath row removes that folder entry from the profile; an actual-path row excludes that
    // folder instead.
    const bool fromPaths = popUpPathsTag == "lstPath";
    runOperation([&] { fromPaths ? RemovePathEntry(model, row) : ExcludeActualFolder(model, row); });
}

void frmFiles::excludeListRow() {
    const QModelIndex i = lvwFiles->currentIndex();
    if (!i.isValid() || static_cast<size_t>(i.row()) >= model.files.size()) return;
    // The folder is taken from the current file row's Path field into its own string before the
    // operation starts.
    const std::string folder(model.files.field(static_cast<size_t>(i.row()), Path));
    runOperation([&] { ExcludeRowFolder(model, folder); });
}

void frmFiles::dropOnPaths(const std::vector<DroppedItem>& items) {
    // A refused drop is tried again every 200 ms until an operation accepts it; the items are held
    // by value in the timer's lambda.
    if (!runOperation([&] { DropOnPaths(model, items); }))
        QTimer::singleShot(200, this, [this, items] { dropOnPaths(items); }); // after the operation under way
}

// ---- The profile's lists and dates to the controls and back ------------------

void frmFiles::fillList(QListWidget* w, const std::vector<std::string>& items) {
    // Clears and refills, so the list's current item and selection are lost each time.
    w->clear();
    for (const std::string& s : items) w->addItem(qs(s));
}

void frmFiles::syncDates() {
    const DateTime* d[2] = {&model.dtFrom, &model.dtTo};
    for (int i = 0; i < 2; ++i) {
        // Blocking signals keeps setDate from calling dateEdited back; a model date that is not
        // valid leaves the picker showing its old date.
        QSignalBlocker b(DTPicker1[static_cast<size_t>(i)]);
        if (d[i]->valid()) DTPicker1[static_cast<size_t>(i)]->setDate(toQDate(*d[i]));
    }
}

void frmFiles::syncDateRange() {
    QSignalBlocker b(cmbDateRange);
    // Signals are blocked so setting the index does not run dateRangeActivated again.
    cmbDateRange->setCurrentIndex(model.dateRangeIndex);
    cmbDateRange->setToolTip(model.dateRangeToolTip.empty()
                                 ? QStringLiteral("What date range the files must be in order to be shown")
                                 : qs(model.dateRangeToolTip));
}

void frmFiles::dateRangeActivated(int index) {
    // When the operation is refused the box goes back to the model's index, so it never shows a
    // range the model did not take.
    if (!runOperation([this, index] { SelectDateRange(model, index); })) syncDateRange();
}

void frmFiles::dateEdited(int which) {
    QDate q = DTPicker1[static_cast<size_t>(which)]->date();
    DateTime& d = which == 0 ? model.dtFrom : model.dtTo;
    // Returns when the picker already shows the model's date, which happens when both
    // editingFinished and the calendar click report the same choice.
    if (d.valid() && toQDate(d) == q) return;
    if (opDepth_ > 0 || closing_) {
        // While busy or closing the edit is refused and the picker goes back to the model's date.
        syncDates();
        return;
    }
    // The day, month and year are written into dtFrom or dtTo inside the operation, then
    // DatePickerChanged takes the new date.
    runOperation([&] {
        d.year = q.year();
        d.month = q.month();
        d.day = q.day();
        DatePickerChanged(model);
    });
}

} // namespace dr::ui
