/*
 * Shows a file held by `text_` in a scroll area whose vertical position is `top_`, the byte offset
 * of the line at the top, rather than a pixel value. `open()` starts a zero-interval timer that
 * calls `indexSome()` while the event loop is idle, and each turn refits the vertical scroll bar,
 * whose steps are line numbers divided by `scale_`. The wheel, the keys and the scroll bar all
 * move `top_` through `scrollLines`, `scrollToOffset` or `scrollToEnd`, each of which resyncs the
 * bar and repaints. `paintEvent` lays out lines from `top_` until the viewport is full and records
 * them in `shown_`, which `offsetAt` and `findFrom` read, so `shown_` reflects the last paint. The
 * selection is the pair `anchor_`/`cursor_`, ordered by `selectionStart`/`selectionEnd`.
 */
#include "ui/dirroll/viewers/lazy_text_view.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <climits>
#include <memory>

namespace dr::ui {

namespace {
constexpr int kMargin = 4;
constexpr size_t kIndexBudget = 4 << 20; // bytes indexed per idle turn (a few ms)
} // namespace

LazyTextView::LazyTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // `actionTriggered` carries the kind of action, so a single step or page step moves `top_` by
    // real lines in `scrollBarAction` instead of through a scaled value.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int a) { scrollBarAction(a); });
    // `paintEvent` reads the horizontal value as a pixel shift, so a repaint is all a change
    // needs.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), qOverload<>(&QWidget::update));
    // An interval of 0 fires whenever the event queue is empty, so indexing is interleaved with
    // input and painting.
    indexTimer_.setInterval(0);
    connect(&indexTimer_, &QTimer::timeout, this, [this] { indexSome(); });
}

bool LazyTextView::open(const std::string& path) {
    // Closing first means a failed open leaves an empty view instead of the previous file.
    close();
    if (!text_.open(path)) return false;
    // All three offsets start at `textStart()` rather than 0, giving an empty selection at the
    // first line.
    top_ = anchor_ = cursor_ = text_.textStart();
    indexTimer_.start();
    syncScrollBar();
    viewport()->update();
    return true;
}

void LazyTextView::close() {
    indexTimer_.stop();
    text_.close();
    top_ = anchor_ = cursor_ = 0;
    widest_ = 0;
    shown_.clear();
    horizontalScrollBar()->setValue(0);
    syncScrollBar();
    viewport()->update();
}

void LazyTextView::setWrap(bool on) {
    if (wrap_ == on) return;
    wrap_ = on;
    horizontalScrollBar()->setValue(0);
    viewport()->update();
}

void LazyTextView::indexSome() {
    // Once `indexStep` returns true the timer stops. Every turn resyncs, because the line count
    // and the top's line number change as the index grows.
    if (text_.indexStep(kIndexBudget)) indexTimer_.stop();
    syncScrollBar();
}

int LazyTextView::visibleLineCount() const {
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

void LazyTextView::syncScrollBar() {
    QScrollBar* v = verticalScrollBar();
    // Blocks the bar's signals while its range and value are set from here.
    QSignalBlocker block(v);
    if (!text_.isOpen()) {
        v->setRange(0, 0);
        return;
    }
    const uint64_t lines = text_.lineCount();
    // A `QScrollBar` range is an int, so past INT_MAX/2 lines each step covers several lines.
    // Example: 3,000,000,000 lines gives 3e9 / 1,073,741,823 = 2, plus 1, so `scale_` is 3 and the
    // range is 0..999,999,999.
    scale_ = lines > uint64_t(INT_MAX / 2) ? static_cast<int>(lines / (INT_MAX / 2) + 1) : 1;
    // The max with 1 gives an empty or one-line file the range 0..0 rather than 0..-1.
    v->setRange(0, static_cast<int>(std::max<uint64_t>(1, lines / static_cast<uint64_t>(scale_)) - 1));
    v->setPageStep(visibleLineCount());
    v->setSingleStep(1);
    // While the user drags, the value stays where the hand put it.
    if (!v->isSliderDown()) v->setValue(static_cast<int>(text_.lineNumberOf(top_) / static_cast<uint64_t>(scale_)));
}

void LazyTextView::scrollLines(int64_t n) {
    if (!text_.isOpen()) return;
    const uint64_t last = text_.lastLineStart();
    // Stops at `lastLineStart()`, so the last line can reach the top but not go past it. Each step
    // walks one line, so the cost grows with n.
    for (; n > 0 && top_ < last; --n) top_ = text_.nextLineStart(top_);
    for (; n < 0 && top_ > text_.textStart(); ++n) top_ = text_.prevLineStart(top_);
    syncScrollBar();
    viewport()->update();
}

void LazyTextView::scrollToOffset(uint64_t offset) {
    if (!text_.isOpen()) return;
    top_ = text_.lineStartAt(offset);
    syncScrollBar();
    viewport()->update();
}

void LazyTextView::scrollToEnd() {
    if (!text_.isOpen()) return;
    uint64_t s = text_.lastLineStart();
    // Walks up one line fewer than fits on screen (counted in line spacings), so the last line
    // ends up on the bottom row.
    for (int i = 1; i < visibleLineCount() && s > text_.textStart(); ++i) s = text_.prevLineStart(s);
    top_ = s;
    syncScrollBar();
    viewport()->update();
}

void LazyTextView::scrollBarAction(int action) {
    QScrollBar* v = verticalScrollBar();
    // One line fewer than a screenful, so a line of the old screen stays in view. Example: 20
    // visible lines page by 19.
    const int page = std::max(1, visibleLineCount() - 1);
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: scrollLines(1); break;
    case QAbstractSlider::SliderSingleStepSub: scrollLines(-1); break;
    case QAbstractSlider::SliderPageStepAdd: scrollLines(page); break;
    case QAbstractSlider::SliderPageStepSub: scrollLines(-page); break;
    case QAbstractSlider::SliderToMinimum: scrollToOffset(0); break;
    case QAbstractSlider::SliderToMaximum: scrollToEnd(); break;
    case QAbstractSlider::SliderMove: {
        const int pos = v->sliderPosition();
        // At the maximum, the end is placed at the bottom rather than the scaled line at the top.
        if (pos >= v->maximum()) {
            scrollToEnd();
        } else {
            top_ = text_.lineStartOfNumber(uint64_t(pos) * static_cast<uint64_t>(scale_));
            viewport()->update();
        }
        return; // the slider stays where the hand put it
    }
    default: return;
    }
    // After the other actions the slider follows the new top line.
    v->setSliderPosition(static_cast<int>(text_.lineNumberOf(top_) / static_cast<uint64_t>(scale_)));
}

