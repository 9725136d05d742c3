// The viewer side of the main window: the panes, the mode box and the Display
// menu, the rest of a row's selection, the panes' pop-up menus, Find, and the
// File Types dialog.
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTableView>

#include "common/paths.h"
#include "common/atomic_file.h"
#include "common/launch.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/startup.h"
#include "dirroll/viewers/details_view.h"
#include "dirroll/viewers/document_convert.h"
#include "dirroll/viewers/strings_view.h"
#include "dirroll/viewers/view_gate.h"
#include "dirroll/viewers/viewer_plan.h"
#include "ui/common/page_view.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"
#include "ui/dirroll/frm_files.h"
#include "ui/dirroll/viewers/document_pane.h"
#include "ui/dirroll/viewers/frm_file_types.h"
#include "ui/dirroll/viewers/lazy_text_view.h"
#include "ui/dirroll/viewers/picture_pane.h"
#include "ui/dirroll/viewers/text_pane.h"

namespace dr::ui {

using namespace dr::roll;

namespace {

QAction* popupEntry(QMenu* m, const char* name, const char* text) {
    // Adds an entry with UTF-8 text and sets its object name, which the entries are found by.
    QAction* a = m->addAction(QString::fromUtf8(text));
    a->setObjectName(name);
    return a;
}

// The blank picture and page shown for a listed file that is gone; written
// beside the program when missing.
std::string emptyPicture() {
    const std::string path = rt().sideFile("empty.jpg");
    // Written only when missing; if the JPEG encoding fails nothing is written, but the path is
    // returned all the same.
    if (!FileExists(path)) {
        QImage white(1, 1, QImage::Format_RGB32);
        white.fill(Qt::white);
        QByteArray bytes;
        QBuffer buf(&bytes);
        buf.open(QIODevice::WriteOnly);
        if (white.save(&buf, "JPG")) writeFileAtomic(path, std::string_view(bytes.constData(), size_t(bytes.size())));
    }
    return path;
}

std::string emptyPage() {
    const std::string path = rt().sideFile("empty.htm");
    if (!FileExists(path)) writeFileAtomic(path, "<html><body></body></html>\r\n");
    return path;
}

// Case-insensitive check for the .htm and .html endings only.
bool isPageFile(const QString& path) {
    const QString p = path.toLower();
    return p.endsWith(QLatin1String(".htm")) || p.endsWith(QLatin1String(".html"));
}

} // namespace

// Uses txtFile, cmbView and the Display and Search menus, so those must be built first; all panes
// start hidden.
void frmFiles::buildViewers() {
    picFile = new PicturePane(central_);
    picFile->setObjectName("picFile");
    picFile->hide();
    picFile->onError = [](const std::string& path) { WriteLogLine("Error reading the picture " + path, 0); };
    WebBrowser1 = new PageView(central_);
    WebBrowser1->setObjectName("WebBrowser1");
    WebBrowser1->hide();

    // The Display menu's modes with their panes in this build; documents come later.
    oleDoc = new DocumentPane(central_);
    oleDoc->setObjectName("oleDoc");
    oleDoc->hide();

    // Each mode index from 0 to kModeOle serves both as the menu entry's index and as cmbView's
    // index.
    for (int i = 0; i <= kModeOle; ++i) {
        QAction* a = mnuDisplay[static_cast<size_t>(i)];
        a->setVisible(true);
        connect(a, &QAction::triggered, this, [this, i] { chooseViewMode(i); });
    }
    for (QAction* a : mnuDisplayMenu->actions())
        if (a->isSeparator()) a->setVisible(true);
    for (QAction* a : {mnuSearchFindText, mnuSearchFindNext, mnuOptionsChooseXtn}) a->setVisible(true);
    // Only the separator just before Find Text is shown.
    for (QAction* a : mnuSearch->actions())
        if (a->isSeparator() && a == mnuSearch->actions().value(mnuSearch->actions().indexOf(mnuSearchFindText) - 1))
            a->setVisible(true);
    connect(cmbView, qOverload<int>(&QComboBox::activated), this, [this](int i) { chooseViewMode(i); });
    connect(mnuSearchFindText, &QAction::triggered, this, [this] { findTextCommand(); });
    connect(mnuSearchFindNext, &QAction::triggered, this, [this] { findNextCommand(); });
    connect(mnuOptionsChooseXtn, &QAction::triggered, this, [this] { fileTypesCommand(); });

    // The text pane's pop-up menu.
    pText = new QMenu(this);
    pText->setObjectName("pText");
    mnuPopUpTextCopyAll = popupEntry(pText, "mnuPopUpTextCopyAll", "Copy Entire File Contents to Clipboard");
    mnuPopUpTextCopySelected = popupEntry(pText, "mnuPopUpTextCopySelected", "Copy Selected Text to Clipboard");
    mnuPopUpTextCopyName = popupEntry(pText, "mnuPopUpTextCopyName", "Copy FileName to clipboard");
    pText->addSeparator();
    mnuPopUpTextWrapText = popupEntry(pText, "mnuPopUpTextWrapText", "Wrap Text");
    mnuPopUpTextWrapText->setCheckable(true);
    // The entry starts ticked; its checked state is passed straight to setWrap when it is
    // triggered.
    mnuPopUpTextWrapText->setChecked(true);
    mnuPopUpTextFontUp = popupEntry(pText, "mnuPopUpTextFontUp", "Increase Fontsize");
    mnuPopUpTextFontDown = popupEntry(pText, "mnuPopUpTextFontDown", "Descrease Fontsize");
    mnuPopUpTextOpenBrowser = popupEntry(pText, "mnuPopUpTextOpenBrowser", "Open in browser");
    mnuPopUpTextOpenBrowser->setVisible(false);
    connect(txtFile, &TextPane::popupRequested, this, [this](const QPoint& at) {
        // Open in browser shows only while the pane's note is visible and a file is loaded.
        mnuPopUpTextOpenBrowser->setVisible(txtFile->note->isVisibleTo(txtFile) && !txtFile->file().empty());
        pText->popup(at);
    });
    connect(mnuPopUpTextCopyAll, &QAction::triggered, this, [this] {
        bool cut = false;
        // The text is cut at kClipboardBytes and cut reports whether that happened, so
        // copyToClipboard can warn.
        QString text = txtFile->entireText(kClipboardBytes, &cut);
        copyToClipboard(text, cut);
    });
    connect(mnuPopUpTextCopySelected, &QAction::triggered, this, [this] {
        bool cut = false;
        QString text = txtFile->selectedText(kClipboardBytes, &cut);
        copyToClipboard(text, cut);
    });
    connect(mnuPopUpTextCopyName, &QAction::triggered, this, [this] { copyToClipboard(qs(currentFile), false); });
    connect(mnuPopUpTextWrapText, &QAction::triggered, this, [this](bool on) { txtFile->setWrap(on); });
    // Each entry changes the size by 3 in either direction.
    connect(mnuPopUpTextFontUp, &QAction::triggered, this, [this] { txtFile->stepFontSize(3); });
    connect(mnuPopUpTextFontDown, &QAction::triggered, this, [this] { txtFile->stepFontSize(-3); });
    connect(mnuPopUpTextOpenBrowser, &QAction::triggered, this, [this] { LaunchDocument(txtFile->file()); });

    // The picture pane's pop-up menu and its diagnostic click.
    pPic = new QMenu(this);
    pPic->setObjectName("pPic");
    mnuPopUpPicCopy = popupEntry(pPic, "mnuPopUpPicCopy", "Copy Picture to Clipboard");
    mnuPopUpPicCopyName = popupEntry(pPic, "mnuPopUpPicCopyName", "Copy FileName to clipboard");
    connect(picFile, &PicturePane::popupRequested, this, [this](const QPoint& at) { pPic->popup(at); });
    connect(mnuPopUpPicCopy, &QAction::triggered, this, [this] {
        // The picture is read whole from the file, not taken from the pane; the clipboard is
        // cleared first, so a failed read leaves it empty.
        QImage img = PicturePane::readWhole(currentFile);
        QApplication::clipboard()->clear();
        if (!img.isNull()) QApplication::clipboard()->setImage(img);
    });
    connect(mnuPopUpPicCopyName, &QAction::triggered, this, [this] { copyToClipboard(qs(currentFile), false); });
    connect(picFile, &PicturePane::leftClicked, this, [this] {
        // The logged name is empty when no valid list row is current; the pane's size is given in
        // twips and the picture's in pixels.
        const int row = lvwFiles->currentIndex().row();
        const std::string name =
            row >= 0 && static_cast<size_t>(row) < model.files.size() ? model.files.text(static_cast<size_t>(row), Filename) : "";
        const QSize full = picFile->pictureSize();
        WriteLogLine("Viewing " + name + " :- AutoRedraw =True,AutoSize = False,width = " +
                         std::to_string(toTwips(picFile->width())) + ",Height = " + std::to_string(toTwips(picFile->height())) +
                         ",Picture width= " + std::to_string(full.width()) + ",Picture Height= " +
                         std::to_string(full.height()) + ",Picture Type= " + picFile->format().toUpper().toStdString() +
                         ",Picture hPal= 0,ScaleMode=1,,",
                     0);
    });

    // The page pane: local pages open in it, web and mail addresses in the desktop's programs.
    WebBrowser1->setContextMenuPolicy(Qt::CustomContextMenu);
    mnuPageOpenBrowser = new QAction("Open in browser", this);
    mnuPageOpenBrowser->setObjectName("mnuPageOpenBrowser");
    connect(mnuPageOpenBrowser, &QAction::triggered, this, [this] {
        // Does nothing unless the page shown is a local file.
        if (!WebBrowser1->localFile().isEmpty()) LaunchDocument(ss(WebBrowser1->localFile()));
    });
    connect(WebBrowser1, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        // A fresh standard menu is built for each request and deleted when it closes; the one
        // shared action is added to each.
        QMenu* m = WebBrowser1->createStandardContextMenu(p);
        m->addSeparator();
        m->addAction(mnuPageOpenBrowser);
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(WebBrowser1->mapToGlobal(p));
    });
    WebBrowser1->onLink = [this](const PageLink& link) {
        // Web and mail addresses go to the desktop's programs; everything else is treated as a
        // possible local path.
        const QString scheme = link.url.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto")) {
            LaunchDocument(ss(link.url.toString()));
            return;
        }
        QString path = PageView::localPathOf(link.href);
        if (path.isEmpty() && link.url.isLocalFile()) path = link.url.toLocalFile();
        // Only an existing regular file ending in .htm or .html is loaded into the pane.
        if (!path.isEmpty() && isPageFile(path) && KindOf(ss(path)) == PathKind::Regular) LoadBrowserDoc(ss(path), WebBrowser1);
        // Other local files are not opened from a page: a link could name a program.
    };

    showCurrentFile = [this] { showSelectedFile(); };
    // Starts with the variable-text mode so a pane is showing from the outset.
    SelectDisplayMode(kModeVariableText);
}

