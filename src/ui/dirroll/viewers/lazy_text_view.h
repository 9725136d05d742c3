#pragma once
// The text view for large files: paints only the lines on screen, read from
// the file through the engine's LazyText, so a file of any size opens at
// once and costs a few megabytes. The line index grows while the window is
// idle; until it is complete the scroll bar's lines are an estimate.
// Selection, copy and find work on byte offsets of the file.
#include <QAbstractScrollArea>
#include <QTimer>
#include <cstdint>
#include <string>

#include "dirroll/viewers/lazy_text.h"

namespace dr::ui {

class LazyTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit LazyTextView(QWidget* parent = nullptr);

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return text_.isOpen(); }
    const dr::roll::LazyText& text() const { return text_; }

    void setWrap(bool on);
    bool wrap() const { return wrap_; }

    // The line shown at the top (a byte offset of the file), and moving it.
    uint64_t topLine() const { return top_; }
    void scrollToOffset(uint64_t offset); // the line holding offset at the top
    void scrollToEnd();                   // the last line at the bottom
    void scrollLines(int64_t n);
    // Lines shown now, as text (for tests and the benchmark).
    QStringList visibleLines() const;

    // Selection as byte offsets [start, end).
    uint64_t selectionStart() const { return std::min(anchor_, cursor_); }
    uint64_t selectionEnd() const { return std::max(anchor_, cursor_); }
    void select(uint64_t start, uint64_t end);
    // The selected text, at most maxBytes of the file; `cut` tells.
    QString selectedText(uint64_t maxBytes, bool* cut = nullptr) const;

    // Selects and shows the first match at or after offset; false when none.
    bool findFrom(const QString& what, uint64_t offset);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    struct Shown {
        uint64_t start;
        int y, height;
    };
    int visibleLineCount() const;
    void scrollBarAction(int action);
    void syncScrollBar();
    void indexSome();
    uint64_t offsetAt(const QPoint& p) const;

    dr::roll::LazyText text_;
    uint64_t top_ = 0;
    uint64_t anchor_ = 0, cursor_ = 0;
    bool wrap_ = true;
    int widest_ = 0;
    int scale_ = 1; // lines per scroll bar step, for files of more than 2^31 lines
    std::vector<Shown> shown_;
    QTimer indexTimer_;
};

} // namespace dr::ui
