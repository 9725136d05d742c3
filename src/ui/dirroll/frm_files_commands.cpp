// Commands of the window: every long one runs as one operation, during which
// only Halt stays live; a row click's own steps.
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "common/launch.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/startup.h"
#include "dr_version.h"
#include "ui/common/about_box.h"
#include "ui/common/qt_host.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/viewers/text_pane.h"
#include "ui/dirroll/help_page.h"

namespace dr::ui {

using namespace dr::roll;

namespace {
const char* const kWhatsNew =
    "Version 3.4\r\n\r\n"
    "- The file list holds millions of files and sorts them at once by any column.\r\n"
    "- Window size, panel, splitter and column widths are kept between runs.\r\n"
    "- Halt stops a refresh or the loading of a large saved list; closing the window\r\n"
    "  during a refresh halts it first.\r\n"
    "- Saved lists and profiles are written safely: a failed write keeps the old file.\r\n"
    "- Profiles and saved lists are found whatever the case of their extension.";
} // namespace

// Returns false without running f when an operation is already under way or the window is closing.
// A command started from events that run inside a long operation therefore cannot nest inside it.
bool frmFiles::runOperation(const std::function<void()>& f) {
    if (opDepth_ > 0 || closing_) return false;
    ++opDepth_;
    // Refresh and the three Listing entries that refresh or clear the list are disabled for the
    // length of f so they cannot start again. Halt is left as it is.
    cmdToolbar[3]->setEnabled(false);
    for (QAction* a : {mnuListRefresh, mnuListRefreshAllDates, mnuListClear}) a->setEnabled(false);
    // Any exception from f is swallowed here, so the depth counter and the disabled controls are
    // always restored, and the call still returns true.
    try {
        f();
    } catch (...) {
        // No error crosses a command's boundary; the window stays with what it holds.
    }
    // The depth drops before the flushes and the re-enabling, so everything they call already sees
    // no operation under way.
    --opDepth_;
    filesModel->flushAppends();
    flushStatus();
    cmdToolbar[3]->setEnabled(true);
    for (QAction* a : {mnuListRefresh, mnuListRefreshAllDates, mnuListClear}) a->setEnabled(true);
    syncEnabled();
    // A close asked for while f ran is replayed from the event loop after this call has unwound,
    // not from inside it.
    if (closePending_) {
        closePending_ = false;
        QTimer::singleShot(0, this, [this] { close(); });
    }
    return true;
}

void frmFiles::refreshCommand() { runOperation([this] { RefreshCommand(model); }); }

void frmFiles::editProfileCommand() {
    runOperation([this] { EditProfileCommand(model, runEditor); });
}

void frmFiles::newProfileCommand() {
    runOperation([this] { NewProfileCommand(model, runEditor); });
}

void frmFiles::haltCommand() { HaltCommand(model); }

void frmFiles::clearListCommand() {
    // The totals are zeroed here before UpdateFileStatus, so the status panels report no files and
    // no bytes.
    runOperation([this] {
        model.files.clear();
        model.files.totals.files = 0;
        model.files.totals.bytes = 0;
        UpdateFileStatus(model);
        model.showProgress(false);
        txtFile->clear();
    });
}

void frmFiles::columnClick(int col) {
    // Clicks outside the kColumns columns are ignored.
    if (col < 0 || col >= kColumns) return;
    QHeaderView* hh = lvwFiles->horizontalHeader();
    const bool ran = runOperation([this, col, hh] {
        host().setBusy(true);
        // The bold mark belongs to a position; drop it before the rows move.
        if (boldRow_ >= 0 && static_cast<size_t>(boldRow_) < model.files.size()) model.files.setBold(boldRow_, false);
        // lastRow_ is also reset, so a click that lands on the old row position after the sort is
        // not taken as a click on the current row.
        boldRow_ = lastRow_ = -1;
        model.files.columnClick(col);
        hh->setSortIndicatorShown(true);
        // The arrow follows the direction the file list reports after its own columnClick, not the
        // header's guess.
        hh->setSortIndicator(col, model.files.sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
        host().setBusy(false);
    });
    // The header flips its own arrow on a click; an ignored click must not move it.
    if (!ran)
        hh->setSortIndicator(model.files.sortColumn(),
                             model.files.sortDescending() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmFiles::launchClient() { LaunchDocument(siblingProgram("dr-client")); }

void frmFiles::helpContents() {
    std::string path = rt().sideFile("help-dirroll.html");
    // The help page is written next to the program the first time it is missing, then opened like
    // any other document.
    if (!FileExists(path)) writeHelpPage(path);
    LaunchDocument(path);
}

void frmFiles::aboutCommand() {
    if (showAbout) {
        showAbout();
    } else {
        frmAboutDirroll box(this);
        box.exec();
    }
    model.setCaption("Quendal Vidazidev Dirroll");
}

void frmFiles::whatsNewCommand() {
    // The title is built from the version macros: a major of 2 and a minor of 7 give a title
    // ending in "2.7".
    host().message(kWhatsNew, "Whats New in Dirroll " + std::to_string(DR_VERSION_MAJOR) + "." +
                                  std::to_string(DR_VERSION_MINOR),
                   Buttons::OK, Icon::Information);
}

// Steps of the list's ItemClick that belong to the list; showing the file is the viewer's.
void frmFiles::rowSelected(int row) {
    FileList& f = model.files;
    // A row outside the list does nothing.
    if (row < 0 || static_cast<size_t>(row) >= f.size()) return;
    // Only the row marked before loses its bold. boldRow_ is checked against the size because the
    // list may have shrunk since it was set.
    if (model.menus.boldSelected && boldRow_ >= 0 && static_cast<size_t>(boldRow_) < f.size())
        f.setBold(static_cast<size_t>(boldRow_), false);
    // lastRow_ is kept even when Shift is held, because the list's click handler compares against
    // it.
    lastRow_ = row;
    // While Shift extends a selection, currentFile, the status panel and the viewer stay with the
    // earlier row.
    if (shiftHeld_) return;
    currentFile = RowFullPath(f, static_cast<size_t>(row));
    model.setStatus(3, currentFile);
    std::string caption = ExtractFileName(currentFile);
    // A missing file gets a note in the caption and empty panes, and it is not marked bold.
    if (!FileExists(currentFile)) {
        lblCaption->setText(qs(caption + "  (FILE DOES NOT EXIST - Click 'Refresh' to update dirroll)"));
        showMissingFile();
        return;
    }
    lblCaption->setText(qs(caption));
    txtFile->clear();
    if (showCurrentFile) showCurrentFile();
    if (model.menus.boldSelected) {
        f.setBold(static_cast<size_t>(row), true);
        boldRow_ = row;
    }
}

} // namespace dr::ui
