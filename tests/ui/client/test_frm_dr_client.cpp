// The client window: layouts, searches by Enter, Go, reports and FIND links,
// the links of a results page, the menus and the start-up.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include <QElapsedTimer>
#include <QKeyEvent>

#include "client/list_model.h"
#include "common/list_index.h"
#include "client_window_fixture.h"
#include "common/ini.h"
#include "ui/client/frm_dr_options.h"
#include "ui/client/frm_server_path.h"
#include "ui/common/about_box.h"

using namespace drtest;
using dr::Answer;
using dr::ui::frmDRClient;
using dr::ui::toPx;

namespace {

// Compares the label's WindowText palette colour with pure red (255, 0, 0) exactly. A label
// coloured in another shade, or through a style sheet instead of the palette, reads as not red.
bool isRed(const QLabel* l) { return l->palette().color(QPalette::WindowText) == QColor(0xFF, 0, 0); }

// A program folder with a list "work" of three real files.
class SearchWindowTest : public ClientWindowTest {
protected:
    // Each test gets three real files in one folder and a list whose records point at them. Two
    // names contain "budget" and one does not, so searching "budget" gives two matches. The owner
    // field differs between the records, so user filters can split them.
    void SetUp() override {
        docs = file("docs/budget-2026.xls");
        file("docs/budget-notes.txt");
        file("docs/holiday.jpg");
        writeList("work.DR", {drRecord("budget-2026.xls", docs, "      1,234", "2026-12-09 17:05", "tester"),
                              drRecord("budget-notes.txt", docs, "      1,234", "2026-12-01 08:00", "anna"),
                              drRecord("holiday.jpg", docs, "      1,234", "2025-07-01 12:00", "tester")});
    }
    // Folder path returned by file(). It is used as the folder of every record and as the path the
    // link tests expect the opener to receive.
    std::string docs;
};

} // namespace

// ---- Layouts -------------------------------------------------------------------

TEST_F(SearchWindowTest, AdvancedShowsTheMenusAndFieldsAndMovesTheBrowser) {
    // started tells whether start-up reached a usable window. It is asserted first so that later
    // failures are not misread as layout faults.
    frmDRClient& w = start();
    ASSERT_TRUE(started);
    // The simple layout at start, with the menus still there.
    EXPECT_FALSE(w.chkAdvanced->isChecked());
    EXPECT_TRUE(w.menuBar()->isVisible());
    EXPECT_TRUE(w.cmbType->isVisible());
    EXPECT_FALSE(w.cmbDateRange->isVisible());
    // The browser stays hidden until a page is shown in it.
    EXPECT_FALSE(w.web->isVisible());

    w.chkAdvanced->click();
    EXPECT_TRUE(w.menuBar()->isVisible());
    // These controls only appear in the advanced layout. The object name in the message identifies
    // the one that fails.
    for (QWidget* c : {static_cast<QWidget*>(w.cmbDateRange), static_cast<QWidget*>(w.cmbUser),
                       static_cast<QWidget*>(w.cmbOutput), static_cast<QWidget*>(w.Label3[3]),
                       static_cast<QWidget*>(w.Label3[5]), static_cast<QWidget*>(w.Label3[1])})
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
    // Design units are converted by toPx. The browser's top is the output combo's top (540) plus
    // its height (315) plus a gap of 50. In the simple layout the type combo's top (90) takes the
    // place of 540.
    EXPECT_EQ(w.web->geometry().top(), toPx(540 + 315 + 50));
    EXPECT_EQ(w.web->geometry().left(), 0);
    EXPECT_EQ(w.web->width(), w.centralWidget()->width());
    // QRect::bottom() is top + height - 1, so this equality means the browser reaches the lower
    // edge of the central widget.
    EXPECT_EQ(w.web->geometry().bottom(), w.centralWidget()->height() - 1);

    w.chkAdvanced->click();
    // After a round trip through the advanced layout the menu bar is hidden. The first simple
    // layout at start keeps it.
    EXPECT_FALSE(w.menuBar()->isVisible());
    EXPECT_FALSE(w.cmbDateRange->isVisible());
    EXPECT_FALSE(w.cmbUser->isVisible());
    EXPECT_FALSE(w.Label3[5]->isVisible());
    EXPECT_TRUE(w.cmbType->isVisible());
    EXPECT_EQ(w.web->geometry().top(), toPx(90 + 315 + 50));
    EXPECT_EQ(w.web->width(), w.centralWidget()->width());
    // The shortcuts still work without the menu bar.
    EXPECT_TRUE(w.actions().contains(w.mnuToolsOptions));
}

