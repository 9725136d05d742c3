// frmFiles: the "&Listing" entries that write the list out (file names,
// folders, details, playlists, the printout, the batch script, the drive report).
#include <QAction>
#include <QFont>
#include <QFontMetrics>
#include <QIODevice>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

#include <array>

#include "common/atomic_file.h"
#include "common/name_prompt.h"
#include "common/runtime.h"
#include "dirroll/fileops/exports.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/dialogs/frm_file_batch_creator.h"
#include "ui/dirroll/dialogs/frm_hard_drive_report.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"

namespace dr::ui {

using namespace dr::roll;

namespace {

// A PDF goes through the atomic writer: a halted or failed printout leaves
// the chosen file as it was.
class AtomicDevice : public QIODevice {
public:
    // The device opens write-only when it is built, so QPdfWriter can write at once. Reads always
    // fail with -1.
    explicit AtomicDevice(dr::AtomicFile& f) : f_(f) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 n) override {
        // Every write reports all n bytes as taken; the outcome of the file is judged later
        // through commit() and error().
        f_.write(std::string_view(data, static_cast<size_t>(n)));
        return n;
    }

private:
    dr::AtomicFile& f_;
};

enum class PrintEnd { Done, Halted, Failed };

// Lays the printout out line by line on the device's pages; Halt is looked
// at between pages, where pending events also run.
PrintEnd layOut(QPagedPaintDevice& dev, MainModel& m, const Printout& printout, std::string& why) {
    QPainter painter;
    if (!painter.begin(&dev)) {
        why = "the printer could not be started";
        return PrintEnd::Failed;
    }
    // The page size is in device pixels, and y counts down from the top of the printable area.
    const int width = dev.width(), height = dev.height();
    struct Face {
        int size = 0;
        QFont font;
        int spacing = 0, ascent = 0;
    };
    std::array<Face, 3> faces;
    // Each point size is measured once against the device and kept in one of three slots. Once all
    // three hold other sizes, the last slot's face is returned.
    auto face = [&](int size) -> const Face& {
        for (Face& f : faces) {
            if (f.size == size) return f;
            if (f.size == 0) {
                f.size = size;
                f.font = QFont(painter.font().family());
                f.font.setPointSize(size);
                // No ligatures: "fi" in a file name must read back as two letters.
                f.font.setStyleStrategy(QFont::PreferNoShaping);
                QFontMetrics fm(f.font, &dev);
                f.spacing = fm.lineSpacing();
                f.ascent = fm.ascent();
                return f;
            }
        }
        return faces.back();
    };
    std::vector<PrintLine> lines;
    int y = 0, page = 1;
    const size_t items = printout.items();
    for (size_t i = 0; i < items; ++i) {
        printout.item(i, lines);
        for (const PrintLine& line : lines) {
            int h = 0, ascent = 0;
            // An empty line still moves down by the 8-point line spacing.
            if (line.empty()) h = face(8).spacing;
            for (const PrintRun& r : line) {
                // A line is as tall as its largest run, and all runs share the largest ascent as
                // their baseline.
                h = std::max(h, face(r.pointSize).spacing);
                ascent = std::max(ascent, face(r.pointSize).ascent);
            }
            // The y > 0 test means a line taller than a page is drawn at the top of a fresh page
            // instead of starting pages forever.
            if (y > 0 && y + h > height) {
                if (!dev.newPage()) {
                    why = "a new page could not be started";
                    painter.end();
                    return PrintEnd::Failed;
                }
                ++page;
                y = 0;
                // Progress is measured by items: item 250 of 1000 gives 25.
                m.setProgress(static_cast<int>(i * 100 / items));
                m.setStatus(3, "Printing page " + std::to_string(page));
                // Events run only at page breaks, so a Halt click is noticed there and nowhere
                // else.
                rt().host->doEvents();
                if (m.halted()) {
                    painter.end();
                    why = "halted at page " + std::to_string(page);
                    return PrintEnd::Halted;
                }
            }
            for (const PrintRun& r : line) {
                painter.setFont(face(r.pointSize).font);
                QString text = qs(r.text);
                text.replace(QLatin1Char('\t'), QStringLiteral("        "));
                // Middle runs start at half the page width; all other runs start at the left edge.
                painter.drawText(r.place == PrintPlace::Middle ? width / 2 : 0, y + ascent, text);
            }
            y += h;
        }
    }
    if (!painter.end()) {
        why = "the printout could not be finished";
        return PrintEnd::Failed;
    }
    return PrintEnd::Done;
}

// A halt is reported in the status bar and the halt flag is cleared, so the next operation does
// not stop at once. A failure gets a message box instead.
void reportPrintEnd(MainModel& m, PrintEnd end, const std::string& where, const std::string& why) {
    if (end == PrintEnd::Done) {
        m.setStatus(3, "Printed the list to " + where);
    } else if (end == PrintEnd::Halted) {
        m.setStatus(3, "Printing halted - nothing was printed to " + where);
        m.setHalt(false);
    } else {
        rt().host->message("The list could not be printed to " + where + "\r\n" + why, "Printing List of Files",
                           Buttons::OK, Icon::Exclamation);
    }
}

} // namespace