void LazyTextView::select(uint64_t start, uint64_t end) {
    anchor_ = start;
    cursor_ = end;
    viewport()->update();
}

QString LazyTextView::selectedText(uint64_t maxBytes, bool* cut) const {
    if (cut) *cut = false;
    if (!text_.isOpen() || selectionStart() == selectionEnd()) return {};
    return QString::fromUtf8(text_.textOf(selectionStart(), selectionEnd(), maxBytes, cut));
}

bool LazyTextView::findFrom(const QString& what, uint64_t offset) {
    if (what.isEmpty() || !text_.isOpen()) return false;
    auto hit = text_.find(what.toStdString(), offset);
    if (!hit) return false;
    select(hit->first, hit->second);
    // On screen means the match starts at or below the first shown line and ends before the last
    // shown line begins, because that line may be cut at the bottom edge. With a single line
    // shown, only the start is checked.
    const bool onScreen = !shown_.empty() && hit->first >= shown_.front().start &&
                          (shown_.size() < 2 || hit->second <= shown_[shown_.size() - 2].start);
    if (!onScreen) {
        // The match a few lines below the top, with what leads to it above.
        top_ = text_.lineStartAt(hit->first);
        for (int i = 0; i < 2 && top_ > text_.textStart(); ++i) top_ = text_.prevLineStart(top_);
        syncScrollBar();
    }
    viewport()->update();
    return true;
}

QStringList LazyTextView::visibleLines() const {
    QStringList out;
    for (const Shown& s : shown_) out << QString::fromUtf8(text_.lineText(s.start));
    return out;
}

namespace {
// Builds one file line's layout, with tab stops 8 space widths apart and a wrap width of at least
// 10 px. Paint and hit testing both call it with the same font and width, so clicks match what was
// drawn.
std::unique_ptr<QTextLayout> layoutOf(const QString& line, const QFont& font, bool wrap, int width) {
    auto layout = std::make_unique<QTextLayout>(line, font);
    QTextOption opt;
    opt.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    opt.setTabStopDistance(QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')) * 8);
    layout->setTextOption(opt);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine l = layout->createLine();
        if (!l.isValid()) break;
        if (wrap) l.setLineWidth(std::max(10, width));
        l.setPosition(QPointF(0, y));
        y += l.height();
    }
    layout->endLayout();
    return layout;
}
} // namespace