TEST_F(SearchWindowTest, ControlsStandAtTheirDesignPlaces) {
    frmDRClient& w = start();
    // Positions and sizes are in design units and go through toPx. Comparing the whole QRect
    // catches a difference in any of the four values.
    struct Case { QWidget* c; int left, top, width, height; };
    for (const Case& k : {Case{w.cmbType, 900, 90, 1725, 315}, Case{w.txtFind, 3690, 90, 2535, 285},
                          Case{w.cmbDirroll, 6840, 90, 2265, 315}, Case{w.cmdFind, 9180, 0, 1095, 375},
                          Case{w.lblHelp, 3690, 900, 4695, 285}, Case{w.cmbOutput, 6030, 540, 1545, 315}}) {
        QRect g = k.c->geometry();
        EXPECT_EQ(g, QRect(toPx(k.left), toPx(k.top), toPx(k.width), toPx(k.height))) << k.c->objectName().toStdString();
    }
    // findChild by object name checks that widgets carry names matching their members. Element n
    // of the Label3 array is named "Label3(n)".
    EXPECT_EQ(w.findChild<QComboBox*>("cmbDirroll"), w.cmbDirroll);
    EXPECT_EQ(w.findChild<QLabel*>("Label3(2)"), w.Label3[2]);
    EXPECT_EQ(w.windowTitle().toStdString(), "Findwright      [Quendal Software's Dirroll Client v3]");
    // The list combo shows the list's file name without its ".DR" extension.
    EXPECT_EQ(w.cmbDirroll->currentText(), "work");
    EXPECT_EQ(w.cmbUser->currentText(), "[any user]");
    EXPECT_EQ(w.cmbDateRange->currentText(), "At any time");
    // The start page is written beside the program and shown.
    EXPECT_TRUE(env.exists("blank.htm"));
    EXPECT_TRUE(env.exists("help-dr-client.html"));
    EXPECT_EQ(w.web->localFile().toStdString(), env.path("blank.htm"));
}

// ---- Searches ------------------------------------------------------------------

TEST_F(SearchWindowTest, EnterAndGoShowTheResultsPage) {
    // The same steps run once for Enter and once for Go. window.reset() at the end destroys the
    // window, so the next start() builds a fresh one.
    for (bool byEnter : {true, false}) {
        SCOPED_TRACE(byEnter ? "Enter" : "Go");
        frmDRClient& w = start();
        w.txtFind->setText("budget");
        if (byEnter) pressEnter(w.txtFind);
        else w.cmdFind->click();
        EXPECT_EQ(w.searchesRun(), 1);
        EXPECT_TRUE(w.web->isVisible());
        // Go is disabled while a search runs and must be enabled again once the search has
        // finished.
        EXPECT_TRUE(w.cmdFind->isEnabled());
        EXPECT_EQ(w.web->localFile().toStdString(), env.path("results.htm"));
        // The caption counts the matching records: two of the three names contain "budget".
        EXPECT_EQ(lastCaption(), "Findwright  - 2 Matches");
        QString shown = w.web->toPlainText();
        EXPECT_TRUE(shown.contains("budget-2026.xls"));
        EXPECT_TRUE(shown.contains("budget-notes.txt"));
        EXPECT_FALSE(shown.contains("holiday.jpg"));
        // The help label is hidden once results are shown, and the browser still fills to the
        // bottom edge.
        EXPECT_FALSE(w.lblHelp->isVisible());
        EXPECT_EQ(w.web->geometry().bottom(), w.centralWidget()->height() - 1);
        window.reset();
    }
}

TEST_F(ClientWindowTest, SearchWithoutListsShowsItsMessageOnly) {
    // Any dialog opened during start-up is rejected. Each expectBox queues one expected message
    // with its answer, and scriptUsedUp checks that every queued message was shown.
    onDialog = [](QDialog& d) { d.reject(); };
    env.host.expectBox(Answer::OK, "There are no file lists available.");
    frmDRClient& w = start();
    ASSERT_TRUE(started); // USERONLY: the window stays with an empty list combo
    // This second message is queued only after start-up, so it must come from the search itself.
    env.host.expectBox(Answer::OK, "There are no Dirrolls available");
    w.txtFind->setText("x");
    w.cmdFind->click();
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_FALSE(w.web->isVisible());
    EXPECT_TRUE(w.cmdFind->isEnabled());
    // Without a list, no results page is written and the browser stays hidden.
    EXPECT_FALSE(env.exists("results.htm"));
}