void frmFiles::placeViewers(int64_t left, int64_t top, int64_t width, int64_t height) {
    // The rectangle is kept so showInMode can lay the panes out again when the caption appears or
    // goes.
    paneRect_ = {left, top, width, height};
    // The text pane right under the caption, the other panes 20 twips lower.
    const int64_t caption = lblCaption->isVisibleTo(this) ? toTwips(lblCaption->height()) : 0;
    auto put = [](QWidget* w, int64_t x, int64_t y, int64_t wd, int64_t h) {
        w->setGeometry(toPx(x), toPx(y), std::max(0, toPx(wd)), std::max(0, toPx(h)));
    };
    // Example: a 300-twip caption with top 1000 and height 5000 puts the text pane at 1300, 4700
    // high, and the others at 1320, 4680 high; sizes never go below zero.
    put(txtFile, left, top + caption, width, height - caption);
    const int64_t lower = caption ? 20 : 0;
    put(picFile, left, top + caption + lower, width, height - caption - lower);
    put(WebBrowser1, left, top + caption + lower, width, height - caption - lower);
    put(oleDoc, left, top + caption + lower, width, height - caption - lower);
}

// Every show goes through the view gate: strings, details with history and
// document conversions let window events run, and a click made meanwhile
// (another row, another mode) is then shown after the wait, never inside it,
// so the wait's result is dropped instead of landing under the new caption.
void frmFiles::SelectDisplayMode(int mode) {
    // An out-of-range mode does nothing; the request names the file current at the moment of the
    // call.
    if (mode < kModeVariableText || mode > kModeOle) return;
    viewGate().request(currentFile, [this, mode](const std::string& file) { showInMode(mode, file); });
}

