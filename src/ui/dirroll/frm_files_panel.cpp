// The side panel on the left (the current profile's patterns, dates, folders,
// actual paths and exclusions) and the date-range choice of the top row.
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "common/launch.h"
#include "common/runtime.h"
#include "dirroll/core/listing.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/frm_files_measures.h"
#include "ui/dirroll/text_list_model.h"

namespace dr::ui {

using namespace dr::roll;
using namespace files_window;

namespace {
QDate toQDate(const DateTime& t) { return QDate(t.year, t.month, t.day); }
} // namespace

void frmFiles::buildPanel() {
    frameSpecs = new QGroupBox("File Specification Panel", central_);
    frameSpecs->setObjectName("frameSpecs");

    cmdHide = new QToolButton(frameSpecs);
    cmdHide->setObjectName("cmdHide");
    cmdHide->setText("X");
    cmdHide->setToolTip("Hide the Display Panel");

    // The two choosers come with the profile dialogs; until then the buttons
    // stand as headings of their lists.
    cmdExtension = new QPushButton("Displaying Files of Type", frameSpecs);
    cmdExtension->setObjectName("cmdExtension");
    cmdExtension->setEnabled(false);
    lstXtn = new QListWidget(frameSpecs);
    lstXtn->setObjectName("lstXtn");
    lstXtn->setFlow(QListView::TopToBottom);
    lstXtn->setWrapping(true);
    lstXtn->setResizeMode(QListView::Adjust);

    lblFrom = new QLabel("from", frameSpecs);
    lblFrom->setObjectName("lblFrom");
    lblTo = new QLabel("to", frameSpecs);
    lblTo->setObjectName("lblTo");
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
    cmdPath->setEnabled(false);
    lstPath = new QListWidget(frameSpecs);
    lstPath->setObjectName("lstPath");

    cmdAllPaths = new QPushButton("List of Actual Paths", frameSpecs);
    cmdAllPaths->setObjectName("cmdAllPaths");
    cmdAllPaths->setToolTip("This list of paths is the actual list after expanding wildcards in the above list");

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
    connect(cmbDateRange, qOverload<int>(&QComboBox::activated), this, [this](int i) { dateRangeActivated(i); });
    for (int i = 0; i < 2; ++i) {
        QDateEdit* d = DTPicker1[static_cast<size_t>(i)];
        connect(d, &QDateEdit::editingFinished, this, [this, i] { dateEdited(i); });
        connect(d->calendarWidget(), &QCalendarWidget::clicked, this, [this, i](QDate) {
            QTimer::singleShot(0, this, [this, i] { dateEdited(i); });
        });
    }
    connect(cmdHide, &QToolButton::clicked, this, [this] { hidePanel(); });
    connect(cmdAllPaths, &QPushButton::clicked, this, [this] {
        host().message("This is the complete list of paths after expanding\r\nany wildcards '*' in the list of folders "
                       "above.\r\n\r\nTo exclude any of these paths, select it from the list\r\nand click this button "
                       "again or right mouse click to show the menu",
                       "What is the List of 'Actual' Paths", Buttons::OK, Icon::Information);
    });
    connect(lstAllPaths, &QTreeView::doubleClicked, this, [this](const QModelIndex& i) {
        if (i.isValid()) LaunchDocument(ss(i.data().toString()));
    });
    for (QListWidget* l : {lstPath, lstXtn})
        connect(l, &QListWidget::itemClicked, l, [l](QListWidgetItem* it) { l->setToolTip(it->text()); });
    for (QTreeView* v : {lstAllPaths, lvExclude})
        connect(v, &QTreeView::clicked, v, [v](const QModelIndex& i) { v->setToolTip(i.data().toString()); });
}

void frmFiles::arrangePanel() {
    const int64_t w = kPanelWidth, inner = w - 120, h = toTwips(frameSpecs->height());
    const int64_t titleTop = 300;
    place(cmdHide, w - 60 - 270, 20, 270, 270);
    place(cmdExtension, 60, titleTop, inner, kButtonHeight);
    place(lstXtn, 60, titleTop + 345, inner, 900);
    lstXtn->setGridSize(QSize(std::max(20, toPx(inner) / 3 - 2), lstXtn->fontMetrics().height() + 2));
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
        const int64_t allH = std::max<int64_t>(300, h - (kExcludeHeight + allTop + bottomGap + 30));
        place(lstAllPaths, 60, allTop, inner, allH);
        place(lvExclude, 60, allTop + allH + 30, inner, kExcludeHeight);
    } else {
        lstAllPaths->hide();
        cmdAllPaths->hide();
        const int64_t pathH = std::max<int64_t>(300, h - lstPathTop - (kExcludeHeight + bottomGap + 30));
        place(lstPath, 60, lstPathTop, inner, pathH);
        place(lvExclude, 60, lstPathTop + pathH + 30, inner, kExcludeHeight);
    }
}

void frmFiles::toggleSpecPanel() {
    MenuTicks m = model.menus;
    int64_t splitter = model.splitterLeft;
    if (m.viewSpecs) {
        m.viewSpecs = false;
        frameSpecs->hide();
        listLeft_ = 0;
    } else {
        m.viewSpecs = true;
        const int64_t oldWidth = listWidthTw();
        frameSpecs->show();
        listLeft_ = kPanelWidth + kPanelGap;
        if (kPanelWidth + 2400 > oldWidth) splitter = kPanelWidth + 2400;
    }
    model.setMenus(m);
    SizeControls(splitter);
    arrangePanel();
    placeProgressBar();
}

void frmFiles::hidePanel() {
    setMenuTick(&MenuTicks::viewSpecs, false);
    frameSpecs->hide();
    listLeft_ = 0;
    resizeHandling();
}

void frmFiles::toggleActualPaths() {
    setMenuTick(&MenuTicks::viewActualPaths, !model.menus.viewActualPaths);
    resizeHandling();
}

// ---- The profile's lists and dates to the controls and back ------------------

void frmFiles::fillList(QListWidget* w, const std::vector<std::string>& items) {
    w->clear();
    for (const std::string& s : items) w->addItem(qs(s));
}

void frmFiles::syncDates() {
    const DateTime* d[2] = {&model.dtFrom, &model.dtTo};
    for (int i = 0; i < 2; ++i) {
        QSignalBlocker b(DTPicker1[static_cast<size_t>(i)]);
        if (d[i]->valid()) DTPicker1[static_cast<size_t>(i)]->setDate(toQDate(*d[i]));
    }
}

void frmFiles::syncDateRange() {
    QSignalBlocker b(cmbDateRange);
    cmbDateRange->setCurrentIndex(model.dateRangeIndex);
    cmbDateRange->setToolTip(model.dateRangeToolTip.empty()
                                 ? QStringLiteral("What date range the files must be in order to be shown")
                                 : qs(model.dateRangeToolTip));
}

void frmFiles::dateRangeActivated(int index) {
    if (!runOperation([this, index] { SelectDateRange(model, index); })) syncDateRange();
}

void frmFiles::dateEdited(int which) {
    QDate q = DTPicker1[static_cast<size_t>(which)]->date();
    DateTime& d = which == 0 ? model.dtFrom : model.dtTo;
    if (d.valid() && toQDate(d) == q) return;
    if (opDepth_ > 0 || closing_) {
        syncDates();
        return;
    }
    runOperation([&] {
        d.year = q.year();
        d.month = q.month();
        d.day = q.day();
        DatePickerChanged(model);
    });
}

} // namespace dr::ui