TEST_F(SearchWindowTest, WhileASearchRunsTriggersAreIgnoredButMenusWork) {
    frmDRClient& w = start();
    w.txtFind->setText("budget");
    int calls = 0;
    bool goEnabled = true;
    // The Show Folders question is the only message expected. Answering No leaves the option off,
    // which shows that menus still act during a search.
    env.host.expectBox(Answer::No, "You have turned on 'Show Folders'");
    // onDoEvents runs each time the search yields to the event loop. The calls++ guard fires the
    // nested triggers only on the first yield, so they happen while the search is still running.
    env.host.onDoEvents = [&] {
        if (calls++) return;
        // Records Go's state in the middle of the search; it must be disabled then.
        goEnabled = w.cmdFind->isEnabled();
        pressEnter(w.txtFind);
        w.mnuReportDefault[2]->trigger();
        w.web->activateLink("FINDholiday");
        w.mnuToolsShowFolders->trigger(); // a menu that only asks
    };
    w.cmdFind->click();
    EXPECT_GT(calls, 0);
    EXPECT_FALSE(goEnabled);
    // Enter, the default report and the FIND link were all ignored. The count stays at one, the
    // find text is unchanged and the caption comes from the first search.
    EXPECT_EQ(w.searchesRun(), 1);
    EXPECT_EQ(w.txtFind->text(), "budget");
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(lastCaption(), "Findwright  - 2 Matches");
    // Once it has finished the next Enter searches again.
    env.host.onDoEvents = {};
    pressEnter(w.txtFind);
    EXPECT_EQ(w.searchesRun(), 2);
}

TEST_F(SearchWindowTest, FindLinkRunsOneSearchWithItsWords) {
    // A custom start page with a FIND link. The text after "FIND" in the href becomes the search
    // words.
    env.write("blank.htm", "<html><body><p>Try <a href=\"FINDholiday\">holiday pictures</a></p></body></html>");
    frmDRClient& w = start();
    // The browser is hidden at start, so it is shown and placed before the link is clicked.
    w.web->show();
    w.PlaceBrowser();
    ASSERT_TRUE(clickLink(*w.web, "FINDholiday"));
    EXPECT_EQ(w.searchesRun(), 1);
    // "FINDholiday" puts "holiday" into the find box, and the search matches one record.
    EXPECT_EQ(w.txtFind->text(), "holiday");
    EXPECT_EQ(lastCaption(), "Findwright  - 1 Matches");
    EXPECT_EQ(w.web->localFile().toStdString(), env.path("results.htm"));
    // A FIND link is handled inside the window and never reaches the platform opener.
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(SearchWindowTest, ResultLinksGoToTheOpener) {
    // style is the index passed to chooseOutput. hrefTail is matched against the end of a link's
    // href, and opened is the single path the opener must receive.
    struct Case { int style; const char* hrefTail; std::string opened; };
    const Case cases[] = {
        {0, "budget-2026.xls", docs + "budget-2026.xls"},
        {0, "docs/", docs},                               // the folder link
        {3, "budget-2026.xls", docs + "budget-2026.xls"}, // Preview mode's plain paths
        {3, "docs/", docs},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.hrefTail) + " in style " + std::to_string(k.style));
        frmDRClient& w = start();
        // Cleared after start() so that anything opened during start-up is not counted.
        platform.opened.clear();
        w.screen.chooseOutput(k.style);
        // Only budget-2026.xls contains "2026.xls", so the page holds one file link and one folder
        // link.
        w.txtFind->setText("2026.xls");
        w.cmdFind->click();
        ASSERT_TRUE(clickLink(*w.web, k.hrefTail));
        EXPECT_EQ(platform.opened, std::vector<std::string>{k.opened});
        // Following a result link runs no new search and shows no message.
        EXPECT_EQ(w.searchesRun(), 1);
        EXPECT_TRUE(env.host.boxes.empty());
        window.reset();
    }
}

// ---- Default reports -------------------------------------------------------------

TEST_F(ClientWindowTest, YesterdaysReportFindsTheDateTextInTheListLines) {
    std::string docs = file("docs/minutes.doc");
    file("docs/agenda.doc");
    // This record's folder name carries the date text that the report searches for.
    std::string dated = file("docs/2026-12-10/scan.pdf");
    // The report puts yesterday's date, as text, into the find box. Matching runs over whole list
    // lines, so scan.pdf matches through its folder path although its own date is older.
    // agenda.doc, dated the day before, does not match.
    writeList("work.DR", {drRecord("minutes.doc", docs, "      1,234", "2026-12-10 08:15"),
                          drRecord("agenda.doc", docs, "      1,234", "2026-12-09 17:05"),
                          drRecord("scan.pdf", dated, "      1,234", "2026-11-02 10:00")});
    frmDRClient& w = start();
    w.mnuReportDefault[1]->trigger();
    EXPECT_EQ(w.searchesRun(), 1);
    EXPECT_EQ(w.txtFind->text(), "2026-12-10");
    // The report switches to the advanced layout but leaves the date range at "At any time", since
    // the date is matched as text.
    EXPECT_TRUE(w.chkAdvanced->isChecked());
    EXPECT_EQ(w.cmbDateRange->currentText(), "At any time");
    EXPECT_EQ(lastCaption(), "Findwright  - 2 Matches");
    EXPECT_NE(page().find("minutes.doc"), std::string::npos);
    EXPECT_NE(page().find("scan.pdf"), std::string::npos);
    EXPECT_EQ(page().find("agenda.doc"), std::string::npos);
}

