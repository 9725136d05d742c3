// The window's controls: the top row, the file list, the splitter, the viewer
// area and the status bar, and what their signals call.
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

#include "dirroll/core/listing.h"
#include "ui/common/twips.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/viewers/text_pane.h"

namespace dr::ui {

using namespace dr::roll;

void frmFiles::buildControls() {
    // The window's eventFilter receives the events of this widget, of the list and its viewport,
    // and of imgSplitter; those four filters are installed in this function.
    central_ = new QWidget(this);
    central_->setObjectName("frmFilesClient");
    setCentralWidget(central_);
    central_->installEventFilter(this);

    cmdEditProfile = new QToolButton(central_);
    cmdEditProfile->setObjectName("cmdEditProfile");
    cmdEditProfile->setText("...");
    cmdEditProfile->setToolTip("Edit Profile");

    cmdProfile = new QComboBox(central_);
    cmdProfile->setObjectName("cmdProfile");
    cmdProfile->setMaxVisibleItems(30);

    cmbDateRange = new QComboBox(central_);
    cmbDateRange->setObjectName("cmbDateRange");
    for (const char* n : kDateRangeNames) cmbDateRange->addItem(n);
    // Index -1 leaves the box blank until the profile's range is shown.
    cmbDateRange->setCurrentIndex(-1);
    cmbDateRange->setToolTip("What date range the files must be in order to be shown");

    auto* refresh = new QToolButton(central_);
    refresh->setObjectName("cmdToolbar_3");
    refresh->setText("Refresh");
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refresh->setToolTip("Refresh the List");
    // Only slot 3 of cmdToolbar is filled; the other slots stay null.
    cmdToolbar[3] = refresh;

    cmdHalt = new QToolButton(central_);
    cmdHalt->setObjectName("cmdHalt");
    cmdHalt->setText("Halt");
    cmdHalt->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    cmdHalt->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cmdHalt->setToolTip("Stop the current operation");

    cmbView = new QComboBox(central_);
    cmbView->setObjectName("cmbView");
    // The entry order is the display-mode number, 0 to 6, so the last entry (index 6) is the
    // document mode.
    for (const char* n : {"View as Text - variable width", "View as Text - fixed width", "View Graphics",
                          "View as HTML", "View String Content", "View Details and History", "View  as OLE (Doc,Xls)"})
        cmbView->addItem(n);
    cmbView->setToolTip("Current Display Mode");

    chkAutoselect = new QCheckBox("Auto Select Display Mode", central_);
    chkAutoselect->setObjectName("chkAutoselect");
    chkAutoselect->setToolTip("Turn on to let Dirroll choose the display mode");
    chkAutoselect->setChecked(true);

    buildPanel();

    filesModel = new FilesTableModel(model.files, this);
    // The table model reports appended rows in batches on this interval; runOperation flushes any
    // that are still held back.
    filesModel->setAppendInterval(250);
    lvwFiles = new QTableView(central_);
    lvwFiles->setObjectName("lvwFiles");
    lvwFiles->setModel(filesModel);
    lvwFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwFiles->setShowGrid(false);
    lvwFiles->setWordWrap(false);
    lvwFiles->setAlternatingRowColors(false);
    lvwFiles->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Rows have a fixed height of the font height plus 4 pixels, so a 13-pixel font gives 17-pixel
    // rows.
    lvwFiles->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    QHeaderView* vh = lvwFiles->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(lvwFiles->fontMetrics().height() + 4);
    QHeaderView* hh = lvwFiles->horizontalHeader();
    hh->setSectionsClickable(true);
    hh->setHighlightSections(false);
    hh->setStretchLastSection(false);
    hh->setMinimumSectionSize(8);
    // The arrow stays hidden until the first column click, where columnClick turns it on.
    hh->setSortIndicatorShown(false);
    hh->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    lvwFiles->installEventFilter(this);
    // Mouse presses on the rows arrive at the viewport, not at the view, so both are filtered.
    lvwFiles->viewport()->installEventFilter(this);

    imgSplitter = new QWidget(central_);
    imgSplitter->setObjectName("imgSplitter");
    imgSplitter->setCursor(Qt::SplitHCursor);
    // The drag of this strip reaches splitterDown, splitterMove and splitterUp through the
    // window's eventFilter.
    imgSplitter->installEventFilter(this);
    picSplitter = new QWidget(central_);
    picSplitter->setObjectName("picSplitter");
    picSplitter->setAutoFillBackground(true);
    {
        QPalette p = picSplitter->palette();
        p.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
        picSplitter->setPalette(p);
    }
    // The grey bar stays hidden until a splitter drag shows it.
    picSplitter->hide();

    lblCaption = new QLabel(central_);
    lblCaption->setObjectName("lblCaption");
    lblCaption->setStyleSheet("QLabel { background: #808080; color: white; font-weight: bold; "
                              "border: 1px solid #404040; padding-left: 3px; }");
    lblCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);

