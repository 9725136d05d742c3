// The main window over the engine: start-up, profiles, refresh, halt, status
// texts, sorting, layout limits, window state, and commands during a scan.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "common/ini.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/startup.h"
#include "ui/common/qt_host.h"
#include "ui/common/twips.h"
#include "ui/dirroll/files_table_model.h"
#include "ui/dirroll/viewers/text_pane.h"
#include "window_fixture.h"

using namespace drtest;
using dr::Answer;
using dr::ui::toPx;
using dr::ui::toTwips;
namespace roll = dr::roll;

namespace {

bool contains(const std::vector<std::string>& v, const std::string& s) {
    // Linear search for an exact match.
    return std::find(v.begin(), v.end(), s) != v.end();
}

std::string ini(const TestEnv& env, const std::string& section, const std::string& key) {
    // Reads one key from dirroll.INI in the test folder.
    return dr::ReadIniValue(env.path("dirroll.INI"), section, key);
}

void tick(dr::ui::frmFiles& w, int row) {
    // Ticks a row through the model's check-box path, as a click on its box would.
    w.filesModel->setData(w.filesModel->index(row, roll::FullFilename), Qt::Checked, Qt::CheckStateRole);
}

} // namespace

// ---- Start-up ----------------------------------------------------------------

TEST_F(WindowTest, FirstStartInAnEmptyFolderShowsTheRecentFilesRun) {
    makeFiles("docs", {{"letter.txt", 10}, {"photo.jpg", 20}});
    // The platform's recent-files list returns these two files, which the Recent Files profile
    // then lists.
    plat.recent = {env.path("docs/letter.txt"), env.path("docs/photo.jpg")};

    start();

    EXPECT_TRUE(env.exists("dirroll.INI"));
    EXPECT_NE(env.read("dirroll.INI").find("[frmFiles]"), std::string::npos);
    for (const char* p : {"Dirroll Directory.pro", "Recent Files.pro", "Recent Pictures.pro", "Recent Documents.pro"})
        EXPECT_TRUE(env.exists(p)) << p;
    EXPECT_TRUE(env.exists("deleted"));
    std::string log = env.read("dirroll.log");
    // The order of the two log lines is checked by their positions in the log.
    EXPECT_LT(log.find("Setup - CreateDefaultIniFile"), log.find("Setup - created new INI File (no other was there)"));

    EXPECT_TRUE(w->isVisible());
    // With no profile chosen before, the Recent Files profile opens on first start.
    EXPECT_EQ(w->cmdProfile->currentText().toStdString(), "Recent Files");
    EXPECT_EQ(w->windowTitle().toStdString(), "Quendal Vidazidev Dirroller - Recent Files");
    auto names = column(roll::Filename);
    EXPECT_TRUE(contains(names, "letter.txt"));
    EXPECT_TRUE(contains(names, "photo.jpg"));
    // The table model and the engine's list hold the same number of rows.
    EXPECT_EQ(w->filesModel->rowCount(), static_cast<int>(w->model.files.size()));
    EXPECT_TRUE(env.exists("Recent Files.DR"));
    EXPECT_FALSE(w->model.loading);
    EXPECT_FALSE(w->operationRunning());
    // Any Dates was chosen while loading; the profile's own range then shows.
    EXPECT_EQ(w->cmbDateRange->currentIndex(), roll::LastWeek);
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_EQ(w->cmbView->currentIndex(), 0);
    EXPECT_TRUE(w->chkAutoselect->isChecked());
}

// ---- Profiles and refresh ----------------------------------------------------

TEST_F(WindowTest, ChoosingAProfileWithoutASavedListBuildsAndSavesIt) {
    makeFiles("data", {{"a.txt", 100}, {"b.txt", 200}});
    // A profile over the data folder; no saved list exists yet.
    writeProfile("Data", "data");
    start();

    chooseProfile("Data");

    EXPECT_EQ(w->windowTitle().toStdString(), "Quendal Vidazidev Dirroller - Data");
    auto names = column(roll::Filename);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
    EXPECT_TRUE(env.exists("Data.DR"));
    ASSERT_EQ(w->lstPath->count(), 1);
    EXPECT_EQ(dr::ui::ss(w->lstPath->item(0)->text()), env.path("data"));
    // The file count with its tagged count, ending in a space.
    EXPECT_EQ(panel(1), "2 files (0 tagged files) ");
    EXPECT_TRUE(w->cmdProfile->isEnabled());
}

TEST_F(WindowTest, ChoosingAProfileWithASavedListShowsItWithoutScanning) {
    makeFiles("data", {{"on-disk.txt", 5}});
    writeProfile("Data", "data");
    // The saved list names files not on disk; seeing them, and not on-disk.txt, shows no scan ran.
    writeSavedList("Data", {{"saved1.txt", env.path("data") + "/", 1234}, {"saved2.txt", env.path("data") + "/", 10}});
    start();

    chooseProfile("Data");

    EXPECT_EQ(column(roll::Filename).size(), 2u);
    EXPECT_TRUE(contains(column(roll::Filename), "saved1.txt"));
    EXPECT_NE(w->windowTitle().toStdString().find("'Data' (last refreshed on "), std::string::npos);
    ASSERT_EQ(w->model.lstAllPaths.size(), 1u);
    // The list of actual paths holds a single placeholder instead of real paths.
    EXPECT_EQ(w->lstAllPaths->model()->index(0, 0).data().toString().toStdString(), "[using Saved Dirroll]");
    EXPECT_EQ(panel(1), "2 files ");
    // 1234 + 10 = 1244 bytes, shown with a thousands separator.
    EXPECT_EQ(panel(2), "1,244 bytes ");
    // rfind from position 0 returning 0 checks that the text begins with the prefix.
    EXPECT_EQ(panel(3).rfind("Loaded 'Data.DR' (last refreshed on ", 0), 0u) << panel(3);
}

