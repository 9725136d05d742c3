/*
 * Puts a `QPlainTextEdit` and a `LazyTextView` in a stack under an optional note. `loadFile`
 * chooses between them by the plan: the lazy view opens the file itself, while the plain view gets
 * bytes read up to a limit, shown either as formatted RTF runs or as decoded text. Copy and find
 * go to whichever view `showsLazy()` reports as current. Font and wrap settings are applied to
 * both views, so switching between them keeps them.
 */
#include "ui/dirroll/viewers/text_pane.h"

#include <QFontDatabase>
#include <QLabel>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "dirroll/viewers/rtf_reader.h"
#include "dirroll/viewers/text_decode.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/viewers/lazy_text_view.h"

namespace dr::ui {

using namespace dr::roll;

TextPane::TextPane(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    note = new QLabel(this);
    note->setObjectName("txtFileNote");
    note->setWordWrap(true);
    note->setStyleSheet("QLabel { background: #fff8c4; color: black; border-bottom: 1px solid #c0b060; padding: 3px; }");
    note->hide();
    box->addWidget(note);
    stack_ = new QStackedWidget(this);
    box->addWidget(stack_, 1);

    plain = new QPlainTextEdit(stack_);
    plain->setObjectName("txtFilePlain");
    plain->setReadOnly(true);
    plain->setUndoRedoEnabled(false);
    plain->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    lazy = new LazyTextView(stack_);
    lazy->setObjectName("txtFileLarge");
    stack_->addWidget(plain);
    stack_->addWidget(lazy);
    // Both views raise the same pop-up, at the position mapped from whichever view was clicked.
    for (QWidget* w : {static_cast<QWidget*>(plain), static_cast<QWidget*>(lazy)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint& p) { emit popupRequested(w->mapToGlobal(p)); });
    }
    // Focus goes to the visible view; `loadFile` moves it to the lazy view when that one is shown.
    setFocusProxy(plain);
    applyFont();
}

void TextPane::clear() {
    plain->clear();
    // Resets the character format so RTF formatting is not carried into the next text.
    plain->setCurrentCharFormat(QTextCharFormat());
    lazy->close();
    note->hide();
    file_.clear();
    stack_->setCurrentWidget(plain);
    setFocusProxy(plain);
}

void TextPane::setText(const QString& text) {
    clear();
    plain->setPlainText(text);
}

bool TextPane::showsLazy() const { return stack_->currentWidget() == lazy; }

bool TextPane::loadFile(const std::string& path, const ViewerPlan& plan) {
    clear();
    // An unreadable plan returns false with the pane already cleared.
    if (!plan.readable()) return false;
    file_ = path;
    if (plan.pageAsText) {
        note->setText(qs(PageTooLargeNote(plan.size)));
        note->show();
    }
    if (plan.text == TextView::Lazy) {
        if (!lazy->open(path)) return false;
        stack_->setCurrentWidget(lazy);
        setFocusProxy(lazy);
        return true;
    }
    std::string bytes;
    uint64_t whole = 0;
    // RTF and plain text have separate read limits.
    const uint64_t limit = plan.text == TextView::Rtf ? kRtfBytes : kPlainTextBytes;
    // `whole` receives the file's full size; comparing it with the bytes read tells whether the
    // text was cut.
    if (!ReadUserFile(path, limit, bytes, &whole)) return false;
    // An RTF plan whose bytes do not look like RTF falls through to plain text.
    if (plan.text == TextView::Rtf && LooksLikeRtf(bytes)) {
        const RtfDocument doc = ReadRtf(bytes);
        QTextCursor c(plain->document());
        // One edit block around all inserts, ended before the cursor moves to the start.
        c.beginEditBlock();
        for (size_t i = 0; i < doc.paragraphs.size(); ++i) {
            // A block goes between paragraphs, not before the first, so no empty line leads.
            if (i) c.insertBlock();
            for (const RtfRun& r : doc.paragraphs[i].runs) {
                QTextCharFormat f;
                f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
                f.setFontItalic(r.italic);
                f.setFontUnderline(r.underline);
                // Half points to points: 24 gives 12 pt. Zero or less keeps the default size.
                if (r.halfPoints > 0) f.setFontPointSize(r.halfPoints / 2.0);
                c.insertText(QString::fromUtf8(r.text), f);
            }
        }
        c.endEditBlock();
        plain->moveCursor(QTextCursor::Start);
        return true;
    }
    // Tells the decoder whether these bytes are the whole file.
    plain->setPlainText(QString::fromUtf8(DecodeFileText(bytes, bytes.size() == whole)));
    return true;
}