void LazyTextView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    // `shown_` is rebuilt on every paint, so it is empty when no file is open.
    shown_.clear();
    if (!text_.isOpen()) return;
    const int width = viewport()->width() - 2 * kMargin;
    const int xoff = wrap_ ? 0 : horizontalScrollBar()->value();
    const int minH = fontMetrics().lineSpacing();
    QTextCharFormat selFmt;
    selFmt.setBackground(palette().brush(QPalette::Highlight));
    selFmt.setForeground(palette().brush(QPalette::HighlightedText));
    int y = 0;
    uint64_t s = top_;
    // Starting from `widest_` means the horizontal range only grows as wider lines scroll by.
    int widest = widest_;
    while (y < viewport()->height()) {
        const uint64_t next = text_.nextLineStart(s);
        auto layout = layoutOf(QString::fromUtf8(text_.lineText(s)), font(), wrap_, width);
        QList<QTextLayout::FormatRange> sel;
        // The selection overlaps this line. Using `max(next, s + 1)` gives a line whose next start
        // does not advance a span of at least one byte.
        if (selectionStart() < selectionEnd() && selectionStart() < std::max(next, s + 1) && selectionEnd() > s) {
            // Byte offsets of the selection become positions within the line's text for the
            // layout's format range.
            const int a = static_cast<int>(text_.unitsBefore(s, std::max(selectionStart(), s)));
            const int b = static_cast<int>(text_.unitsBefore(s, selectionEnd()));
            sel.append({a, std::max(0, b - a), selFmt});
        }
        layout->draw(&p, QPointF(kMargin - xoff, y), sel);
        // At least one line spacing, so an empty line still takes a row.
        const int h = std::max(minH, static_cast<int>(layout->boundingRect().height()));
        widest = std::max(widest, static_cast<int>(layout->maximumWidth()));
        shown_.push_back({s, y, h});
        y += h;
        // Stops at the file's end, and also when `next` does not advance, which would otherwise
        // loop forever.
        if (next >= text_.size() || next <= s) break;
        s = next;
    }
    if (!wrap_ && widest != widest_) {
        widest_ = widest;
        // Example: widest 1200 px, margins 8 and viewport 800 give a range of 0..408.
        horizontalScrollBar()->setRange(0, std::max(0, widest_ + 2 * kMargin - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
    } else if (wrap_) {
        horizontalScrollBar()->setRange(0, 0);
    }
}

void LazyTextView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    syncScrollBar();
    horizontalScrollBar()->setPageStep(viewport()->width());
}

void LazyTextView::wheelEvent(QWheelEvent* e) {
    // A positive y delta scrolls toward the top, hence the negated steps below. Deltas under 40
    // give no lines. Horizontal wheel motion is used only when there are no vertical steps and
    // wrapping is off.
    const int steps = e->angleDelta().y() / 40; // three lines a notch
    if (steps) scrollLines(-steps);
    else if (!wrap_ && e->angleDelta().x()) horizontalScrollBar()->setValue(horizontalScrollBar()->value() - e->angleDelta().x());
    e->accept();
}

void LazyTextView::keyPressEvent(QKeyEvent* e) {
    const int page = std::max(1, visibleLineCount() - 1);
    switch (e->key()) {
    case Qt::Key_Down: scrollLines(1); break;
    case Qt::Key_Up: scrollLines(-1); break;
    case Qt::Key_PageDown: scrollLines(page); break;
    case Qt::Key_PageUp: scrollLines(-page); break;
    case Qt::Key_Home: scrollToOffset(0); break;
    case Qt::Key_End: scrollToEnd(); break;
    case Qt::Key_Left: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub); break;
    case Qt::Key_Right: horizontalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); break;
    default:
        if (e->matches(QKeySequence::Copy)) {
            // The copy is capped at 64 << 20 = 67,108,864 bytes of the file.
            QApplication::clipboard()->setText(selectedText(uint64_t(64) << 20));
            break;
        }
        // Other keys go to the base class and are not accepted here.
        QAbstractScrollArea::keyPressEvent(e);
        return;
    }
    e->accept();
}

uint64_t LazyTextView::offsetAt(const QPoint& pt) const {
    // Takes the first shown line whose bottom lies below the point, or the last shown line when
    // the point is below them all.
    if (shown_.empty()) return top_;
    const Shown* line = &shown_.back();
    for (const Shown& s : shown_)
        if (pt.y() < s.y + s.height) {
            line = &s;
            break;
        }
    // Below every drawn line: the file's size when the last shown line is the file's last, else
    // `offsetOfUnit` with SIZE_MAX as the unit position.
    if (pt.y() >= line->y + line->height) return text_.nextLineStart(line->start) >= text_.size()
                                                     ? text_.size()
                                                     : text_.offsetOfUnit(line->start, SIZE_MAX);
    const int width = viewport()->width() - 2 * kMargin;
    auto layout = layoutOf(QString::fromUtf8(text_.lineText(line->start)), font(), wrap_, width);
    const qreal ry = std::max(0, pt.y() - line->y);
    const int xoff = wrap_ ? 0 : horizontalScrollBar()->value();
    for (int i = 0; i < layout->lineCount(); ++i) {
        QTextLine l = layout->lineAt(i);
        // Within a wrapped line, takes the row holding ry, or the last row. Adding `xoff` undoes
        // the horizontal scroll before `xToCursor`.
        if (ry < l.y() + l.height() || i + 1 == layout->lineCount())
            return text_.offsetOfUnit(line->start, static_cast<size_t>(l.xToCursor(pt.x() - kMargin + xoff)));
    }
    return line->start;
}

void LazyTextView::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(e);
    // Press sets both ends, making an empty selection. Dragging in `mouseMoveEvent` moves only
    // `cursor_`.
    anchor_ = cursor_ = offsetAt(e->position().toPoint());
    viewport()->update();
}

void LazyTextView::mouseMoveEvent(QMouseEvent* e) {
    if (!(e->buttons() & Qt::LeftButton)) return;
    cursor_ = offsetAt(e->position().toPoint());
    viewport()->update();
}

} // namespace dr::ui
