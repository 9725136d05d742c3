#pragma once
// The text pane `txtFile` of the main window: an ordinary text view for files
// up to a few megabytes and rich-text files (shown formatted), the large-file
// view beyond that, and a note line above them when a page is shown as text.
#include <QPlainTextEdit>
#include <QWidget>
#include <cstdint>
#include <string>

#include "dirroll/viewers/text_find.h"
#include "dirroll/viewers/viewer_plan.h"

class QLabel;
class QStackedWidget;

namespace dr::ui {

class LazyTextView;

class TextPane : public QWidget {
    Q_OBJECT
public:
    explicit TextPane(QWidget* parent = nullptr);

    QPlainTextEdit* plain = nullptr; // ordinary files and rich text
    LazyTextView* lazy = nullptr;    // large files
    QLabel* note = nullptr;

    // Empties the pane (and forgets the file).
    void clear();
    // Shows a text made by the program (the strings and details views).
    void setText(const QString& text);
    // Loads the file as the plan says; false (pane empty) when it cannot be read.
    bool loadFile(const std::string& path, const dr::roll::ViewerPlan& plan);
    // The file shown ("" when none or a text of the program's).
    const std::string& file() const { return file_; }
    bool showsLazy() const;

    // Mode 0: the system's proportional font at the present size; mode 1: the
    // fixed-width font at 8 points.
    void setFixedFont(bool fixed);
    // Wrapping as set by the Options menu (applied only when that setting
    // changes, so the pop-up's own choice stays until then) and by the pop-up.
    void setOptionsWrap(bool on);
    void setWrap(bool on);
    bool wrap() const { return wrap_; }
    // Font size plus or minus points; sizes below 1 or above 400 are refused.
    bool stepFontSize(int points);
    int fontPointSize() const;

    // The whole text for the clipboard: the file's own text up to maxBytes.
    QString entireText(uint64_t maxBytes, bool* cut) const;
    QString selectedText(uint64_t maxBytes, bool* cut) const;

    // Find from the start of the text, and Find Next from the end of the selection.
    bool findFirst(const QString& what);
    bool findNext(const QString& what);

signals:
    void popupRequested(const QPoint& globalPos);

private:
    bool findFrom(const QString& what, uint64_t from);
    void applyFont();

    QStackedWidget* stack_ = nullptr;
    std::string file_;
    bool wrap_ = true;
    int optionsWrap_ = -1; // the Options menu's last setting; -1 before the first
    bool fixed_ = false;
    int points_ = 0;       // 0 until set: the system font's size
};

} // namespace dr::ui