TEST_F(WindowTest, RefreshRescansTheDiskAndReplacesTheSavedList) {
    makeFiles("data", {{"on-disk.txt", 5}});
    writeProfile("Data", "data");
    writeSavedList("Data", {{"stale.txt", env.path("data") + "/", 1}});
    start();
    chooseProfile("Data");
    ASSERT_EQ(column(roll::Filename), std::vector<std::string>{"stale.txt"});

    // cmdToolbar[3] is the refresh button; its tooltip is checked in ControlsCarryTheirNames.
    w->cmdToolbar[3]->click();
    settle();

    EXPECT_EQ(column(roll::Filename), std::vector<std::string>{"on-disk.txt"});
    EXPECT_NE(env.read("Data.DR").find("on-disk.txt"), std::string::npos);
    // The stale entry is gone from the saved file as well as from the list.
    EXPECT_EQ(env.read("Data.DR").find("stale.txt"), std::string::npos);
    // After a fresh scan the title no longer names a last refresh.
    EXPECT_EQ(w->windowTitle().toStdString(), "Quendal Vidazidev Dirroller - Data");
    EXPECT_FALSE(w->ProgressBar1->isVisible());
    EXPECT_TRUE(w->cmdToolbar[3]->isEnabled());

    // F2 runs the same command.
    makeFiles("data", {{"later.txt", 7}});
    w->mnuListRefresh->trigger();
    settle();
    // on-disk.txt and later.txt.
    EXPECT_EQ(w->model.files.size(), 2u);
}

// ---- Halt --------------------------------------------------------------------

class HaltTest : public WindowTest {
protected:
    void SetUp() override {
        // Three subfolders of 40 one-byte files each, 120 files in all.
        for (const char* sub : {"one", "two", "three"}) {
            std::vector<std::pair<std::string, int>> files;
            for (int i = 0; i < 40; ++i) files.push_back({std::string(sub) + std::to_string(i) + ".txt", 1});
            makeFiles(std::string("tree/") + sub, files);
        }
        // The trailing * makes the profile take the subfolders, as the 120 rows later show.
        writeProfile("Tree", "tree*");
        start();
        // Halt is pressed once the first rows are in (the scan lets events run at row 33).
        env.host.onDoEvents = [this] {
            // pressed_ keeps Halt to a single press; each test scripts the answer to the box it
            // opens.
            if (!pressed_ && w->model.files.size() >= 33) {
                pressed_ = true;
                w->cmdHalt->click();
            }
        };
    }
    bool pressed_ = false;
};

