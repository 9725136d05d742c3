#pragma once
// The document view of display mode 6: a PDF (or an office document as
// LibreOffice converts it) either as its first page in a picture (the quick
// view) or whole, page after page, in a scrolling view (the full view). A
// double-click opens the file itself with the desktop's opener.
#include <QBuffer>
#include <QByteArray>
#include <QString>
#include <QWidget>

#include "dirroll/viewers/document_convert.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QStackedWidget;

namespace dr::ui {

class DocumentPane : public QWidget {
    Q_OBJECT
public:
    explicit DocumentPane(QWidget* parent = nullptr);
    ~DocumentPane() override;

    // Shows path: the quick view renders the first page as a picture, the full
    // view the whole document with a horizontal scroll bar. The pane is
    // emptied first, so a file that cannot be shown never leaves the previous
    // document under the new name; it shows a short note instead (nothing
    // when another file was asked for meanwhile). True when a document shows.
    bool showDocument(const QString& path, bool quick);
    // Empties the pane (mode 6 answered No, or a file gone from disk).
    void clear();

    void setConverterSettings(const dr::roll::ConverterSettings& s) { converter_ = s; }
    QString currentPath() const { return path_; }
    int pageCount() const;
    // The full view's jump to a page (from 0).
    void goToPage(int page);

    QLabel* quickPage() const { return quickPage_; }
    QPdfView* fullView() const { return full_; }
    QLabel* note() const { return note_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showNote(const QString& text);
    void renderFirstPage();

    QStackedWidget* stack_ = nullptr;
    QScrollArea* quickArea_ = nullptr;
    QLabel* quickPage_ = nullptr;
    QPdfView* full_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* empty_ = nullptr;
    QPdfDocument* doc_ = nullptr;
    QByteArray bytes_;
    QBuffer buffer_;
    QString path_;
    uint64_t shown_ = 0; // counts clears: tells a show that was overtaken
    dr::roll::ConverterSettings converter_;
};

} // namespace dr::ui