void frmFiles::showInMode(int mode, const std::string& file) {
    // A width of 0 means the panes were never placed, so there is nothing to redo yet.
    if (paneRect_[2] > 0) placeViewers(paneRect_[0], paneRect_[1], paneRect_[2], paneRect_[3]);
    const ViewerPlan plan = PlanDisplay(mode, file);
    // An empty file name still switches panes and clears them, but loads nothing.
    const bool none = file.empty();
    // A pane that is hidden lets go of its file; the one shown takes the new one.
    auto only = [&](QWidget* shown) {
        for (QWidget* w : {static_cast<QWidget*>(txtFile), static_cast<QWidget*>(picFile),
                           static_cast<QWidget*>(WebBrowser1), static_cast<QWidget*>(oleDoc)})
            if (w != shown) w->hide();
        if (shown != txtFile) {
            txtFile->clear();
            // Dropping the work folder when the text pane gives up its text lets go of the strings
            // file.
            stringsWork_.reset();
        }
        if (shown != picFile) picFile->clear();
        if (shown != WebBrowser1) WebBrowser1->navigate(PageView::kBlank);
        if (shown != oleDoc) oleDoc->clear();
        shown->show();
    };
    switch (plan.pane) {
    case Pane::Text:
        only(txtFile);
        txtFile->setFixedFont(plan.fixedFont);
        if (!none) txtFile->loadFile(file, plan);
        break;
    case Pane::Picture:
        only(picFile);
        if (none) break;
        if (plan.readable()) {
            picFile->showFile(file);
        } else {
            // An unreadable picture empties the pane and reports through onError, which logs the
            // path.
            picFile->clear();
            picFile->onError(file);
        }
        break;
    case Pane::Page:
        only(WebBrowser1);
        if (!none) {
            if (plan.readable()) LoadBrowserDoc(file, WebBrowser1);
            else WriteLogLine("Error in SelectDisplayMode : the page " + file + " is no readable file", 0);
        }
        break;
    case Pane::Document:
        only(oleDoc);
        oleDoc->clear();
        // Mode 6 asks first for a file not named as a document; No leaves the
        // pane empty. A PDF or Word file asked for as a page is read here unasked.
        if (!none && (mode != kModeOle || ConfirmDocumentView(file)))
            oleDoc->showDocument(qs(file), mnuOptionsOleQuick->isChecked());
        // In the document mode, and for modes with no pane of their own, the showOtherMode hook is
        // called after the pane is set up, if it is set.
        if (mode == kModeOle && showOtherMode) showOtherMode(mode);
        break;
    case Pane::None:
        only(txtFile);
        txtFile->clear();
        stringsWork_.reset();
        if (!none) showProducedText(mode, file);
        if (showOtherMode) showOtherMode(mode);
        break;
    }
}