TEST_F(HaltTest, AnsweringNoGoesOnToTheEnd) {
    env.host.expectBox(Answer::No, "Do you want to halt the operation ?");
    chooseProfile("Tree");
    EXPECT_TRUE(pressed_);
    // Answering No lets the scan reach all 120 rows, and the list is saved.
    EXPECT_EQ(w->model.files.size(), 120u);
    ASSERT_FALSE(env.host.boxes.empty());
    // The halt box has its own title and Yes/No buttons.
    EXPECT_EQ(env.host.boxes.back().req.title, "Halt during Refresh?");
    EXPECT_EQ(env.host.boxes.back().req.buttons, dr::Buttons::YesNo);
    EXPECT_TRUE(env.exists("Tree.DR"));
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(HaltTest, AnsweringYesKeepsTheRowsFoundSoFar) {
    env.host.expectBox(Answer::Yes, "Do you want to halt the operation ?");
    chooseProfile("Tree");
    EXPECT_TRUE(pressed_);
    // Answering Yes keeps at least the 33 rows found before the press and fewer than all 120.
    EXPECT_GE(w->model.files.size(), 33u);
    EXPECT_LT(w->model.files.size(), 120u);
    EXPECT_EQ(w->filesModel->rowCount(), static_cast<int>(w->model.files.size()));
    // A halted build leaves no saved list behind.
    EXPECT_FALSE(env.exists("Tree.DR"));
    bool haltShown = false;
    // status[3] holds every text panel 3 showed; any one with the halt note is enough.
    for (const std::string& t : env.host.status[3]) haltShown |= t.find(" - Operation Halted by user") != std::string::npos;
    EXPECT_TRUE(haltShown);
    EXPECT_FALSE(w->operationRunning());
}

// ---- Commands during a scan --------------------------------------------------

TEST_F(HaltTest, CommandsThatStartAnotherOperationAreIgnoredWhileAScanRuns) {
    // This hook replaces the fixture's Halt press, so no box appears during this scan.
    bool tried = false;
    bool nestedRefused = false, rowsKept = false, dateReverted = false, profileKept = false, rangeKept = false;
    env.host.onDoEvents = [&] {
        if (tried || w->model.files.size() < 33) return;
        tried = true;
        ASSERT_TRUE(w->operationRunning());
        // runOperation refuses to start while another runs, and its body must not run.
        nestedRefused = !w->runOperation([] { ADD_FAILURE() << "a second operation ran"; });
        // Clearing the list is ignored, so the rows found so far remain.
        w->clearListCommand();
        rowsKept = w->model.files.size() > 0;
        // A refresh click during the scan is ignored as well.
        w->cmdToolbar[3]->click();
        emit w->cmbDateRange->activated(roll::LastWeek);
        // A range chosen during the scan is put back to the model's range.
        rangeKept = w->cmbDateRange->currentIndex() == w->model.dateRangeIndex;
        w->DTPicker1[0]->setDate(QDate(2001, 2, 3));
        emit w->DTPicker1[0]->editingFinished();
        // A picker change during the scan is undone.
        dateReverted = w->DTPicker1[0]->date() != QDate(2001, 2, 3);
        emit w->cmdProfile->activated(0);
        // A profile chosen during the scan is refused; Tree stays.
        profileKept = w->cmdProfile->currentText() == "Tree";
    };
    chooseProfile("Tree");

    EXPECT_TRUE(tried);
    EXPECT_TRUE(nestedRefused);
    EXPECT_TRUE(rowsKept);
    EXPECT_TRUE(rangeKept);
    EXPECT_TRUE(dateReverted);
    EXPECT_TRUE(profileKept);
    // The scan went on to its end, untouched.
    EXPECT_EQ(w->model.files.size(), 120u);
    EXPECT_EQ(w->cmdProfile->currentText().toStdString(), "Tree");
    // The scan keeps Any Dates, untouched by the Last Week attempt.
    EXPECT_EQ(w->cmbDateRange->currentIndex(), roll::AnyDates);
    EXPECT_TRUE(env.exists("Tree.DR"));
    EXPECT_TRUE(env.host.boxes.empty());
    // Afterwards the same commands work again.
    w->clearListCommand();
    // Once the scan ended, clearing empties the list.
    EXPECT_EQ(w->model.files.size(), 0u);
}

TEST_F(HaltTest, ClosingDuringAScanHaltsItAndClosesAfterwards) {
    bool closedAtOnce = true;
    env.host.onDoEvents = [&] {
        if (!pressed_ && w->model.files.size() >= 33) {
            pressed_ = true;
            // close() returns false: the window does not close at once but halts the scan, and the
            // scripted Yes answers the halt box.
            closedAtOnce = w->close();
        }
    };
    env.host.expectBox(Answer::Yes, "Do you want to halt the operation ?");
    chooseProfile("Tree");
    // Letting events run gives the deferred close its turn.
    settle();
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(w->isVisible());
    // That later close writes the window state.
    EXPECT_FALSE(ini(env, "frmFiles", "WindowState").empty());
    EXPECT_FALSE(env.exists("Tree.DR"));
}

// ---- Status bar --------------------------------------------------------------

TEST_F(WindowTest, StatusTextsForThreeRowsWithOneTaggedAndForAnEmptyList) {
    writeProfile("Three", "data");
    // Three rows of 100, 200 and 300 bytes.
    writeSavedList("Three", {{"a", "/d/", 100}, {"b", "/d/", 200}, {"c", "/d/", 300}});
    start();
    chooseProfile("Three");
    ASSERT_EQ(column(roll::Filename), (std::vector<std::string>{"a", "b", "c"}));

    // Tags row 1, the 200-byte file.
    tick(*w, 1);
    EXPECT_EQ(panel(1), "3 files (1 tagged files) ");
    // 600 bytes in all, 200 of them tagged.
    EXPECT_EQ(panel(2), "600 bytes  (200 tagged bytes) ");
    // The box column's text is a single space for a tagged row and empty for an untagged one.
    EXPECT_EQ(w->model.files.text(1, roll::FullFilename), " ");
    EXPECT_EQ(w->model.files.text(0, roll::FullFilename), "");
    EXPECT_EQ(panel(3), w->model.caption());

    w->mnuListClear->trigger();
    EXPECT_EQ(w->filesModel->rowCount(), 0);
    // With no rows the counts are blank, not zero, while the tagged counts read 0.
    EXPECT_EQ(panel(1), " files (0 tagged files) ");
    EXPECT_EQ(panel(2), " bytes  (0 tagged bytes) ");
}

// ---- The list ----------------------------------------------------------------

TEST_F(WindowTest, TheSizeHeaderClickedTwiceSortsDescendingThenAscending) {
    writeProfile("Sizes", "data");
    writeSavedList("Sizes", {{"mid", "/d/", 2000}, {"small", "/d/", 5}, {"big", "/d/", 1000000}});
    start();
    chooseProfile("Sizes");
    QHeaderView* hh = w->lvwFiles->horizontalHeader();

    // The first click sorts by value, largest first: 1,000,000, then 2,000, then 5.
    emit hh->sectionClicked(roll::Size);
    EXPECT_EQ(column(roll::Filename), (std::vector<std::string>{"big", "mid", "small"}));
    EXPECT_EQ(hh->sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(w->filesModel->index(0, roll::Size).data().toString().toStdString(), "1,000,000");

    // A second click on the same header turns the order ascending.
    emit hh->sectionClicked(roll::Size);
    EXPECT_EQ(column(roll::Filename), (std::vector<std::string>{"small", "mid", "big"}));
    EXPECT_EQ(hh->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(w->filesModel->index(0, roll::Filename).data().toString().toStdString(), "small");
}

// A header click as the mouse gives it: Qt's own header flips its arrow first.
static void clickHeader(QHeaderView* hh, int section) {
    // The middle of the section, in viewport coordinates.
    QPoint at(hh->sectionViewportPosition(section) + hh->sectionSize(section) / 2, hh->height() / 2);
    // Press carries the left button as held, release carries none, as a real click does.
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, hh->viewport()->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(hh->viewport(), &e);
    }
}

TEST_F(HaltTest, AHeaderClickIgnoredDuringAScanLeavesTheArrowAsTheListIsSorted) {
    bool pressed = true;
    // Swapping sets pressed_ to true, so the fixture's hook never presses Halt in this test.
    std::swap(pressed, pressed_); // no Halt for the first run
    chooseProfile("Tree");
    ASSERT_EQ(w->model.files.size(), 120u);
    QHeaderView* hh = w->lvwFiles->horizontalHeader();
    // Descending by name puts two9.txt first: two sorts after three, and 9 after 39.
    clickHeader(hh, roll::Filename);
    ASSERT_EQ(column(roll::Filename).front(), "two9.txt");
    ASSERT_EQ(hh->sortIndicatorSection(), roll::Filename);
    ASSERT_EQ(hh->sortIndicatorOrder(), Qt::DescendingOrder);

    bool clicked = false;
    // During the next refresh, one click on the Size header once 33 rows are in.
    env.host.onDoEvents = [&] {
        if (clicked || w->model.files.size() < 33) return;
        clicked = true;
        clickHeader(hh, roll::Size);
    };
    // The refresh rebuilds the list while it is sorted by name, descending.
    w->refreshCommand();
    settle();
    ASSERT_TRUE(clicked);
    ASSERT_EQ(w->model.files.size(), 120u);
    // The list is still sorted by name, descending, and the arrow says so.
    EXPECT_EQ(column(roll::Filename).front(), "two9.txt");
    EXPECT_EQ(hh->sortIndicatorSection(), roll::Filename);
    EXPECT_EQ(hh->sortIndicatorOrder(), Qt::DescendingOrder);
}

TEST_F(WindowTest, ARowClickSetsTheCurrentFileStatusAndCaption) {
    makeFiles("data", {{"real.txt", 3}});
    writeProfile("Data", "data");
    // gone.txt is in the saved list but not on disk.
    writeSavedList("Data", {{"real.txt", env.path("data") + "/", 3}, {"gone.txt", env.path("data") + "/", 4}});
    start();
    chooseProfile("Data");

    // Making the index current selects the row as a click does.
    w->lvwFiles->setCurrentIndex(w->filesModel->index(0, roll::Filename));
    EXPECT_EQ(w->currentFile, env.path("data/real.txt"));
    EXPECT_EQ(panel(3), env.path("data/real.txt"));
    EXPECT_EQ(w->lblCaption->text().toStdString(), "real.txt");
    // The current row is shown bold.
    EXPECT_TRUE(w->model.files.bold(0));

    // Keyboard movement selects the next row the same way.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(w->lvwFiles, &down);
    EXPECT_EQ(w->currentFile, env.path("data/gone.txt"));
    // The caption warns that the file is missing.
    EXPECT_EQ(w->lblCaption->text().toStdString(), "gone.txt  (FILE DOES NOT EXIST - Click 'Refresh' to update dirroll)");
    // The row left behind loses its bold.
    EXPECT_FALSE(w->model.files.bold(0));
}

// A mouse click on a cell as the mouse gives it: press, then release.
static void clickCell(dr::ui::frmFiles& w, int row, int col) {
    // The cell's centre; for the box column the point moves to 10 px from the column's left edge,
    // where the box sits.
    QPoint at = w.lvwFiles->visualRect(w.filesModel->index(row, col)).center();
    if (col == roll::FullFilename) at.setX(at.x() - w.lvwFiles->columnWidth(col) / 2 + 10); // on the box
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, w.lvwFiles->viewport()->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w.lvwFiles->viewport(), &e);
    }
}

