/*
 * Shows a document as a PDF on one of four stacked pages: empty, a quick first-page picture, a
 * full multi-page view, or a note. showDocument empties the pane and converts the file through
 * PrepareDocument. It then reads the PDF bytes into a buffer held by the pane and loads them into
 * one QPdfDocument that both views share. The counter shown_, raised by every clear, lets a show
 * that was overtaken during conversion give way. A double-click on either view launches the file
 * at path_.
 */
#include "ui/dirroll/viewers/document_pane.h"

#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "common/launch.h"
#include "common/log.h"
#include "common/user_file.h"

namespace dr::ui {

namespace {

// A PDF larger than this is not loaded into memory.
constexpr uint64_t kMaxPdfBytes = 1ull << 30;

} // namespace

DocumentPane::DocumentPane(QWidget* parent) : QWidget(parent) {
    setObjectName("oleDoc");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);

    empty_ = new QWidget(stack_);
    quickArea_ = new QScrollArea(stack_);
    quickArea_->setObjectName("oleQuickView");
    quickPage_ = new QLabel(quickArea_);
    quickPage_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    quickArea_->setWidget(quickPage_);
    // The label keeps the picture's own size and the area scrolls, instead of squeezing the page
    // to fit.
    quickArea_->setWidgetResizable(false);
    full_ = new QPdfView(stack_);
    full_->setObjectName("oleFullView");
    full_->setPageMode(QPdfView::PageMode::MultiPage);
    full_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note_ = new QLabel(stack_);
    note_->setObjectName("oleNote");
    note_->setWordWrap(true);
    note_->setAlignment(Qt::AlignCenter);
    note_->setMargin(12);
    for (QWidget* w : {empty_, static_cast<QWidget*>(quickArea_), static_cast<QWidget*>(full_),
                       static_cast<QWidget*>(note_)})
        stack_->addWidget(w);
    // Both views pass their double-clicks to eventFilter.
    quickPage_->installEventFilter(this);
    full_->viewport()->installEventFilter(this);

    doc_ = new QPdfDocument(this);
}

DocumentPane::~DocumentPane() {
    // The view is detached before its document closes.
    full_->setDocument(nullptr);
    doc_->close();
}

void DocumentPane::clear() {
    ++shown_; // a conversion still running is for a file no longer wanted
    full_->setDocument(nullptr);
    doc_->close();
    // The document is closed before the buffer it reads from, and the buffer before the bytes it
    // wraps.
    buffer_.close();
    bytes_.clear();
    quickPage_->clear();
    quickPage_->resize(0, 0);
    note_->clear();
    path_.clear();
    stack_->setCurrentWidget(empty_);
}

void DocumentPane::showNote(const QString& text) {
    note_->setText(text);
    stack_->setCurrentWidget(note_);
}

// Zero whenever no document is shown, since path_ is set only on success.
int DocumentPane::pageCount() const { return path_.isEmpty() ? 0 : doc_->pageCount(); }

bool DocumentPane::showDocument(const QString& path, bool quick) {
    clear();
    const std::string file = path.toStdString();
    WriteLogLine("About to view " + file + (quick ? " as QUICK OLE" : " as FULL OLE"));
    if (file.empty()) return false;
    // If shown_ changes while the conversion runs, another clear or show came in between.
    const uint64_t ticket = shown_;
    dr::roll::PreparedDocument d = dr::roll::PrepareDocument(file, converter_);
    // The conversion lets events run: the pane may have been cleared or given
    // another file meanwhile, and that one stays.
    if (ticket != shown_) return false;
    // A stale result shows no note and leaves the pane empty.
    if (d.status == dr::roll::PreparedDocument::Stale) return false;
    if (d.status != dr::roll::PreparedDocument::Ready) {
        showNote(QString::fromStdString(d.note));
        return false;
    }
    // Read through the careful reader, never by name inside the PDF library.
    auto data = readUserFile(d.pdf, kMaxPdfBytes);
    if (data) {
        // The bytes are kept in bytes_, which buffer_ and doc_ go on reading after this call.
        bytes_ = QByteArray(data->data(), static_cast<qsizetype>(data->size()));
        buffer_.setData(bytes_);
        buffer_.open(QIODevice::ReadOnly);
        doc_->load(&buffer_);
    }
    // An unreadable file, a failed load or a document without pages clears the pane again and
    // shows a note instead.
    if (!data || doc_->status() != QPdfDocument::Status::Ready || doc_->pageCount() < 1) {
        WriteLogLine("OLE Error in SelectDisplayMode : not a readable PDF: " + d.pdf);
        clear();
        showNote("This document cannot be shown.");
        return false;
    }
    // Set only here, after success; pageCount and the double-click both depend on it being empty
    // otherwise.
    path_ = path;
    if (quick) {
        renderFirstPage();
        stack_->setCurrentWidget(quickArea_);
    } else {
        full_->setDocument(doc_);
        full_->setZoomMode(QPdfView::ZoomMode::Custom);
        full_->setZoomFactor(1.0);
        stack_->setCurrentWidget(full_);
    }
    return true;
}

void DocumentPane::renderFirstPage() {
    const QSizeF points = doc_->pagePointSize(0);
    // Falls back to 96 when the screen reports no logical DPI.
    const qreal dpi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    // Points become pixels at the screen DPI: a 612×792-point page at 96 DPI gives 816×1056
    // pixels, and a page of zero size still yields 1×1.
    const QSize size = (points * dpi / 72.0).toSize().expandedTo(QSize(1, 1));
    // The library leaves the paper transparent; on the pane's grey it would not look like a page.
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter(&page).drawImage(0, 0, doc_->render(0, size));
    quickPage_->setPixmap(QPixmap::fromImage(page));
    quickPage_->resize(page.size());
}

void DocumentPane::goToPage(int page) {
    // Ignored unless the full view is showing and the page index is in range.
    if (stack_->currentWidget() == full_ && page >= 0 && page < doc_->pageCount())
        full_->pageNavigator()->jump(page, QPointF(), full_->zoomFactor());
}

bool DocumentPane::eventFilter(QObject* watched, QEvent* event) {
    // Consumed only while a document is shown; otherwise the event goes on as usual.
    if (event->type() == QEvent::MouseButtonDblClick && !path_.isEmpty()) {
        dr::LaunchDocument(path_.toStdString()); // opens it for work
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace dr::ui