TEST_F(ClientWindowTest, YesterdaysReportOnAnOutOfDateListOnlyShowsItsMessage) {
    std::string docs = file("docs/minutes.doc");
    // The list is written with an age of 4, which start-up flags as out of date in the combo's
    // tooltip.
    writeList("work.DR", {drRecord("minutes.doc", docs, "      1,234", "2026-12-10 08:15")}, 4);
    frmDRClient& w = start();
    EXPECT_TRUE(w.cmbDirroll->toolTip().endsWith("(OUT OF DATE)"));
    w.txtFind->setText("kept");
    // On an out-of-date list the report only shows this message. No search runs, the find text and
    // layout are untouched, and no results file appears.
    env.host.expectBox(Answer::OK, "Dirroll is out of date to perform a search of yesterdays files");
    w.mnuReportDefault[1]->trigger();
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(w.searchesRun(), 0);
    EXPECT_EQ(w.txtFind->text(), "kept");
    EXPECT_FALSE(w.chkAdvanced->isChecked());
    EXPECT_FALSE(env.exists("results.htm"));
}

TEST_F(ClientWindowTest, LastWeeksReportSearchesForTheLoginName) {
    std::string docs = file("docs/mine.doc");
    // Creates three more files in the same folder, so every record points at a real file.
    for (const char* n : {"shared.doc", "theirs.doc", "old-mine.doc"}) file(std::string("docs/") + n);
    // The report sets the user filter to the login name and the range to the last week. A record
    // owned by "EVERYONE" matches any user. The other user's file and the login's older file are
    // left out.
    writeList("work.DR", {drRecord("mine.doc", docs, "      1,234", "2026-12-09 17:05", "tester"),
                          drRecord("shared.doc", docs, "      1,234", "2026-12-08 09:00", "EVERYONE"),
                          drRecord("theirs.doc", docs, "      1,234", "2026-12-09 17:05", "anna"),
                          drRecord("old-mine.doc", docs, "      1,234", "2026-11-01 09:00", "tester")});
    frmDRClient& w = start();
    w.txtFind->setText("leftover");
    w.mnuReportDefault[0]->trigger();
    EXPECT_EQ(w.cmbUser->currentText(), "tester");
    // Label3[3] labels the user filter; red marks a filter that is not at its default.
    EXPECT_TRUE(isRed(w.Label3[3]));
    EXPECT_EQ(w.cmbDateRange->currentText(), "since the last Week");
    // The report clears the leftover find text, so only the user and date filters select records.
    EXPECT_EQ(w.txtFind->text(), "");
    EXPECT_EQ(lastCaption(), "Findwright  - 2 Matches");
    for (const char* n : {"mine.doc", "shared.doc"}) EXPECT_NE(page().find(n), std::string::npos) << n;
    for (const char* n : {"theirs.doc", "old-mine.doc"}) EXPECT_EQ(page().find(n), std::string::npos) << n;
}

TEST_F(ClientWindowTest, OldDocumentsReport) {
    std::string docs = file("docs/old.doc");
    file("docs/old.txt");
    file("docs/new.doc");
    // The "Documents" type and the "over a year ago" range together keep only old.doc. old.txt
    // fails the type, and new.doc fails the date.
    writeList("work.DR", {drRecord("old.doc", docs, "      1,234", "2024-03-01 09:00"), drRecord("old.txt", docs, "      1,234", "2024-03-01 09:00"),
                          drRecord("new.doc", docs, "      1,234", "2026-12-01 09:00")});
    frmDRClient& w = start();
    w.mnuReportDefault[2]->trigger();
    EXPECT_EQ(w.cmbType->currentText(), "Documents");
    EXPECT_EQ(w.cmbDateRange->currentText(), "over a year ago");
    EXPECT_TRUE(w.chkAdvanced->isChecked());
    EXPECT_EQ(lastCaption(), "Findwright  - 1 Matches");
    EXPECT_NE(page().find("old.doc"), std::string::npos);
}

// ---- Fields and menus --------------------------------------------------------------