TEST_F(WindowTest, OneClickShowsItsRowOnce) {
    makeFiles("data", {{"a.txt", 1}, {"b.txt", 2}});
    writeProfile("Data", "data");
    start();
    chooseProfile("Data");
    ASSERT_EQ(w->model.files.size(), 2u);
    int shows = 0;
    // showCurrentFile is replaced so each showing of a row is counted.
    w->showCurrentFile = [&] { ++shows; };
    struct Case {
        const char* what;
        int row, col;
        int shows;
    } cases[] = {
        {"a click on another row", 0, roll::Filename, 1},
        {"a click on the current row shows it anew", 0, roll::Size, 1},
        {"a click on another row's box only ticks it", 1, roll::FullFilename, 0},
        {"a click on that row", 1, roll::Path, 1},
        {"a click on the current row's box only ticks it", 1, roll::FullFilename, 0},
    };
    for (const Case& c : cases) {
        // The path is taken before the click, as the row stood then.
        const std::string path = roll::RowFullPath(w->model.files, static_cast<size_t>(c.row));
        shows = 0;
        const auto before = std::count(env.host.status[3].begin(), env.host.status[3].end(), path);
        clickCell(*w, c.row, c.col);
        EXPECT_EQ(shows, c.shows) << c.what;
        // Panel 3 must gain the path exactly once per showing, and not at all for a click on a
        // box.
        EXPECT_EQ(std::count(env.host.status[3].begin(), env.host.status[3].end(), path) - before, c.shows) << c.what;
        if (c.shows) {
            EXPECT_EQ(w->currentFile, path) << c.what;
        }
    }
}

TEST_F(WindowTest, ColumnPresetsAndAutoSize) {
    writeProfile("Names", "data");
    writeSavedList("Names", {{"abcdef.txt", "/d/", 1}, {"x.txt", "/d/", 1}});
    start();
    QHeaderView* hh = w->lvwFiles->horizontalHeader();
    // Default widths first, so the standard Filename width is known.
    w->mnuOptionsDefaultColumns->trigger();
    const int64_t standardName = w->columnWidthTw(roll::Filename);
    w->mnuColumnPreset[1]->trigger(); // "Filename only"
    EXPECT_GT(w->columnWidthTw(roll::Filename), standardName);
    EXPECT_TRUE(hh->isSectionHidden(roll::Path));
    w->mnuOptionsDefaultColumns->trigger();
    EXPECT_FALSE(hh->isSectionHidden(roll::Path));
    EXPECT_GE(w->columnWidthTw(roll::Path), 1840); // never narrower than designed
    // The header's pixel size is the stored twips converted.
    EXPECT_EQ(hh->sectionSize(roll::Path), toPx(w->columnWidthTw(roll::Path)));
    const int64_t box = w->columnWidthTw(roll::FullFilename);

    chooseProfile("Names");
    w->mnuDisplayAutoSizeColumn->trigger();
    // Auto size uses the longest text at 77 twips a character plus 400: abcdef.txt has 10
    // characters, giving 1170.
    EXPECT_EQ(w->columnWidthTw(roll::Filename), 10 * 77 + 400);
    // A three-character type gives 3 × 77 + 400 = 631.
    EXPECT_EQ(w->columnWidthTw(roll::Type), 3 * 77 + 400);
    // The box column keeps its width.
    EXPECT_EQ(w->columnWidthTw(roll::FullFilename), box);
}

// The design widths were made for a smaller font than the window's: converted,
// they hold a size of tens of megabytes, a time of day and every header text.
TEST_F(WindowTest, ColumnWidthsHoldTheirTextsAtTheWindowsFont) {
    start();
    QHeaderView* hh = w->lvwFiles->horizontalHeader();
    QStyle* st = w->lvwFiles->style();
    const QFontMetrics cell(w->lvwFiles->font()), head(hh->font());
    // A focus-frame margin plus one pixel on each side of a cell.
    const int cellMargins = 2 * (st->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->lvwFiles) + 1);
    // The header margin on each side of a title.
    const int headMargins = 2 * st->pixelMetric(QStyle::PM_HeaderMargin, nullptr, hh);
    auto fits = [&](const std::string& when) {
        const std::pair<int, const char*> texts[] = {
            {roll::Size, "76,138,912"}, {roll::Modified, "2026-12-09 17:05"}, {roll::Accessed, "2026-12-09"}};
        for (auto [c, text] : texts) {
            // Presets hide some columns, which are skipped.
            if (hh->isSectionHidden(c)) continue;
            EXPECT_GE(hh->sectionSize(c), cell.horizontalAdvance(text) + cellMargins) << text << ", " << when;
        }
        for (int c = 0; c < roll::kColumns; ++c) {
            if (hh->isSectionHidden(c)) continue;
            const QString title = w->filesModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            EXPECT_GE(hh->sectionSize(c), head.horizontalAdvance(title) + headMargins)
                << title.toStdString() << ", " << when;
            // The widths kept for the settings file are the twips of what is shown.
            EXPECT_EQ(toPx(w->columnWidthTw(c)), hh->sectionSize(c)) << when;
        }
    };
    fits("first start");
    ASSERT_FALSE(hh->isSectionHidden(roll::Size));
    ASSERT_FALSE(hh->isSectionHidden(roll::Modified));
    w->mnuOptionsDefaultColumns->trigger();
    fits("default widths");
    // Every column preset must keep the same widths and titles fitting.
    for (QAction* preset : w->mnuColumnPreset) {
        preset->trigger();
        fits(preset->text().toStdString());
    }

    // Stored widths stay as they are, in twips; a settings file holding just the
    // design defaults (written before they were converted) is converted too.
    w->setColumnWidthTw(roll::Size, 600);
    restart();
    // Column keys are one-based: Size's width is under key 4.
    EXPECT_EQ(ini(env, "ColumnHeaders", "4"), "600");
    hh = w->lvwFiles->horizontalHeader();
    EXPECT_EQ(hh->sectionSize(roll::Size), toPx(600));
    closeWindow();
    // The 14 design widths, written under keys 1 to 14 before starting again.
    const int design[] = {315, 1840, 1840, 1095, 540, 1540, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int k = 1; k <= roll::kColumns; ++k)
        dr::WriteIniValue("ColumnHeaders", std::to_string(k), std::to_string(design[k - 1]), env.path("dirroll.INI"));
    start();
    hh = w->lvwFiles->horizontalHeader();
    // The texts must still fit, so these stored design values are converted rather than used as
    // they are.
    fits("design defaults in the settings file");
}