void frmFiles::connectExports() {
    connect(mnuListSaveFilenames, &QAction::triggered, this,
            [this] { runOperation([this] { SaveListOfFilenames(model); }); });
    connect(mnuListSaveDirectories, &QAction::triggered, this,
            [this] { runOperation([this] { SaveListOfDirectories(model); }); });
    connect(mnuListSaveDetails, &QAction::triggered, this,
            [this] { runOperation([this] { SaveListWithDetails(model); }); });
    connect(mnuListPrint, &QAction::triggered, this, [this] { printList(); });
    connect(mnuListMP3Tagged, &QAction::triggered, this, [this] { CreateMP3List(2); });
    connect(mnuListMP3All, &QAction::triggered, this, [this] { CreateMP3List(1); });
    connect(mnuListBatch, &QAction::triggered, this, [this] { showBatchFileCreator(); });
    connect(mnuListDriveReport, &QAction::triggered, this, [this] { showDriveReport(); });
}

void frmFiles::CreateMP3List(int selection) {
    runOperation([this, selection] { dr::roll::CreateMP3List(model, selection); });
}

bool frmFiles::printListToPdf(const std::string& path, bool details, std::string* why) {
    Printout printout(model.files, model.caption(), details, now());
    dr::AtomicFile file;
    std::string reason;
    PrintEnd end = PrintEnd::Failed;
    // When the file cannot be opened, end stays Failed and nothing is laid out.
    if (file.open(path)) {
        AtomicDevice device(file);
        QPdfWriter pdf(&device);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        // At 300 dots per inch, A4 less two 15 mm margins is 180 mm, about 2126 pixels wide.
        pdf.setResolution(300);
        pdf.setCreator("Dirroll");
        end = layOut(pdf, model, printout, reason);
    }
    // The file replaces the chosen path only after a complete layout.
    if (end == PrintEnd::Done && !file.commit()) end = PrintEnd::Failed;
    if (end != PrintEnd::Done) {
        // The file's own error, when it has one, replaces the layout's reason.
        if (!file.error().empty()) reason = file.error();
        // After a failure or halt the output is abandoned, and the chosen file keeps its old
        // content.
        file.abandon();
    }
    model.setProgress(0);
    reportPrintEnd(model, end, path, reason);
    if (why) *why = reason;
    return end == PrintEnd::Done;
}

void frmFiles::printList() {
    runOperation([this] {
        std::optional<bool> details = AskPrintDetails();
        // No answer from AskPrintDetails means the print was cancelled.
        if (!details) return;
        // A halt left over from an earlier command would otherwise stop the printout at its first
        // page break.
        model.setHalt(false);
        if (QPrinterInfo::availablePrinters().isEmpty()) {
            // No printer at all: the printout becomes a PDF where the user chooses.
            const std::string path = AskSaveName("Print the List to a PDF File", "pdf", "*.pdf");
            if (!path.empty()) printListToPdf(path, *details);
            return;
        }
        QPrinter printer(QPrinter::HighResolution); // the default printer
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
        // PDF output chosen in the print dialog goes through the atomic file path like the
        // no-printer case.
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            printListToPdf(ss(printer.outputFileName()), *details);
            return;
        }
        Printout printout(model.files, model.caption(), *details, now());
        std::string why;
        PrintEnd end = layOut(printer, model, printout, why);
        // A halted job is aborted so the printer receives nothing.
        if (end == PrintEnd::Halted) printer.abort();
        model.setProgress(0);
        reportPrintEnd(model, end, ss(printer.printerName()), why);
    });
}

void frmFiles::showBatchFileCreator() {
    // The dialog is made once, owned by this window, and shown again on later calls.
    if (!batchCreator_) batchCreator_ = new frmFileBatchCreator(model.files, this);
    batchCreator_->show();
    batchCreator_->raise();
    batchCreator_->activateWindow();
}

void frmFiles::showDriveReport() {
    runOperation([this] {
        frmHardDriveReport dialog(model, this);
        dialog.exec();
    });
    // This flush runs even when runOperation refused to start the report.
    filesModel->flushAppends();
}

} // namespace dr::ui