TEST_F(SearchWindowTest, FilterLabelsTurnRedAndDefaultsRestoreThem) {
    frmDRClient& w = start();
    w.chkAdvanced->click();
    // Changing the type, the range and the user turns each filter's label red: Label3[2] for the
    // type, [5] for the range and [3] for the user. The custom range alone shows the frame with
    // the date pickers.
    w.screen.chooseType(1);
    w.screen.chooseDateRange(dr::client::kRangeCustom);
    w.cmbUser->setEditText("anna");
    w.txtFind->setText("budget");
    EXPECT_TRUE(isRed(w.Label3[2]));
    EXPECT_TRUE(isRed(w.Label3[5]));
    EXPECT_TRUE(isRed(w.Label3[3]));
    EXPECT_TRUE(w.frameDate->isVisible());
    // screen.ownerText follows the text of the editable user combo.
    EXPECT_EQ(w.screen.ownerText, "anna");
    // The custom pickers feed the search.
    w.dtStart->setDateTime(QDateTime(QDate(2026, 11, 30), QTime(0, 0)));
    EXPECT_EQ(w.screen.dtStart.day, 30);

    // Reset returns every filter and the output style to its default and clears the find box with
    // the cursor at 0. It also hides the browser and reloads the start page.
    w.mnuToolsReset->trigger();
    EXPECT_FALSE(isRed(w.Label3[2]));
    EXPECT_FALSE(isRed(w.Label3[5]));
    EXPECT_FALSE(isRed(w.Label3[3]));
    EXPECT_FALSE(w.frameDate->isVisible());
    EXPECT_EQ(w.cmbType->currentText(), "All File Types");
    EXPECT_EQ(w.cmbOutput->currentText(), "Web Style");
    EXPECT_EQ(w.cmbUser->currentText(), "[any user]");
    EXPECT_EQ(w.txtFind->text(), "");
    EXPECT_EQ(w.txtFind->cursorPosition(), 0);
    EXPECT_FALSE(w.web->isVisible());
    EXPECT_EQ(w.web->localFile().toStdString(), env.path("blank.htm"));
}

TEST_F(SearchWindowTest, ClearResultsGoesBackToTheStartPage) {
    frmDRClient& w = start();
    w.txtFind->setText("budget");
    w.cmdFind->click();
    ASSERT_TRUE(w.web->isVisible());
    // Clearing hides both the browser and the wait label and reloads the start page.
    w.mnuReportClear->trigger();
    EXPECT_FALSE(w.web->isVisible());
    EXPECT_FALSE(w.lblWait->isVisible());
    EXPECT_EQ(w.web->localFile().toStdString(), env.path("blank.htm"));
}

TEST_F(SearchWindowTest, OutOfDateListIsItalicUntilItsDropDownOpens) {
    // The list is aged so that start-up marks it out of date. Its entry is italic until the
    // drop-down is opened, and hidePopup closes the popup again.
    age("work.DR", 4);
    frmDRClient& w = start();
    EXPECT_TRUE(w.cmbDirroll->font().italic());
    EXPECT_TRUE(w.cmbDirroll->toolTip().endsWith(" (OUT OF DATE)"));
    w.cmbDirroll->showPopup();
    EXPECT_FALSE(w.cmbDirroll->font().italic());
    w.cmbDirroll->hidePopup();
}

TEST_F(SearchWindowTest, ShowListOfFoldersAsksBeforeTurningOn) {
    frmDRClient& w = start();
    struct Step { bool wasChecked; Answer answer; bool checked; };
    // Three triggers in a row. The first is answered No and leaves the option off. The second is
    // answered Yes and turns it on. The third, made while the option is on, turns it off without
    // asking, so a message is queued only while the option is off.
    for (const Step& s : {Step{false, Answer::No, false}, Step{false, Answer::Yes, true}, Step{true, Answer::OK, false}}) {
        ASSERT_EQ(w.mnuToolsShowFolders->isChecked(), s.wasChecked);
        size_t before = env.host.boxes.size();
        if (!s.wasChecked) env.host.expectBox(s.answer, "of all folders containing the search string");
        w.mnuToolsShowFolders->trigger();
        EXPECT_EQ(w.mnuToolsShowFolders->isChecked(), s.checked);
        // The message count grows by one only on the steps that asked.
        EXPECT_EQ(env.host.boxes.size(), before + (s.wasChecked ? 0 : 1));
    }
    // The first recorded message is the question itself, with Yes and No buttons.
    EXPECT_EQ(env.host.boxes[0].req.title, "Do you want to turn on Show Folders?");
    EXPECT_EQ(env.host.boxes[0].req.buttons, dr::Buttons::YesNo);
}