// ---- Layout ------------------------------------------------------------------

TEST_F(WindowTest, TheWindowStaysAtLeast5000WideAndTheSplitterWithinLimits) {
    start();
    w->resize(toPx(3000), toPx(6000));
    settle();
    // A width of 3000 twips is raised to the 5000 minimum.
    EXPECT_EQ(w->width(), toPx(5000));

    w->resize(toPx(12000), toPx(8000));
    settle();
    const int64_t width = w->windowWidthTw();
    // Presses on the splitter, moves to toX in window coordinates (less the splitter's own x to
    // get its local one) and releases; picSplitter shows only during the drag.
    auto drag = [&](int toX) {
        QPointF at(1, 5);
        QMouseEvent down(QEvent::MouseButtonPress, at, w->imgSplitter->mapToGlobal(at), Qt::LeftButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w->imgSplitter, &down);
        EXPECT_TRUE(w->picSplitter->isVisible());
        QPointF to(toX - w->imgSplitter->x(), 5);
        QMouseEvent move(QEvent::MouseMove, to, w->imgSplitter->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(w->imgSplitter, &move);
        QMouseEvent up(QEvent::MouseButtonRelease, to, w->imgSplitter->mapToGlobal(to), Qt::LeftButton,
                       Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w->imgSplitter, &up);
        EXPECT_FALSE(w->picSplitter->isVisible());
    };
    // Dragged past the left edge, the splitter stops 500 twips from it.
    drag(-400);
    EXPECT_EQ(w->splitterLeftTw(), 500);
    EXPECT_EQ(w->imgSplitter->x(), toPx(500));
    // Dragged past the right edge, it stops 500 twips short of the window width.
    drag(w->width() + 400);
    EXPECT_EQ(w->splitterLeftTw(), width - 500);
    // A place within the limits is kept as it is: 4005 twips.
    drag(toPx(4005));
    EXPECT_EQ(w->splitterLeftTw(), 4005);
    // The list reaches from its left edge to the splitter, and the text pane starts 40 twips right
    // of it.
    EXPECT_EQ(w->lvwFiles->width(), toPx(4005 - w->listLeftTw()));
    EXPECT_EQ(w->txtFile->x(), toPx(4005 + 40));
}

TEST_F(WindowTest, PanelThinViewAndPause) {
    start();
    w->resize(toPx(15000), toPx(9000));
    settle();
    ASSERT_FALSE(w->frameSpecs->isVisible());
    EXPECT_EQ(w->listLeftTw(), 0);

    w->mnuOptionsViewSpecs->trigger(); // F12
    EXPECT_TRUE(w->frameSpecs->isVisible());
    EXPECT_TRUE(w->mnuOptionsViewSpecs->isChecked());
    // With the panel shown the list starts 40 twips right of it.
    EXPECT_EQ(w->listLeftTw(), w->panelWidthTw() + 40);
    // The splitter stays at least 2400 twips right of the panel.
    EXPECT_GE(w->splitterLeftTw(), w->panelWidthTw() + 2400);

    w->cmdHide->click();
    EXPECT_FALSE(w->frameSpecs->isVisible());
    EXPECT_FALSE(w->mnuOptionsViewSpecs->isChecked());
    EXPECT_EQ(w->listLeftTw(), 0);

    // Thin: columns 1 and 2 and 250; wide again: the inner width less 3000 or the columns, whichever is less.
    auto col = [&](int c) { return w->columnWidthTw(c); };
    w->mnuOptionsViewThin->trigger();
    // Thin view: the first two columns with 250 twips between them.
    EXPECT_EQ(w->splitterLeftTw(), col(0) + 250 + col(1));
    w->mnuOptionsViewThin->trigger();
    EXPECT_EQ(w->splitterLeftTw(),
              std::min<int64_t>(w->windowWidthTw() - 3000, col(0) + col(1) + col(2) + col(3) + col(4) + col(2)));

    // Actual paths chosen while the panel is hidden show once the panel appears.
    w->mnuOptionsViewActualPaths->trigger();
    w->mnuOptionsViewSpecs->trigger();
    EXPECT_TRUE(w->lstAllPaths->isVisible());
    w->mnuOptionsViewActualPaths->trigger();
    EXPECT_FALSE(w->lstAllPaths->isVisible());

    w->mnuOptionsPauseAutoRefresh->trigger();
    EXPECT_TRUE(w->model.menus.pauseAutoRefresh);
    // Paused, the list's background turns grey; unpaused it is white again.
    EXPECT_EQ(w->lvwFiles->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
    w->mnuOptionsPauseAutoRefresh->trigger();
    EXPECT_EQ(w->lvwFiles->palette().color(QPalette::Base), QColor(0xFF, 0xFF, 0xFF));
}

// ---- Window state ------------------------------------------------------------

TEST_F(WindowTest, WindowStateAndColumnWidthsSurviveARestart) {
    start();
    w->resize(toPx(12000), toPx(7500));
    w->move(toPx(900), toPx(600));
    settle();
    w->mnuOptionsViewSpecs->trigger();
    w->mnuOptWrapText->trigger();
    w->setColumnWidthTw(roll::Path, 2505);
    // A drag on the header sets pixels directly, not twips.
    w->lvwFiles->horizontalHeader()->resizeSection(roll::Type, 50); // a drag on the header
    // Puts the splitter at 6600 twips.
    w->SizeControls(6600);
    // The Type width is read after the header drag, so the twips kept are those of the 50 px.
    const int64_t typeWidth = w->columnWidthTw(roll::Type);

    restart();

    EXPECT_EQ(toTwips(w->width()), 12000);
    EXPECT_EQ(toTwips(w->height()), 7500);
    EXPECT_EQ(toTwips(w->x()), 900);
    EXPECT_EQ(toTwips(w->y()), 600);
    EXPECT_TRUE(w->frameSpecs->isVisible());
    EXPECT_TRUE(w->mnuOptionsViewSpecs->isChecked());
    // One trigger turned wrapping off, and the off state survives the restart.
    EXPECT_FALSE(w->mnuOptWrapText->isChecked());
    EXPECT_EQ(w->splitterLeftTw(), 6600);
    EXPECT_EQ(w->columnWidthTw(roll::Path), 2505);
    EXPECT_EQ(w->columnWidthTw(roll::Type), typeWidth);
    // The dragged 50 px come back exactly.
    EXPECT_EQ(w->lvwFiles->horizontalHeader()->sectionSize(roll::Type), 50);
    EXPECT_EQ(ini(env, "display", "imgSplitter"), "6600");
    EXPECT_EQ(ini(env, "ColumnHeaders", "3"), "2505");
    EXPECT_EQ(ini(env, "display", "MenuCheckedViewSpecs"), "1");
    EXPECT_EQ(ini(env, "frmFiles", "WindowState"), "0");
}

TEST_F(WindowTest, ExitAndTheCloseBoxWriteTheSameKeys) {
    start();
    // The settings as they stood before any close.
    const std::string before = env.read("dirroll.INI");
    w->mnuFileExit->trigger();
    settle();
    EXPECT_FALSE(w->isVisible());
    const std::string byExit = env.read("dirroll.INI");
    // Exit writes to the settings file.
    EXPECT_NE(byExit, before);
    w.reset();

    // The old settings are put back, then the close box must write a byte-identical file.
    env.write("dirroll.INI", before);
    start();
    w->close();
    settle();
    EXPECT_EQ(env.read("dirroll.INI"), byExit);
    // The first, a middle and the last column all have widths written.
    for (const char* key : {"1", "6", "14"}) EXPECT_FALSE(ini(env, "ColumnHeaders", key).empty()) << key;
}

// ---- Menus and one-line commands ---------------------------------------------

TEST_F(WindowTest, MenuEntriesShortcutsAndHiddenLaterFeatures) {
    start();
    // An empty key sequence means the entry has no shortcut.
    struct Case {
        QAction* a;
        const char* text;
        QKeySequence keys;
    } cases[] = {
        {w->mnuFileNew, "&New Profile...", {}},
        {w->mnuFileOpen, "&Open Profile...", {}},
        {w->mnuFileSave, "&Save Current Profile", {}},
        {w->mnuFileSaveAs, "Save &As ...", {}},
        {w->mnuFileLaunchClient, "Launch Dirroller Client", {}},
        {w->mnuFileExit, "E&xit", {}},
        {w->mnuListRefresh, "&Refresh List", QKeySequence(Qt::Key_F2)},
        {w->mnuListRefreshAllDates, "Refresh List using Any Dates", QKeySequence(Qt::CTRL | Qt::Key_F2)},
        {w->mnuListRefreshClearExcluded, "Clear Excluded Path List and Refresh", QKeySequence(Qt::SHIFT | Qt::Key_F2)},
        {w->mnuListClear, "&Clear List (Remove ALL Items)", {}},
        {w->mnuListSaveFileCLIENT, "Save List for &Client (DAT)", {}},
        {w->mnuListSaveFilenames, "Save List of &Filenames...", {}},
        {w->mnuListSaveDirectories, "Save List of &Directories...", {}},
        {w->mnuListSaveDetails, "&Save List of Files with Details...", {}},
        {w->mnuListPrint, "&Print List", {}},
        {w->mnuListMP3Tagged, "Create MP3 Playlist - Tagged Files", {}},
        {w->mnuListMP3All, "Create MP3 Playlist - All Files", {}},
        {w->mnuListBatch, "Create Batch File for all List Items", QKeySequence(Qt::CTRL | Qt::Key_B)},
        {w->mnuListDriveReport, "Create &Drive Report", {}},
        {w->mnuSearchClient, "Launch Dirroller Client", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {w->mnuDisplayAutoSizeColumn, "&Auto Size Column headers", {}},
        {w->mnuOptionsViewSpecs, "&View Specification Panel", QKeySequence(Qt::Key_F12)},
        {w->mnuOptionsViewActualPaths, "View Actual Path List in Spec panel", {}},
        {w->mnuOptionsViewThin, "Thin Dirroll View (Toggle Wide / Narrow)", QKeySequence(Qt::Key_F11)},
        {w->mnuOptionsPauseAutoRefresh, "&Pause AutoRefresh", QKeySequence(Qt::SHIFT | Qt::Key_F12)},
        {w->mnuOptionsDefaultColumns, "&Use Default Column Widths", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {w->mnuOptionsAutoChoose, "&Automatically choose display format", QKeySequence(Qt::CTRL | Qt::Key_A)},
        {w->mnuOptWrapText, "&Wrap Text", QKeySequence(Qt::CTRL | Qt::Key_R)},
        {w->mnuSearchFindText, "Find Text in Current Text file...", QKeySequence(Qt::CTRL | Qt::Key_F)},
        {w->mnuSearchFindNext, "Find Next", QKeySequence(Qt::Key_F3)},
        {w->mnuDisplay[0], "View as Variable Width &Text", QKeySequence(Qt::Key_F4)},
        {w->mnuDisplay[1], "View as &Fixed Width Text", QKeySequence(Qt::Key_F5)},
        {w->mnuDisplay[2], "View as &Picture", QKeySequence(Qt::Key_F6)},
        {w->mnuDisplay[3], "View as &Web Page", QKeySequence(Qt::Key_F7)},
        {w->mnuDisplay[4], "View &String Content", QKeySequence(Qt::Key_F8)},
        {w->mnuDisplay[5], "View Details / History", QKeySequence(Qt::Key_F9)},
        {w->mnuOptionsChooseXtn, "Chose how to display &Files...", {}},
        {w->mnuOptionsOleQuick, "Use Quick &OLE View (first page only)", {}},
        {w->mnuOptionsShowHistory, "Include File History from Chronal when showing Details",
         QKeySequence(Qt::CTRL | Qt::Key_H)},
        {w->mnuHelpContents, "&Contents", QKeySequence(Qt::Key_F1)},
        {w->mnuHelpAbout, "&About", QKeySequence(Qt::SHIFT | Qt::Key_F1)},
        {w->mnuHelpWhatsNew, "&Whats New in this Version", {}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(w->entryShown(c.a)) << c.text;
        EXPECT_EQ(c.a->text().toStdString(), c.text);
        EXPECT_EQ(c.a->shortcut(), c.keys) << c.text;
    }
    EXPECT_TRUE(w->entryShown(w->mnuDisplay[6])) << "every display mode has its pane";
    EXPECT_TRUE(w->mnuTags->menuAction()->isVisible());
    // Off while there are no excluded paths.
    EXPECT_FALSE(w->mnuListRefreshClearExcluded->isEnabled());
    EXPECT_TRUE(w->cmdEditProfile->isVisible());
    // The panel's message names Ctrl+Shift+F2; Shift+F2 stays.
    EXPECT_EQ(w->mnuListRefreshClearExcluded->shortcuts(),
              (QList<QKeySequence>{QKeySequence(Qt::SHIFT | Qt::Key_F2), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F2)}));

    QStringList menus;
    // Only the menus a user sees on the bar.
    for (QAction* a : w->menuBar()->actions())
        if (a->isVisible()) menus << a->text();
    EXPECT_EQ(menus, (QStringList{"&File", "&Listing", "&Tags", "&Search", "&Display", "&Options", "&Help"}));

    // The entries a user sees, in order, by name; "-" a separator.
    auto shown = [](QMenu* m) {
        // Plain entries are named by their object names, submenus by the submenu's object name.
        QStringList names;
        for (QAction* a : m->actions())
            if (a->isVisible())
                names << (a->isSeparator() ? "-" : a->menu() ? a->menu()->objectName() : a->objectName());
        return names;
    };
    EXPECT_EQ(shown(w->mnuFile), (QStringList{"mnuFileNew", "mnuFileOpen", "mnuFileSave", "mnuFileSaveAs", "-", "mnuFileAutomode",
                                              "mnuFileLaunchClient", "-", "mnuFileExit"}));
    EXPECT_EQ(shown(w->mnuList), (QStringList{"mnuListRefresh", "mnuListRefreshAllDates", "mnuListRefreshClearExcluded",
                                              "-", "mnuListClear", "-", "mnuListSaveFileCLIENT",
                                              "mnuListSaveFilenames", "mnuListSaveDirectories", "mnuListSaveDetails",
                                              "mnuListPrint", "mnuListMP3Tagged", "mnuListMP3All", "mnuListBatch",
                                              "mnuListDriveReport"}));
    EXPECT_EQ(shown(w->mnuSearch), (QStringList{"mnuSearchClient", "-", "mnuSearchAll", "mnuSearchText",
                                                "mnuSearchTagged", "mnuSearchUntagged", "-", "mnuSearchFindText",
                                                "mnuSearchFindNext"}));
    EXPECT_EQ(shown(w->mnuDisplayMenu),
              (QStringList{"mnuDisplay_0", "mnuDisplay_1", "mnuDisplay_2", "mnuDisplay_3", "mnuDisplay_4",
                           "mnuDisplay_5", "mnuDisplay_6", "-", "mnuDisplayAutoSizeColumn", "mnuDisplayExtraInfo"}));
    EXPECT_EQ(shown(w->mnuOptions),
              (QStringList{"mnuOptionsViewSpecs", "mnuOptionsViewActualPaths", "mnuOptionsViewThin",
                           "mnuOptionsPauseAutoRefresh", "-", "mnuOptionsDefaultColumns", "mnuOptionsColumnTypes", "-",
                           "mnuOptionsAutoChoose", "mnuOptWrapText", "mnuOptionsBoldSelected", "mnuOptionsChooseXtn", "mnuOptionsOleQuick",
                           "mnuOptionsShowHistory", "-",
                           "mnuOpAutoupdateRecent"}));
    EXPECT_EQ(shown(w->mnuOptionsColumnTypes), (QStringList{"mnuColumnPreset_0", "mnuColumnPreset_1",
                                                            "mnuColumnPreset_2", "mnuColumnPreset_3",
                                                            "mnuColumnPreset_4"}));
    EXPECT_EQ(shown(w->mnuHelp), (QStringList{"mnuHelpContents", "mnuHelpAbout", "mnuHelpWhatsNew"}));
}

TEST_F(WindowTest, TheHistoryTickNeedsChronalsDataFolder) {
    start();
    // Quick view is on at first; one trigger turns it off.
    EXPECT_TRUE(w->mnuOptionsOleQuick->isChecked());
    w->mnuOptionsOleQuick->trigger();
    EXPECT_FALSE(w->mnuOptionsOleQuick->isChecked());

    EXPECT_FALSE(w->mnuOptionsShowHistory->isChecked());
    ::setenv("XDG_CONFIG_HOME", env.path("config").c_str(), 1); // no Chronal there
    // A cancelled input leaves the history tick off.
    env.host.expectInput(std::nullopt);
    w->mnuOptionsShowHistory->trigger();
    EXPECT_FALSE(w->mnuOptionsShowHistory->isChecked());
    // A folder given: the tick turns on and the folder is stored as dataPath.
    env.host.expectInput(std::string("/data/chronal"));
    w->mnuOptionsShowHistory->trigger();
    EXPECT_TRUE(w->mnuOptionsShowHistory->isChecked());
    EXPECT_EQ(dr::ReadIniValue(env.path("dirroll.INI"), "chronal", "dataPath"), "/data/chronal");
    // The third trigger turns the tick off; the two scripted inputs are both used.
    w->mnuOptionsShowHistory->trigger();
    EXPECT_FALSE(w->mnuOptionsShowHistory->isChecked());
    EXPECT_TRUE(env.host.scriptUsedUp());
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST_F(WindowTest, LaunchHelpAboutAndWhatsNew) {
    start();
    w->mnuFileLaunchClient->trigger();
    w->mnuSearchClient->trigger();
    // Two launches in all, each either opened or started.
    ASSERT_EQ(plat.opened.size() + plat.started.size(), 2u);
    // Nothing named dr-client stands beside the test program: the program folder's.
    for (const auto& t : plat.opened) EXPECT_EQ(t, env.path("dr-client"));

    plat.opened.clear();
    w->mnuHelpContents->trigger();
    ASSERT_EQ(plat.opened.size(), 1u);
    // The help page is written as HTML into the test folder and then opened.
    EXPECT_EQ(plat.opened[0], env.path("help-dirroll.html"));
    EXPECT_NE(env.read("help-dirroll.html").find("<html>"), std::string::npos);

    bool shown = false;
    // showAbout is replaced so the dialog never opens; the title changes as About is shown.
    w->showAbout = [&] { shown = true; };
    w->mnuHelpAbout->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(w->windowTitle().toStdString(), "Quendal Vidazidev Dirroll");

    // One box with an OK answer and any text.
    env.host.expectBox(Answer::OK);
    w->mnuHelpWhatsNew->trigger();
    ASSERT_EQ(env.host.boxes.size(), 1u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Whats New in Dirroll 3.4");
}

TEST_F(WindowTest, ControlsCarryTheirNames) {
    start();
    // Controls kept in arrays carry an _N suffix on their object names.
    for (const char* name : {"cmdEditProfile", "cmdProfile", "cmbDateRange", "cmdToolbar_3", "cmdHalt", "cmbView",
                             "chkAutoselect", "frameSpecs", "lstXtn", "DTPicker1_0", "DTPicker1_1", "lstPath",
                             "lstAllPaths", "lvExclude", "cmdHide", "lvwFiles", "imgSplitter", "lblCaption",
                             "StatusBar1", "ProgressBar1"})
        EXPECT_NE(w->findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(w->cmdToolbar[3]->toolTip().toStdString(), "Refresh the List");
    EXPECT_EQ(w->cmdHalt->toolTip().toStdString(), "Stop the current operation");
    // Seven view choices, the last for OLE documents.
    EXPECT_EQ(w->cmbView->count(), 7);
    EXPECT_EQ(w->cmbView->itemText(6).toStdString(), "View  as OLE (Doc,Xls)");
    EXPECT_EQ(w->filesModel->columnCount(), 14);
    EXPECT_EQ(w->filesModel->headerData(13, Qt::Horizontal, Qt::DisplayRole).toString().toStdString(), "Owner");
}

// ---- Profile menu, client list, dates ----------------------------------------

TEST_F(WindowTest, FileMenuProfileCommandsAndSaveListForClient) {
    makeFiles("data", {{"a.txt", 1}, {"b.txt", 2}});
    writeProfile("Data", "data");
    start();

    // The scripted open dialog returns Data.pro, which is then loaded with its two files.
    env.host.expectOpenFile(env.path("Data.pro"));
    w->mnuFileOpen->trigger();
    settle();
    ASSERT_FALSE(env.host.dialogs.empty());
    EXPECT_EQ(env.host.dialogs.back().title, "Choose Profile to Open");
    EXPECT_EQ(w->cmdProfile->currentText().toStdString(), "Data");
    EXPECT_EQ(w->model.files.size(), 2u);

    w->mnuFileSave->trigger();
    // The saved profile begins with a comment header and holds the path line.
    EXPECT_EQ(env.read("Data.pro").rfind("; Profile for Quendal Vidazidev Dirroller - ", 0), 0u);
    EXPECT_NE(env.read("Data.pro").find("P" + env.path("data")), std::string::npos);

    env.host.expectSaveFile(env.path("for-client.DR"));
    // The box reports the two records saved and the file chosen.
    env.host.expectBox(Answer::OK, "Saved 2 records to\r\n" + env.path("for-client.DR"));
    w->mnuListSaveFileCLIENT->trigger();
    EXPECT_EQ(env.read("for-client.DR").rfind(";DR", 0), 0u);
    EXPECT_TRUE(env.host.scriptUsedUp());

    // A cancelled dialog changes nothing.
    env.host.expectSaveFile(std::nullopt);
    w->mnuListSaveFileCLIENT->trigger();
    EXPECT_EQ(env.host.boxes.size(), 1u);
}

TEST_F(WindowTest, TheDateRangeChoiceAndThePickersRefreshTheList) {
    makeFiles("data", {{"new.txt", 1}, {"old.txt", 2}});
    // old.txt is dated back in 2019, far outside a week.
    setFileTime(env.path("data/old.txt"), dr::DateTime{2019, 5, 1, 12, 0, 0});
    writeProfile("Data", "data");
    start();
    chooseProfile("Data");
    ASSERT_EQ(w->model.files.size(), 2u);

    w->cmbDateRange->setCurrentIndex(roll::LastWeek);
    // setCurrentIndex alone emits no activated signal, so it is emitted as a user's choice would.
    emit w->cmbDateRange->activated(roll::LastWeek);
    EXPECT_EQ(column(roll::Filename), std::vector<std::string>{"new.txt"});
    // The pickers show the week's span, seven days.
    EXPECT_EQ(w->DTPicker1[0]->date(), QDate(2026, 12, 4));
    EXPECT_EQ(w->DTPicker1[1]->date(), QDate(2026, 12, 11));

    w->DTPicker1[0]->setDate(QDate(2019, 1, 1));
    emit w->DTPicker1[0]->editingFinished();
    // An earlier from-date changes the choice to Custom Date Range and refreshes, bringing old.txt
    // back.
    EXPECT_EQ(w->cmbDateRange->currentIndex(), roll::CustomRange);
    EXPECT_EQ(w->model.dtFrom.year, 2019);
    EXPECT_EQ(w->model.files.size(), 2u);

    // Paused: the picker's change selects Custom Date Range but leaves the list.
    w->mnuOptionsPauseAutoRefresh->trigger();
    w->DTPicker1[0]->setDate(QDate(2026, 12, 9));
    emit w->DTPicker1[0]->editingFinished();
    EXPECT_EQ(w->model.files.size(), 2u);
    EXPECT_EQ(w->model.dtFrom.day, 9);
}

TEST_F(WindowTest, ClearExcludedPathListAndRefresh) {
    makeFiles("data/keep", {{"k.txt", 1}});
    makeFiles("data/skip", {{"s.txt", 1}});
    // The extra profile line excludes the skip subfolder.
    writeProfile("Data", "data*", "~skip\r\n");
    start();
    chooseProfile("Data");
    // Only the file in keep is listed, and one excluded path shows.
    EXPECT_EQ(column(roll::Filename), std::vector<std::string>{"k.txt"});
    EXPECT_EQ(w->lvExclude->model()->rowCount(), 1);
    EXPECT_TRUE(w->mnuListRefreshClearExcluded->isEnabled());

    w->mnuListRefreshClearExcluded->trigger(); // Shift+F2
    settle();
    EXPECT_EQ(w->lvExclude->model()->rowCount(), 0);
    EXPECT_EQ(w->model.files.size(), 2u);
    // The exclusion is removed from the profile file too.
    EXPECT_EQ(env.read("Data.pro").find("~skip"), std::string::npos);
    // With nothing excluded left, the command is disabled again.
    EXPECT_FALSE(w->mnuListRefreshClearExcluded->isEnabled());
}
