/*
 * Checks how saved lists are found in the client folder and how the main screen fills its combos
 * and turns the user's choices into settings and a search request. ListModelTest calls free
 * functions such as FindSavedLists, IsListOutOfDate and NewestList on files written into the
 * fixture's folder. ScreenTest drives a MainScreen whose page callbacks are recorded, so a test
 * can see which page was shown and in what order. Expected dates rest on the fixture's fixed
 * clock, drtest::kTestNow, which the date-range cases show to be 2026-12-11 10:30.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "client/client_startup.h"
#include "client/list_model.h"
#include "client_fixture.h"
#include "common/ini.h"
#include "common/runtime.h"
#include "support/fake_platform.h"

using namespace dr::client;
using ListModelTest = drtest::ClientFolderTest;

namespace {

// Fixture for MainScreen tests: it starts from an empty ini and records in `pages`, in order,
// "start" for each start page and the path of each summary page the screen shows.
class ScreenTest : public drtest::ClientFolderTest {
protected:
    ScreenTest() {
        // An empty ini means no list is remembered until a test writes its own dirroll entry.
        writeIni("");
        screen.showStartPage = [this] { pages.push_back("start"); };
        screen.showSummary = [this](const std::string& p) { pages.push_back(p); };
    }

    // Writes an empty list and ages it by daysOld days. With kTestNow as today, a 4-day-old list
    // is modified on 07-Dec and counts as out of date, while a 3-day-old one (08-Dec) does not.
    void list(const std::string& name, int daysOld = 0) {
        env.write(name, drtest::drList({}));
        age(name, daysOld);
    }
    // Reads the persisted dirroll value from the general section on disk, so a test sees what was
    // saved and not only what the settings hold.
    std::string key() const { return dr::ReadIniValue(env.path("dr-client.ini"), "general", "dirroll"); }

    // Its `opened` list records the programs the screen starts; the no-lists tests check it.
    drtest::FakePlatform platform;
    MainScreen screen;
    std::vector<std::string> pages;
};

// Sorted by byte value, so capitals come before lower case and the result does not depend on the
// order FindSavedLists returns.
std::vector<std::string> names(const std::vector<SavedList>& lists) {
    std::vector<std::string> v;
    for (const SavedList& l : lists) v.push_back(l.name);
    std::sort(v.begin(), v.end());
    return v;
}

// Only names ending in .DR, in any case, count. notes.txt, Work.DRX, a bare DR and the folder
// folder.DR are left out. Only BackupFiles.DR in that exact case is dropped: backupfiles.dr still
// appears.
TEST_F(ListModelTest, SavedListsAreFoundInAnyCaseButBackupFilesIsDropped) {
    for (const char* f : {"BackupFiles.DR", "backupfiles.dr", "Work.DR", "home.dr", "Mixed.Dr", "notes.txt",
                          "Work.DRX", "DR", "Homestack.DR"})
        env.write(f, drtest::drList({}));
    env.mkdir("folder.DR");
    std::vector<SavedList> lists = FindSavedLists();
    EXPECT_EQ(names(lists), (std::vector<std::string>{"Homestack", "Mixed", "Work", "backupfiles", "home"}));
    // Every path lies in the fixture's folder itself.
    for (const SavedList& l : lists) EXPECT_EQ(l.path.substr(0, env.folder().size() + 1), env.folder() + "/");
    auto mixed = std::find_if(lists.begin(), lists.end(), [](auto& l) { return l.name == "Mixed"; });
    ASSERT_NE(mixed, lists.end());
    // The path keeps the file's own spelling of the extension, here ".Dr", instead of being
    // rebuilt from the name.
    EXPECT_EQ(mixed->path, env.path("Mixed.Dr"));
}

// Only Last.DR, at 2099-01-01 23:00, is kept. A list dated before 1970 and one dated 2099-01-02
// both fall outside the range.
TEST_F(ListModelTest, ListsOutsideTheDayRangeAreLeftOut) {
    env.write("Old.DR", drtest::drList({}));
    drtest::setFileTime(env.path("Old.DR"), dr::DateTime{1969, 12, 31, 12, 0, 0});
    env.write("Far.DR", drtest::drList({}));
    drtest::setFileTime(env.path("Far.DR"), dr::DateTime{2099, 1, 2, 0, 0, 0});
    env.write("Last.DR", drtest::drList({}));
    drtest::setFileTime(env.path("Last.DR"), dr::DateTime{2099, 1, 1, 23, 0, 0});
    EXPECT_EQ(names(FindSavedLists()), (std::vector<std::string>{"Last"}));
}

// A list is out of date once its calendar day is four or more days before today, whatever the
// hours. On 2028-03-02, the 27th of February counts four days back across the leap day (28, 29, 1,
// 2), but the 28th counts only three.
TEST_F(ListModelTest, OutOfDateAfterThreeDays) {
    struct Case {
        dr::DateTime today, modified;
        bool outOfDate;
        const char* tip;
    } cases[] = {
        {drtest::kTestNow, {2026, 12, 7, 23, 0, 0}, true, "Dirroll last updated Mon, 07-Dec-2026 (OUT OF DATE)"},
        {drtest::kTestNow, {2026, 12, 8, 23, 0, 0}, false, "Dirroll last updated Tue, 08-Dec-2026"},
        {drtest::kTestNow, {2026, 12, 11, 23, 0, 0}, false, "Dirroll last updated Fri, 11-Dec-2026"},
        {drtest::kTestNow, {2026, 12, 12, 23, 0, 0}, false, "Dirroll last updated Sat, 12-Dec-2026"},
        // The day counts, not the hour, across a year's end and a leap day.
        {{2027, 1, 2, 8, 0, 0}, {2026, 12, 29, 23, 0, 0}, true, "Dirroll last updated Tue, 29-Dec-2026 (OUT OF DATE)"},
        {{2027, 1, 2, 8, 0, 0}, {2026, 12, 30, 23, 0, 0}, false, "Dirroll last updated Wed, 30-Dec-2026"},
        {{2028, 3, 2, 8, 0, 0}, {2028, 2, 27, 23, 0, 0}, true, "Dirroll last updated Sun, 27-Feb-2028 (OUT OF DATE)"},
        {{2028, 3, 2, 8, 0, 0}, {2028, 2, 28, 23, 0, 0}, false, "Dirroll last updated Mon, 28-Feb-2028"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsListOutOfDate(c.modified, c.today), c.outOfDate) << c.tip;
        EXPECT_EQ(ListToolTip(c.modified, c.today), c.tip);
    }
    // A zero DateTime, meaning no known time, gives an empty tooltip.
    EXPECT_EQ(ListToolTip(dr::DateTime{}, drtest::kTestNow), "");
}

// Each selection sets the current list, its .sum summary path and the ini key. Only the
// out-of-date list is shown in italics.
TEST_F(ScreenTest, SelectingAListMakesItCurrent) {
    list("Old.DR", 4);
    list("Fresh.DR", 3);
    ASSERT_EQ(screen.fillListCombo(), FillResult::Filled);
    for (int i = 0; i < 2; ++i) {
        screen.selectList(i);
        bool old = screen.lists.text() == "Old";
        std::string file = env.path(screen.lists.text() + ".DR");
        EXPECT_EQ(settings().currentListPath, file);
        EXPECT_EQ(settings().summaryPath, env.path(screen.lists.text() + ".sum"));
        EXPECT_EQ(key(), file);
        EXPECT_EQ(screen.lists.italic, old);
        EXPECT_EQ(screen.lists.toolTip, old ? "Dirroll last updated Mon, 07-Dec-2026 (OUT OF DATE)"
                                            : "Dirroll last updated Tue, 08-Dec-2026");
    }
    // Opening the drop-down clears the italics.
    screen.dropDown();
    EXPECT_FALSE(screen.lists.italic);
}

// The summary path is built from the list's name, so mixed.dr pairs with mixed.sum.
TEST_F(ScreenTest, ListNamedInTheLowerCaseExtensionIsSearchedAtItsOwnPath) {
    list("mixed.dr");
    ASSERT_EQ(screen.fillListCombo(), FillResult::Filled);
    EXPECT_EQ(screen.lists.text(), "mixed");
    EXPECT_EQ(settings().currentListPath, env.path("mixed.dr"));
    EXPECT_EQ(settings().summaryPath, env.path("mixed.sum"));
}

// Filling shows the start page when no summary exists. Once Work.sum is there, selecting the list
// shows that file instead.
TEST_F(ScreenTest, SummaryPageShownWhenItExists) {
    list("Work.DR");
    ASSERT_EQ(screen.fillListCombo(), FillResult::Filled);
    EXPECT_EQ(pages, (std::vector<std::string>{"start"}));
    env.write("Work.sum", "<HTML></HTML>");
    screen.selectList(0);
    EXPECT_EQ(pages.back(), env.path("Work.sum"));
}

TEST_F(ScreenTest, TheRememberedListReopens) {
    env.mkdir("elsewhere");
    env.write("elsewhere/B.DR", drtest::drList({}));
    env.write("elsewhere/Z.DR", drtest::drList({}));
    struct Case {
        std::string remembered;
        std::string selected;
    } cases[] = {
        {"A.DR", "A"},            // the remembered list, not the last entry
        {"C.DR", "C"},
        {"Gone.DR", "LAST"},      // a missing file: the last entry
        {"", "LAST"},
        {"elsewhere/B.DR", "B"},  // same name in another folder: that entry
        {"elsewhere/Z.DR", "FIRST"}, // no such entry: the first
    };
    // A, B and C live in the main folder. Z exists only in elsewhere, so no combo entry carries
    // its name.
    for (const char* n : {"A.DR", "B.DR", "C.DR"}) list(n);
    for (const Case& c : cases) {
        reset();
        writeIni(c.remembered.empty() ? "" : "dirroll=" + env.path(c.remembered) + "\r\n");
        MainScreen s;
        ASSERT_EQ(s.fillListCombo(), FillResult::Filled);
        // The LAST and FIRST markers stand for the ends of the entries, because their order is the
        // screen's own.
        std::string want = c.selected == "LAST" ? s.lists.entries.back()
                           : c.selected == "FIRST" ? s.lists.entries.front()
                                                   : c.selected;
        EXPECT_EQ(s.lists.text(), want) << c.remembered;
        EXPECT_EQ(settings().currentListPath, env.path(want + ".DR")) << c.remembered;
        EXPECT_EQ(key(), env.path(want + ".DR")) << c.remembered;
    }
}

// Filling twice must not duplicate entries, and the names and paths stay the same length.
TEST_F(ScreenTest, RefillingListsEachListOnce) {
    list("A.DR");
    list("B.DR");
    screen.fillListCombo();
    screen.fillListCombo();
    EXPECT_EQ(screen.lists.entries.size(), 2u);
    EXPECT_EQ(screen.lists.paths.size(), 2u);
}

TEST_F(ScreenTest, NoListsInAUserInstallAsksForAServer) {
    // BackupFiles.DR is hidden, so the folder counts as holding no lists.
    list("BackupFiles.DR"); // hidden, so there is nothing to search
    int dialogs = 0;
    setServerPathDialog([&] { ++dialogs; });
    env.host.expectBox(dr::Answer::OK, "There are no file lists available.\r\nDirrolls are created by the Dirroll "
                                       "application on \r\nyour local drive, or copied from a server if\r\nyou have "
                                       "the Server version.");
    // A USERONLY install shows the critical box and then opens the server-path dialog exactly
    // once. The combo stays empty and no program is started.
    settings().installMode = "USERONLY";
    EXPECT_EQ(screen.fillListCombo(), FillResult::NoListsServer);
    EXPECT_EQ(env.host.boxes[0].req.title, "No Dirrolls available - about to update");
    EXPECT_EQ(env.host.boxes[0].req.icon, dr::Icon::Critical);
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(screen.lists.empty());
    EXPECT_TRUE(platform.opened.empty());
}

TEST_F(ScreenTest, NoListsInAFullInstallStartsTheMainProgram) {
    // In a FULL install with a dirroll program in the folder, the box is followed by opening that
    // program.
    env.write("dirroll", "#!/bin/sh\n");
    settings().installMode = "FULL";
    env.host.expectBox(dr::Answer::OK, "There are no file lists available.");
    EXPECT_EQ(screen.fillListCombo(), FillResult::NoListsStartMain);
    EXPECT_EQ(platform.opened, (std::vector<std::string>{env.path("dirroll")}));
}

// initialise sets every combo to its first sensible entry, clears the search text and shows the
// start page. The blank line in users.txt is skipped, and "[any user]" always comes first.
TEST_F(ScreenTest, InitialiseFillsTheCombos) {
    list("Work.DR");
    env.write("users.txt", "alice\r\n\r\nbob\r\n");
    screen.searchText = "old";
    ASSERT_EQ(screen.initialise(), FillResult::Filled);

    EXPECT_EQ(screen.dateRange.entries,
              (std::vector<std::string>{"over a Week ago", "over a Month ago", "over a year ago", "At any time",
                                        "since the last Year", "since the last Month", "since the last Week",
                                        ".. Custom Date Range .."}));
    EXPECT_EQ(screen.dateRange.text(), "At any time");
    EXPECT_EQ(screen.dtStart, (dr::DateTime{1980, 1, 1, 0, 0, 0}));
    EXPECT_EQ(screen.dtEnd, (dr::DateTime{2099, 12, 31, 0, 0, 0}));
    EXPECT_FALSE(screen.customDateVisible);
    EXPECT_FALSE(screen.modifiedRed);
    EXPECT_EQ(screen.type.entries,
              (std::vector<std::string>{"All File Types", "Documents", "web Pages", "Pictures", "Music",
                                        "Database files", "Source Code", "Choose File Types..."}));
    EXPECT_EQ(screen.type.text(), "All File Types");
    EXPECT_FALSE(screen.lookForRed);
    EXPECT_EQ(screen.output.entries,
              (std::vector<std::string>{"Web Style", "Single Line", "Table mode", "Preview mode"}));
    EXPECT_EQ(screen.output.text(), "Web Style");
    EXPECT_EQ(screen.users, (std::vector<std::string>{"[any user]", "alice", "bob"}));
    EXPECT_EQ(screen.ownerText, "[any user]");
    EXPECT_FALSE(screen.byRed);
    EXPECT_EQ(screen.lists.text(), "Work");
    EXPECT_EQ(screen.searchText, "");
    EXPECT_EQ(pages.front(), "start");
    // A users file that is present must not log the missing-file message.
    EXPECT_EQ(log().find("No users file load"), std::string::npos);
}

TEST_F(ScreenTest, MissingUsersFileIsLogged) {
    list("Work.DR");
    screen.initialise();
    EXPECT_EQ(screen.users, (std::vector<std::string>{"[any user]"}));
    EXPECT_NE(log().find("No users file load - " + env.path("users.txt")), std::string::npos) << log();
}

// Choosing Documents sets its filter and moves the Preview style back to Web. Pictures switches to
// Preview, and a typed spec goes back to Web. Cancelling the input leaves an empty filter, and All
// File Types turns the label back from red.
TEST_F(ScreenTest, ChoosingATypeSetsTheFilterAndTheStyle) {
    screen.output.entries = OutputStyles();
    screen.chooseOutput(kStylePreview);
    screen.chooseType(1);
    EXPECT_EQ(settings().typeFilter, ".DOT .DOC .XLS .XLM .VSD");
    EXPECT_EQ(screen.output.selected, kStyleWeb);
    EXPECT_TRUE(screen.lookForRed);

    screen.chooseType(kTypePictures);
    EXPECT_EQ(settings().typeFilter, ".GIF .JPG .JPEG .BMP .TIF .PNG");
    EXPECT_EQ(screen.output.selected, kStylePreview);

    env.host.expectInput(std::string(".TXT .LOG"));
    screen.chooseType(kTypeChoose);
    EXPECT_EQ(env.host.inputs, (std::vector<std::string>{"Enter file spec"}));
    EXPECT_EQ(settings().typeFilter, ".TXT .LOG");
    EXPECT_EQ(screen.output.selected, kStyleWeb);

    env.host.expectInput(std::nullopt);
    screen.chooseType(kTypeChoose);
    EXPECT_EQ(settings().typeFilter, "");

    screen.chooseType(kTypeAll);
    EXPECT_FALSE(screen.lookForRed);
}

// Indices 0–2 run from the 1980 origin to a point back from now, 3 covers 1980 to 2099-12-31, and
// 4–6 run from a point back to now. The leap cases show fixed day counts instead of calendar
// steps. From 2028-03-01, a month back is 2028-01-30 (31 days across a 29-day February). A year
// back is 2027-03-03 (364 days), just as 2026-12-11 goes to 2025-12-12.
TEST_F(ScreenTest, DateRangesCountBackFromNow) {
    const dr::DateTime origin{1980, 1, 1, 0, 0, 0};
    const dr::DateTime now = drtest::kTestNow, leap{2028, 3, 1, 9, 15, 0};
    struct Case {
        dr::DateTime now;
        int index;
        dr::DateTime from, to;
    } cases[] = {
        {now, 0, origin, {2026, 12, 4, 10, 30, 0}},
        {now, 1, origin, {2026, 11, 10, 10, 30, 0}},
        {now, 2, origin, {2025, 12, 12, 10, 30, 0}},
        {now, 3, origin, {2099, 12, 31, 0, 0, 0}},
        {now, 4, {2025, 12, 12, 10, 30, 0}, now},
        {now, 5, {2026, 11, 10, 10, 30, 0}, now},
        {now, 6, {2026, 12, 4, 10, 30, 0}, now},
        {leap, 4, {2027, 3, 3, 9, 15, 0}, leap},
        {leap, 5, {2028, 1, 30, 9, 15, 0}, leap},
        {leap, 6, {2028, 2, 23, 9, 15, 0}, leap},
    };
    for (const Case& c : cases) {
        env.clock.set(c.now);
        screen.chooseDateRange(c.index);
        EXPECT_EQ(screen.dtStart, c.from) << c.index << " on " << c.now.year;
        EXPECT_EQ(screen.dtEnd, c.to) << c.index << " on " << c.now.year;
        EXPECT_FALSE(screen.customDateVisible);
        // The modified label is red for every range except At any time.
        EXPECT_EQ(screen.modifiedRed, c.index != kRangeAnyTime);
    }
    // The custom range keeps the pickers and shows the frame.
    screen.chooseDateRange(kRangeCustom);
    EXPECT_EQ(screen.dtStart, (dr::DateTime{2028, 2, 23, 9, 15, 0}));
    EXPECT_TRUE(screen.customDateVisible);
}

TEST_F(ScreenTest, OwnerLabelTurnsRedForAnOwner) {
    screen.setOwnerText("alice");
    EXPECT_TRUE(screen.byRed);
    screen.setOwnerText("[any user]");
    EXPECT_FALSE(screen.byRed);
}

TEST_F(ScreenTest, NewestListIsTheLatestModified) {
    // With no lists there is no newest one, so the result is an empty string. Otherwise the one
    // modified a day ago wins over older ones.
    EXPECT_EQ(NewestList(), "");
    list("Old.DR", 5);
    list("New.DR", 1);
    list("Mid.DR", 2);
    EXPECT_EQ(NewestList(), env.path("New.DR"));
}

TEST_F(ScreenTest, WindowSearchUsesTheScreensFields) {
    env.mkdir("data");
    const std::string data = env.path("data") + "/";
    env.write("data/a.doc", "x");
    env.write("data/b.txt", "x");
    env.write("Work.DR", drtest::drList({drtest::drRecord("a.doc", data, "  1", "2026-12-10 10:00", "alice"),
                                         drtest::drRecord("b.txt", data, "  1", "2026-12-10 10:00", "alice")}));
    // maxresults and ShowMissing come from the ini, and the other fields come from the screen
    // choices below.
    writeIni("maxresults=7\r\nShowMissing=1\r\n");
    ASSERT_EQ(screen.initialise(), FillResult::Filled);
    screen.chooseType(1);
    screen.chooseDateRange(6);
    screen.setOwnerText("alice");
    screen.chooseOutput(2);
    screen.searchText = "alice";

    // Index 2 of the output combo is Table mode, so the style is 2. The week range from kTestNow
    // starts 2026-12-04 10:30.
    SearchRequest r = screen.searchRequest(false);
    EXPECT_EQ(r.listName, "Work");
    EXPECT_EQ(r.listPath, env.path("Work.DR"));
    EXPECT_EQ(r.typeText, "Documents");
    EXPECT_EQ(r.typeFilter, ".DOT .DOC .XLS .XLM .VSD");
    EXPECT_EQ(r.rangeText, "since the last Week");
    EXPECT_EQ(r.from, (dr::DateTime{2026, 12, 4, 10, 30, 0}));
    EXPECT_EQ(r.owner, "alice");
    EXPECT_EQ(r.style, 2);
    EXPECT_EQ(r.maxResults, 7);
    EXPECT_TRUE(r.showMissing);
    EXPECT_EQ(r.pagePath, env.path("results.htm"));

    // Only a.doc is found: b.txt has the same owner but is not in the Documents filter. The page
    // is written to results.htm.
    SearchOutcome o = RunSearch(r);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0].path, data + "a.doc");
    EXPECT_TRUE(env.exists("results.htm"));
}

// Without a server the startup fills the screen, leaves no caption suffix and turns debug mode
// off.
TEST_F(ScreenTest, StartupWithoutServerFillsTheScreen) {
    list("Work.DR");
    settings().debugMode = true;
    StartupResult r = ClientStartup(screen);
    EXPECT_FALSE(r.quit);
    EXPECT_EQ(r.captionSuffix, "");
    EXPECT_FALSE(settings().debugMode);
    EXPECT_EQ(screen.lists.text(), "Work");
    EXPECT_EQ(settings().currentListPath, env.path("Work.DR"));
}

} // namespace