TEST_F(SearchWindowTest, DebugModeTogglesWithItsMessages) {
    frmDRClient& w = start();
    // Debug mode lives in the global settings. While it is on, a search writes a line naming its
    // words to dr-client.log, and turning it off shows its own message.
    env.host.expectBox(Answer::OK, "You have turned on Debug mode");
    w.mnuToolsDebug->trigger();
    EXPECT_TRUE(dr::client::settings().debugMode);
    EXPECT_TRUE(w.mnuToolsDebug->isChecked());
    EXPECT_EQ(env.host.boxes.back().req.title, "Debug Mode Activated");
    w.txtFind->setText("budget");
    w.cmdFind->click();
    EXPECT_NE(env.read("dr-client.log").find(" Searching for 'budget'"), std::string::npos);
    env.host.expectBox(Answer::OK, "Debug Mode turned off");
    w.mnuToolsDebug->trigger();
    EXPECT_FALSE(dr::client::settings().debugMode);
    EXPECT_FALSE(w.mnuToolsDebug->isChecked());
}

TEST_F(SearchWindowTest, SummaryIsWrittenAndShown) {
    frmDRClient& w = start();
    // The summary is written beside the list under the list's name with ".sum" and counts all
    // three records.
    w.mnuReportSummary->trigger();
    EXPECT_TRUE(env.exists("work.sum"));
    EXPECT_TRUE(w.web->isVisible());
    EXPECT_EQ(w.web->localFile().toStdString(), env.path("work.sum"));
    EXPECT_TRUE(w.web->toPlainText().contains("Total Files = 3"));
    // Choosing the list again shows the summary straight away.
    window.reset();
    frmDRClient& again = start();
    EXPECT_TRUE(again.web->isVisible());
    EXPECT_EQ(again.web->localFile().toStdString(), env.path("work.sum"));
}

TEST_F(SearchWindowTest, HelpMenuEntries) {
    frmDRClient& w = start();
    // The fixture's install mode is USERONLY. With no main program file in the folder, the Launch
    // entry is hidden.
    ASSERT_EQ(dr::client::settings().installMode, "USERONLY");
    EXPECT_FALSE(w.mnuToolsLaunch->isVisible());
    w.mnuHelpContents->trigger(); // a user-only install opens its help too
    w.mnuHelpContact->trigger();
    // Both help entries go through the platform opener. Contents opens the local help page, and
    // Contact opens a mail link with its subject.
    ASSERT_EQ(platform.opened.size(), 2u);
    EXPECT_EQ(platform.opened[0], env.path("help-dr-client.html"));
    EXPECT_EQ(platform.opened[1], "mailto:support@quendal.example?subject=Dirroller_v3.4");

    // The handler checks the title of the About dialog. dialogs records the class name of each
    // dialog shown.
    onDialog = [](QDialog& d) {
        auto* about = qobject_cast<dr::ui::frmAboutDirroll*>(&d);
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->lblTitle->text(), "Dirroller Client");
    };
    w.mnuHelpAbout->trigger();
    EXPECT_EQ(dialogs, std::vector<std::string>{"frmAboutDirroll"});
    EXPECT_EQ(w.mnuHelpAbout->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F1));
}

TEST_F(SearchWindowTest, HelpFallsBackToTheMainProgramsPageThenOnline) {
    // A file with the main program's name in the program folder makes the Launch entry visible.
    env.write("dirroll", "#!/bin/sh\n");
    frmDRClient& w = start();
    EXPECT_TRUE(w.mnuToolsLaunch->isVisible());
    // Fallback order for Contents: the client's own page, then the main program's page, then the
    // online page once neither file exists. Launch then opens the main program file.
    std::remove(env.path("help-dr-client.html").c_str());
    env.write("help-dirroll.html", "<html></html>");
    w.mnuHelpContents->trigger();
    std::remove(env.path("help-dirroll.html").c_str());
    w.mnuHelpContents->trigger();
    w.mnuToolsLaunch->trigger();
    EXPECT_EQ(platform.opened,
              (std::vector<std::string>{env.path("help-dirroll.html"),
                                        "https://www.quendal.example/dirroller/client-help", env.path("dirroll")}));
}

TEST_F(SearchWindowTest, ExitStoresTheWindowPlacement) {
    frmDRClient& w = start();
    // The window is resized in design units. On Exit it is hidden and its size is stored in the
    // same units under "frmDRClient", with WindowState 0 for a normal window.
    w.resize(toPx(12000), toPx(6000));
    w.mnuFileExit->trigger();
    EXPECT_FALSE(w.isVisible());
    const std::string ini = env.path("dr-client.ini");
    EXPECT_EQ(dr::ReadIniValue(ini, "frmDRClient", "Width"), "12000");
    EXPECT_EQ(dr::ReadIniValue(ini, "frmDRClient", "Height"), "6000");
    EXPECT_EQ(dr::ReadIniValue(ini, "frmDRClient", "WindowState"), "0");
    // The next start comes back at that size.
    window.reset();
    // A new window reads the stored placement back at start.
    frmDRClient& again = start();
    EXPECT_EQ(again.width(), toPx(12000));
    EXPECT_EQ(again.height(), toPx(6000));
}

