// Layout: the controls around the splitter, the splitter drag, the thin view,
// and the file list's column widths.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QtMath>

#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/frm_files_measures.h"

namespace dr::ui {

using namespace dr::roll;
using namespace files_window;

namespace {

// The column width presets in twips: the default and the five of the file-type
// submenu, as designed for a small font (see fitDesignWidths).
constexpr std::array<std::array<int, kColumns>, 6> kPresets = {{
    {315, 1840, 1840, 1095, 540, 1540, 0, 0, 0, 0, 0, 0, 0, 0},
    {315, 1840, 1840, 1095, 540, 1540, 0, 0, 0, 0, 0, 0, 0, 0},
    {315, 2840, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {315, 1840, 0, 0, 0, 0, 0, 0, 0, 0, 1700, 1700, 1700, 0},
    {315, 1840, 1840, 1095, 540, 0, 0, 0, 900, 900, 0, 0, 0, 0},
    {315, 1840, 1840, 1095, 540, 1540, 1540, 1000, 0, 0, 0, 0, 0, 1800},
}};
// Texts the design widths were made to hold: the widest size the Size field
// holds, a modification time, an access date.
struct Sample {
    int designTwips;
    const char* text;
};
constexpr Sample kSamples[] = {{1095, "999,999,999"}, {1540, "2026-12-31 23:59"}, {1000, "2026-12-31"}};

int64_t utf8Chars(std::string_view s) {
    int64_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

} // namespace

// ---- Sizes -------------------------------------------------------------------

int64_t frmFiles::windowWidthTw() const { return toTwips(central_->width()); }
int64_t frmFiles::windowHeightTw() const { return toTwips(central_->height()); }
int64_t frmFiles::listWidthTw() const { return toTwips(lvwFiles->width()); }
int64_t frmFiles::panelWidthTw() const { return kPanelWidth; }

int64_t frmFiles::columnWidthTw(int col) const {
    if (col < 0 || col >= kColumns) return 0;
    return model.files.widths[static_cast<size_t>(col)];
}

void frmFiles::setColumnWidthTw(int col, int64_t twips) {
    if (col < 0 || col >= kColumns) return;
    applyingWidths_ = true;
    QHeaderView* hh = lvwFiles->horizontalHeader();
    model.files.widths[static_cast<size_t>(col)] = static_cast<int>(std::max<int64_t>(0, twips));
    if (twips <= 0) {
        hh->setSectionHidden(col, true);
    } else {
        hh->setSectionHidden(col, false);
        hh->resizeSection(col, std::max(1, toPx(twips)));
    }
    applyingWidths_ = false;
}

void frmFiles::applyColumnWidths(const std::array<int, 14>& twips) {
    for (int c = 0; c < kColumns; ++c) setColumnWidthTw(c, twips[static_cast<size_t>(c)]);
}

// The presets were designed for a small font; at the font in use their texts
// would be cut off. Every column grows by the factor the samples need, and none
// is narrower than its header with room for the sort arrow. The result is in
// twips of this screen, as the settings file keeps widths.
std::array<int, kColumns> frmFiles::fitDesignWidths(const std::array<int, kColumns>& design) const {
    QStyle* st = lvwFiles->style();
    // A cell's text keeps a margin on each side; it is elided when its exact width does not fit.
    const QFontMetricsF cell(lvwFiles->font());
    const int cellMargins = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, lvwFiles) + 1);
    double scale = 1;
    for (const Sample& s : kSamples) {
        const double need = qCeil(cell.horizontalAdvance(QString::fromLatin1(s.text))) + cellMargins;
        scale = std::max(scale, need / std::max(1, toPx(s.designTwips)));
    }
    // A header's text keeps its margins and, in the sorted column, room for the arrow.
    const QHeaderView* hh = lvwFiles->horizontalHeader();
    const QFontMetricsF head(hh->font());
    const int margin = st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, hh);
    const int arrow = (qCeil(head.height()) + 2 * margin) / 2 + 2 * margin;
    std::array<int, kColumns> fitted{};
    for (size_t c = 0; c < fitted.size(); ++c) {
        if (design[c] <= 0) continue;
        const QString title = QString::fromStdString(model.files.headers[c]);
        const int titlePx = qCeil(head.horizontalAdvance(title)) + 2 * margin + arrow;
        const int px = std::max(qCeil(toPx(design[c]) * scale), titlePx);
        fitted[c] = static_cast<int>(toTwips(px));
    }
    return fitted;
}

// Widths equal to the design defaults were never set by the user (a first
// start, or a settings file written before widths were fitted): fit them too.
void frmFiles::applyStartWidths() {
    const auto& w = model.files.widths;
    applyColumnWidths(w == kDefaultWidths ? fitDesignWidths(kDefaultWidths) : w);
}