void TextPane::applyFont() {
    QFont f = QFontDatabase::systemFont(fixed_ ? QFontDatabase::FixedFont : QFontDatabase::GeneralFont);
    if (points_ > 0) f.setPointSize(points_);
    plain->setFont(f);
    lazy->setFont(f);
}

void TextPane::setFixedFont(bool fixed) {
    fixed_ = fixed;
    // Fixed mode forces 8 points. Turning it off keeps the present `points_`.
    if (fixed) points_ = 8;
    applyFont();
}

int TextPane::fontPointSize() const { return plain->font().pointSize(); }

bool TextPane::stepFontSize(int points) {
    const int n = fontPointSize() + points;
    // Example: at 399 pt, +2 gives 401 and is refused, leaving the size unchanged.
    if (n < 1 || n > 400) return false;
    points_ = n;
    applyFont();
    return true;
}

void TextPane::setWrap(bool on) {
    wrap_ = on;
    plain->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    lazy->setWrap(on);
}

void TextPane::setOptionsWrap(bool on) {
    // `optionsWrap_` starts at -1, so the first call always applies.
    if (optionsWrap_ == int(on)) return;
    optionsWrap_ = on;
    setWrap(on);
}

QString TextPane::entireText(uint64_t maxBytes, bool* cut) const {
    // The lazy view copies from the file itself, and `textOf` sets `cut`.
    if (showsLazy()) return QString::fromUtf8(lazy->text().textOf(0, lazy->text().size(), maxBytes, cut));
    if (cut) *cut = false;
    return plain->toPlainText();
}

QString TextPane::selectedText(uint64_t maxBytes, bool* cut) const {
    if (showsLazy()) return lazy->selectedText(maxBytes, cut);
    if (cut) *cut = false;
    QString s = plain->textCursor().selectedText();
    // `QTextCursor::selectedText` marks line breaks with U+2029 and U+2028; both become '\n'.
    s.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    s.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return s;
}

bool TextPane::findFirst(const QString& what) { return findFrom(what, TextSearch::firstStart()); }

bool TextPane::findNext(const QString& what) {
    if (showsLazy()) {
        const uint64_t s = lazy->selectionStart();
        // The next search starts from the selection's start and length, as `TextSearch::nextStart`
        // computes it.
        return findFrom(what, TextSearch::nextStart(s, lazy->selectionEnd() - s));
    }
    const QTextCursor c = plain->textCursor();
    const auto s = static_cast<uint64_t>(c.selectionStart());
    return findFrom(what, TextSearch::nextStart(s, static_cast<uint64_t>(c.selectionEnd()) - s));
}

bool TextPane::findFrom(const QString& what, uint64_t from) {
    if (what.isEmpty()) return false;
    if (showsLazy()) return lazy->findFrom(what, from);
    // `QTextDocument::find` takes an int position, so the offset is clamped to INT32_MAX.
    QTextCursor hit = plain->document()->find(what, static_cast<int>(std::min<uint64_t>(from, INT32_MAX)));
    if (hit.isNull()) return false;
    plain->setTextCursor(hit);
    plain->ensureCursorVisible();
    return true;
}

} // namespace dr::ui