// ---- Start-up --------------------------------------------------------------------

TEST_F(ClientWindowTest, FirstStartWithoutTheMainProgramAsksForTheServerTwice) {
    // Removing the ini makes this a first start. The server dialog opens, is cancelled, the
    // no-lists message appears, and the dialog opens again.
    std::remove(env.path("dr-client.ini").c_str());
    env.host.expectBox(Answer::OK, "There are no file lists available.");
    onDialog = [](QDialog& d) {
        auto* dlg = qobject_cast<dr::ui::frmServerPath*>(&d);
        ASSERT_NE(dlg, nullptr);
        dlg->cmdCancel->click();
    };
    frmDRClient& w = start();
    EXPECT_TRUE(started);
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(env.host.boxes[0].req.title, "No Dirrolls available - about to update");
    // Dialog, message, dialog.
    EXPECT_EQ(dialogs, (std::vector<std::string>{"frmServerPath", "frmServerPath"}));
    // boxesAtDialog holds how many messages had been shown when each dialog opened: none before
    // the first and one before the second.
    EXPECT_EQ(boxesAtDialog, (std::vector<size_t>{0, 1}));
    std::string ini = env.read("dr-client.ini");
    // rfind with position 0 checks that the new ini starts with this header line. The cancelled
    // dialogs leave UpdateServer at 0.
    EXPECT_EQ(ini.rfind("DR-CLIENT.INI - this INI file was automatically created on 11-Dec-2026 10:30:00\r\n", 0), 0u);
    EXPECT_EQ(dr::ReadIniValue(env.path("dr-client.ini"), "general", "UpdateServer"), "0");
    // The window still shows, with an empty list combo.
    EXPECT_EQ(w.cmbDirroll->count(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ClientWindowTest, NoListsInAFullInstallStartsTheMainProgramAndEnds) {
    // With the main program present and no lists, start-up opens the main program and the window
    // never shows. No dialog is opened.
    env.write("dirroll", "#!/bin/sh\n");
    env.host.expectBox(Answer::OK, "There are no file lists available.");
    frmDRClient& w = start();
    EXPECT_FALSE(started);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(platform.opened, std::vector<std::string>{env.path("dirroll")});
    EXPECT_TRUE(dialogs.empty());
}

TEST_F(ClientWindowTest, ServerUpdateCopiesListsAndCountsThemInTheCaption) {
    std::string docs = file("docs/a.txt");
    env.mkdir("server");
    // Two lists on the server folder. The ini turns updating on and points at that folder.
    for (const char* n : {"server/alpha.DR", "server/beta.DR"}) writeList(n, {drRecord("a.txt", docs, "      1,234", "2026-12-10 10:00")});
    env.write("dr-client.ini", "[general]\r\nUpdateServer=1\r\nServerUpdatePath=" + env.path("server") + "\r\n");
    frmDRClient& w = start();
    ASSERT_TRUE(started);
    // Start-up copies both lists into the program folder silently, and the caption's suffix counts
    // the updates.
    EXPECT_EQ(w.windowTitle().toStdString(), "Findwright      [Quendal Software's Dirroll Client v3]   ( 2 updates)");
    EXPECT_EQ(w.cmbDirroll->count(), 2);
    EXPECT_TRUE(env.exists("alpha.DR"));
    EXPECT_TRUE(env.host.boxes.empty());
}

TEST_F(SearchWindowTest, ServerMenuOpensTheServerDialog) {
    frmDRClient& w = start();
    env.mkdir("server");
    struct Case { std::string typed; bool closes; const char* box; };
    // An empty path gets a message and the dialog is not accepted. An existing folder closes it as
    // accepted, and the path is stored with a trailing slash.
    for (const Case& k : {Case{"", false, "please enter the server path"}, Case{env.path("server"), true, ""}}) {
        SCOPED_TRACE(k.typed);
        if (*k.box) env.host.expectBox(Answer::OK, k.box);
        int result = -1;
        onDialog = [&](QDialog& d) {
            auto* dlg = qobject_cast<dr::ui::frmServerPath*>(&d);
            ASSERT_NE(dlg, nullptr);
            EXPECT_EQ(dlg->windowTitle(), "Do you want to Update Dirrolls from a Server?");
            dlg->txtServer->setText(QString::fromStdString(k.typed));
            dlg->cmdOK->click();
            // The result is read inside the handler, just after OK, so it shows whether that click
            // accepted the dialog.
            result = d.result();
        };
        w.mnuToolsUpdate->trigger();
        EXPECT_EQ(result == QDialog::Accepted, k.closes);
        EXPECT_TRUE(env.host.scriptUsedUp());
    }
    const std::string ini = env.path("dr-client.ini");
    EXPECT_EQ(dr::ReadIniValue(ini, "general", "UpdateServer"), "1");
    EXPECT_EQ(dr::ReadIniValue(ini, "general", "ServerUpdatePath"), env.path("server") + "/");
}

TEST_F(SearchWindowTest, FileMenuSavesAndLaunchesTheResults) {
    frmDRClient& w = start();
    w.txtFind->setText("budget");
    w.cmdFind->click();
    // expectSaveFile queues the save dialog's answer, and nullopt stands for cancel. The second
    // save writes a copy identical to the shown results page.
    env.host.expectSaveFile(std::nullopt); // cancelled: nothing is written
    w.mnuFileSave->trigger();
    env.host.expectSaveFile(env.path("kept.htm"));
    w.mnuFileSave->trigger();
    ASSERT_EQ(env.host.dialogs.size(), 2u);
    EXPECT_EQ(env.host.dialogs[0].title, "Choose a name to save the List of Directories");
    EXPECT_EQ(env.read("kept.htm"), page());
    // Launching opens the results file in the browser through the platform opener.
    w.mnuFileLaunchBrowser->trigger();
    EXPECT_EQ(platform.opened, std::vector<std::string>{env.path("results.htm")});
}

// ---- Search as you type ------------------------------------------------------------

namespace {

// Types text into the line edit key by key, as a user does.
void typeKeys(QWidget* w, const QString& text) {
    // Each character is sent as a key press and release with key code 0 and the character as its
    // text. The line edit inserts it as typed, emitting the same signals as a user would.
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

// Lets the window's timers run for a while.
void settle(int ms = 150) {
    // Processes events in slices of up to 10 ms until ms milliseconds have passed, so timers
    // started while typing can fire.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST_F(SearchWindowTest, SearchAsYouTypeRefreshesAnIndexedListOnlyWhenChosen) {
    // Builds the index file beside the list. It is renamed away for the unindexed case.
    ASSERT_TRUE(dr::WriteListIndex(env.path("work.DR")));
    struct Case {
        const char* ini;      // extra settings
        bool indexed;
        const char* typed;
        int searches;
    };
    // Search as you type is off unless set in the ini. When on, a whole word triggers one search
    // after typing. Two letters are too short for the index, and a list without an index is never
    // searched while typing.
    for (const Case& c : {Case{"", true, "budget", 0},                      // off by default
                          Case{"SearchAsYouType=1\r\n", true, "budget", 1},  // one search after the last key
                          Case{"SearchAsYouType=1\r\n", true, "bu", 0},      // too short for the index
                          Case{"SearchAsYouType=1\r\n", false, "budget", 0}}) {
        SCOPED_TRACE(std::string(c.ini) + c.typed + (c.indexed ? " indexed" : " plain"));
        // The ini is rewritten for each case: base settings plus the case's extra line.
        env.write("dr-client.ini", "[general]\r\nmaxresults=100\r\nShowMissing=0\r\nUpdateServer=0\r\n" +
                                       std::string(c.ini));
        // Moving the index aside makes the list unindexed. It is moved back after the checks,
        // which do not abort, so later cases find it.
        if (!c.indexed) ::rename(env.path("work.DR.idx").c_str(), env.path("work.idx.off").c_str());
        frmDRClient& w = start();
        typeKeys(w.txtFind, QString::fromStdString(c.typed));
        settle();
        EXPECT_EQ(w.searchesRun(), c.searches);
        // Typing must never raise a message, whatever the case.
        EXPECT_EQ(env.host.boxes.size(), 0u); // never a question while typing
        if (c.searches) {
            EXPECT_TRUE(w.web->isVisible());
            EXPECT_EQ(lastCaption(), "Findwright  - 2 Matches");
        }
        if (!c.indexed) ::rename(env.path("work.idx.off").c_str(), env.path("work.DR.idx").c_str());
        window.reset();
    }
}

TEST_F(SearchWindowTest, SearchAsYouTypeIsAnOptionKeptInTheSettings) {
    frmDRClient& w = start();
    (void)w;
    // The dialog is built directly. OK stores the option both in the global settings and in the
    // ini, and a second dialog reads it back as checked.
    dr::ui::frmDROptions options;
    ASSERT_NE(options.chkSearchAsYouType, nullptr);
    EXPECT_FALSE(options.chkSearchAsYouType->isChecked());
    options.chkSearchAsYouType->setChecked(true);
    options.cmdOK->click();
    EXPECT_TRUE(dr::client::settings().searchAsYouType);
    EXPECT_NE(env.read("dr-client.ini").find("SearchAsYouType=1"), std::string::npos);
    dr::ui::frmDROptions again;
    EXPECT_TRUE(again.chkSearchAsYouType->isChecked());
}