void frmFiles::applyColumnPreset(int preset) {
    if (preset < 0 || preset >= static_cast<int>(kPresets.size())) return;
    applyColumnWidths(fitDesignWidths(kPresets[static_cast<size_t>(preset)]));
    lvwFiles->viewport()->update();
}

void frmFiles::autoSizeColumns() {
    // Columns 2 to 6: the longest text in characters x 77 + 400 twips.
    std::array<int64_t, kColumns> longest{};
    const FileList& f = model.files;
    for (size_t r = 0; r < f.size(); ++r)
        for (int c = Filename; c <= Modified; ++c)
            longest[static_cast<size_t>(c)] = std::max(longest[static_cast<size_t>(c)], utf8Chars(f.field(r, c)));
    for (int c = Filename; c <= Modified; ++c)
        setColumnWidthTw(c, longest[static_cast<size_t>(c)] * 77 + 400);
    lvwFiles->viewport()->update();
}

// ---- Layout ------------------------------------------------------------------

void frmFiles::SizeControls(int64_t x) {
    // Before the window is shown its client area has no real size to clamp against.
    if (isMinimized() || !isVisible()) return;
    const int64_t w = windowWidthTw();
    x = std::max<int64_t>(kSplitterMin, std::min<int64_t>(x, w - kSplitterMin));
    model.splitterLeft = static_cast<int>(x);
    const int64_t top = kListTop;
    const int64_t height = std::max<int64_t>(0, windowHeightTw() - top);

    place(lvwFiles, listLeft_, top, std::max<int64_t>(0, x - listLeft_), height);
    place(imgSplitter, x, top, kSplitterWidth, height);

    const int64_t paneLeft = x + kSplitterWidth;
    const int64_t paneWidth = std::max<int64_t>(0, w - paneLeft - kRightMargin);
    place(lblCaption, paneLeft, top, paneWidth, kCaptionHeight);
    placeViewers(paneLeft, top, paneWidth, height);
    place(frameSpecs, 0, top, kPanelWidth, height);

    // The top row.
    int64_t left = 0;
    auto row = [&](QWidget* c, int64_t width) {
        if (!c->isVisibleTo(this)) return;
        place(c, left, kRowTop, width, kRowHeight);
        left += width + kGap;
    };
    left = kGap;
    row(cmdEditProfile, 330);
    row(cmdProfile, 2700);
    row(cmbDateRange, 2100);
    row(cmdToolbar[3], 1150);
    row(cmdHalt, 900);
    row(cmbView, 3200);
    row(chkAutoselect, 2700);
}

void frmFiles::placeProgressBar() {
    const int64_t bottom = windowHeightTw();
    place(ProgressBar1, listLeft_, bottom - kProgressHeight, listWidthTw(), kProgressHeight);
    ProgressBar1->raise();
}

void frmFiles::resizeHandling() {
    if (isMinimized()) return;
    if (width() < toPx(kMinWidth)) resize(toPx(kMinWidth), height());
    SizeControls(model.splitterLeft);
    arrangePanel();
    placeProgressBar();
}

void frmFiles::splitterDown() {
    const QRect g = imgSplitter->geometry();
    picSplitter->setGeometry(g.x(), g.y(), std::max(1, g.width() / 2), std::max(1, g.height() - toPx(20)));
    picSplitter->show();
    picSplitter->raise();
    dragging_ = true;
}

void frmFiles::splitterMove(int xInSplitter) {
    if (!dragging_) return;
    int64_t x = toTwips(imgSplitter->x() + xInSplitter);
    x = std::max<int64_t>(kSplitterMin, std::min<int64_t>(x, windowWidthTw() - kSplitterMin));
    picSplitter->move(toPx(x), picSplitter->y());
}

void frmFiles::splitterUp() {
    if (!dragging_) return;
    SizeControls(toTwips(picSplitter->x()));
    placeProgressBar();
    picSplitter->hide();
    dragging_ = false;
}

void frmFiles::toggleThinView() {
    const auto& wd = model.files.widths;
    const bool panel = model.menus.viewSpecs;
    const int64_t inner = windowWidthTw();
    MenuTicks m = model.menus;
    int64_t s;
    if (!m.viewThin) {
        m.viewThin = true;
        s = wd[0] + 250 + wd[1] + (panel ? kPanelWidth : 0);
    } else {
        m.viewThin = false;
        const int64_t wide = int64_t(wd[0]) + wd[1] + wd[2] + wd[3] + wd[4] + wd[2];
        if (panel) {
            s = kPanelWidth + wide;
        } else {
            s = inner - 3000;
            if (listLeft_ + wide < s) s = listLeft_ + wide;
        }
    }
    if (s + 1000 > inner) s = inner - 1000;
    model.setMenus(m);
    SizeControls(s);
    placeProgressBar();
}

} // namespace dr::ui