    txtFile = new TextPane(central_);
    txtFile->setObjectName("txtFile");

    ProgressBar1 = new QProgressBar(central_);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName("StatusBar1");
    setStatusBar(StatusBar1);
    // Panels are numbered 1 to 3, the numbers setStatus uses; panels[0] stays null.
    for (int p = 1; p <= 3; ++p) {
        auto* l = new QLabel(StatusBar1);
        l->setObjectName(QStringLiteral("StatusBar1_Panel%1").arg(p));
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setTextFormat(Qt::PlainText);
        panels[static_cast<size_t>(p)] = l;
    }
    // Minimum widths are given in twips. At 96 dots per inch, 15 twips make a pixel, so these are
    // 160, 220 and 40 pixels.
    panels[1]->setMinimumWidth(toPx(2400));
    panels[2]->setMinimumWidth(toPx(3300));
    panels[3]->setMinimumWidth(toPx(600));
    StatusBar1->addWidget(panels[1]);
    StatusBar1->addWidget(panels[2]);
    // Only panel 3 takes the width that is left over.
    StatusBar1->addWidget(panels[3], 1);
    StatusBar1->setSizeGripEnabled(true);
}

void frmFiles::connectControls() {
    connect(cmdToolbar[3], &QToolButton::clicked, this, [this] { refreshCommand(); });
    connect(cmdHalt, &QToolButton::clicked, this, [this] { haltCommand(); });
    connect(cmdProfile, qOverload<int>(&QComboBox::activated), this, [this](int i) { profileActivated(i); });
    connect(chkAutoselect, &QCheckBox::clicked, this, [this](bool on) { setMenuTick(&MenuTicks::autoChoose, on); });

    // After a reset, row positions mean other files, so the bold row and the last clicked row are
    // forgotten.
    connect(filesModel, &QAbstractItemModel::modelReset, this, [this] { boldRow_ = lastRow_ = -1; });
    // Ticking a tag in the list recounts the status panels.
    filesModel->onTagToggled = [this](int, bool) { UpdateFileStatus(model); };
    // The table model switches the list's painting off and on around bulk work, and one repaint
    // follows when painting comes back on.
    filesModel->onVisibility = [this](bool on) {
        lvwFiles->setUpdatesEnabled(on);
        if (on) lvwFiles->viewport()->update();
    };
    connect(lvwFiles->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int c) { columnClick(c); });
    connect(lvwFiles->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int c, int, int size) {
        // A width the user drags is stored back in twips (150 pixels become 2250 at 96 dots per
        // inch). Widths set by the window itself are skipped while applyingWidths_ is set.
        if (!applyingWidths_ && c >= 0 && c < kColumns) model.files.widths[static_cast<size_t>(c)] = static_cast<int>(toTwips(size));
    });
    // A press on another row makes it current and shows it; the click that ends
    // the press must not show it again. A click on the current row shows it anew.
    connect(lvwFiles->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (!cur.isValid()) return;
                rowSelected(cur.row());
                shownByPress_ = true;
            });
    connect(lvwFiles, &QTableView::clicked, this, [this](const QModelIndex& i) {
        // The flag is consumed on every click, so only the click that ended the changing press is
        // skipped.
        const bool shown = shownByPress_;
        shownByPress_ = false;
        // A click shows the row again only when it hits the current row, outside the FullFilename
        // column.
        if (!shown && i.isValid() && i.row() == lastRow_ && i.column() != FullFilename) rowSelected(i.row());
    });
}

} // namespace dr::ui