// Strings and details let window events run while they work; a newer request
// at the gate makes their result stale.
void frmFiles::showProducedText(int mode, const std::string& path) {
    if (mode == kModeStrings) {
        // An empty path or a newer request at the gate leaves the pane empty.
        StringsFile out = ExtractStringsToFile(path);
        if (out.path.empty() || viewGate().stale()) return;
        stringsWork_ = out.folder; // the work file lives while it is shown
        txtFile->setFixedFont(true);
        // The strings file is shown as the fixed-text mode would show it.
        txtFile->loadFile(out.path, PlanDisplay(kModeFixedText, out.path));
    } else {
        DetailsOptions opts;
        opts.withHistory = mnuOptionsShowHistory->isChecked();
        std::optional<std::string> report = DetailsReport(path, opts);
        // A missing report or a newer request at the gate leaves the pane empty.
        if (!report || viewGate().stale()) return;
        // The report lines its values up in columns.
        txtFile->setFixedFont(true);
        txtFile->setText(QString::fromUtf8(report->data(), static_cast<qsizetype>(report->size())));
    }
}

void frmFiles::LoadBrowserDoc(const std::string& file, PageView* browser) {
    if (!browser) return;
    // A page that fails to load is replaced by the blank page.
    if (!browser->navigate(qs(file))) browser->navigate(PageView::kBlank);
}

void frmFiles::chooseViewMode(int mode) {
    // The mode must be a valid index of cmbView; setting the index from code does not emit
    // activated, so this does not call itself.
    if (mode < 0 || mode >= cmbView->count()) return;
    if (cmbView->currentIndex() != mode) cmbView->setCurrentIndex(mode);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SelectDisplayMode(mode);
    QApplication::restoreOverrideCursor();
}

void frmFiles::showSelectedFile() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // With automatic choice the file decides the mode and cmbView is moved to match; otherwise the
    // box's current mode is used.
    const int mode = model.menus.autoChoose ? ChooseDisplayMode(currentFile) : cmbView->currentIndex();
    if (cmbView->currentIndex() != mode) cmbView->setCurrentIndex(mode);
    SelectDisplayMode(mode);
    QApplication::restoreOverrideCursor();
    // Focus returns to the file list so keys keep moving through the rows.
    lvwFiles->setFocus();
}

void frmFiles::showMissingFile() {
    // Through the gate too, so that a wait's result never lands under this caption.
    viewGate().request(currentFile, [this](const std::string&) {
        // The text and document panes are emptied while the picture and page panes get the blank
        // files; which pane is visible does not change.
        txtFile->clear();
        stringsWork_.reset();
        oleDoc->clear();
        picFile->showFile(emptyPicture());
        LoadBrowserDoc(emptyPage(), WebBrowser1);
    });
}

void frmFiles::copyToClipboard(const QString& text, bool cut) {
    QClipboard* c = QApplication::clipboard();
    // Cleared first, then replaced; the note gives the limit in megabytes, so kClipboardBytes of 8
    // MiB reads "8 MB".
    c->clear();
    c->setText(text);
    if (cut)
        host().message("Only the first " + std::to_string(kClipboardBytes >> 20) +
                           " MB of the text were copied to the clipboard.",
                       "", Buttons::OK, Icon::Information);
}

void frmFiles::findTextCommand() {
    // The search text is cleared first, so a cancelled box leaves no search active and nothing is
    // searched.
    search.text.clear();
    std::optional<std::string> what =
        host().inputBox("Enter Text to search for", "Search for Text in " + ExtractFileName(currentFile), "");
    if (what) search.text = *what;
    if (search.active()) txtFile->findFirst(qs(search.text));
}

void frmFiles::findNextCommand() {
    // Does nothing until a search has been entered.
    if (search.active()) txtFile->findNext(qs(search.text));
}

void frmFiles::fileTypesCommand() {
    // The dialog edits the settings file on disk; runFileTypes, when set, runs it instead of exec.
    frmFileTypes dlg(ResolveOnDisk(SettingsPath()), this);
    if (runFileTypes) runFileTypes(dlg);
    else dlg.exec();
    // The file type table is reloaded from that file however the dialog closed.
    LoadFileTypeTable(fileTypeTable(), ResolveOnDisk(SettingsPath()));
}

} // namespace dr::ui
