#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dirroll/core/choosers.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/profile_panel.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;

namespace {

// A profile "Docs" over the tree data/ with the folders back, backup and
// backup2, shown once so its saved list exists.
class PanelTest : public drtest::EnvTest {
protected:
    // S14 with Etoday makes the profile relative, a range that has no entry of its own in the
    // date-range choice.
    void SetUp() override {
        for (const char* f : {"data/top.txt", "data/back/b.txt", "data/backup/c.txt", "data/backup2/d.txt"})
            env.write(f, "x");
        writeProfile("S14\r\nEtoday\r\n");
        RunProfile(m, "Docs");
        // The run must leave Docs as the current profile, or later saves would ask for a name.
        ASSERT_EQ(m.profileText(), "Docs");
    }
    // The date lines come first, then the folder, the pattern and any extra lines; the trailing *
    // scans data with its subfolders, which is how b.txt, c.txt and d.txt are listed.
    void writeProfile(const std::string& dates, const std::string& extra = "") {
        env.write("Docs.pro", dates + "P" + env.path("data/*") + "\r\nX*.TXT\r\n" + extra);
    }
    // Lines of Docs.pro whose first character is the given type, kept whole with the letter.
    std::vector<std::string> lines(char type) const {
        std::vector<std::string> out;
        for (const std::string& l : drtest::crlfLines(env.read("Docs.pro")))
            if (!l.empty() && l[0] == type) out.push_back(l);
        return out;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < m.files.size(); ++i) out.emplace_back(m.files.field(i, Filename));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Position of the folder in lstAllPaths, or lstAllPaths.size() when it is absent, which
    // callers check before using the index.
    size_t indexOfActual(const std::string& rel) const {
        auto it = std::find(m.lstAllPaths.begin(), m.lstAllPaths.end(), env.path(rel));
        return static_cast<size_t>(it - m.lstAllPaths.begin());
    }
    MainModel m;
};

} // namespace

TEST_F(PanelTest, APanelChangeKeepsTheProfilesOwnDates) {
    // S14 has no entry of its own in the date-range choice.
    m.lstXtn.add("*.DOC");
    // Saving keeps S14 and Etoday as read from the file, although the panel's choice cannot show
    // them.
    SavePanelChange(m);
    EXPECT_EQ(lines('S'), (std::vector<std::string>{"S14"}));
    EXPECT_EQ(lines('E'), (std::vector<std::string>{"Etoday"}));
    // The X lines come out as *.DOC then *.TXT, not in the order they were added.
    EXPECT_EQ(lines('X'), (std::vector<std::string>{"X*.DOC", "X*.TXT"}));
    // Dates the user changed are saved.
    SelectDateRange(m, LastWeek);
    SavePanelChange(m);
    EXPECT_EQ(lines('S'), (std::vector<std::string>{"S7"}));
}

TEST_F(PanelTest, ExcludingAnActualFolderLeavesLookAlikesAlone) {
    writeProfile("S01/01/1984\r\nE12/31/2999\r\n");
    RefreshCommand(m);
    ASSERT_EQ(names(), (std::vector<std::string>{"b.txt", "c.txt", "d.txt", "top.txt"}));
    // data/back is excluded with a trailing slash, so data/backup and data/backup2, which share
    // its first letters, keep their files.
    ExcludeActualFolder(m, indexOfActual("data/back"));
    EXPECT_EQ(m.lvExclude, (std::vector<std::string>{env.path("data/back/")}));
    EXPECT_EQ(lines('~'), (std::vector<std::string>{"~" + env.path("data/back/")}));
    // ExcludedPaths.txt mirrors the exclusion list, one CRLF line per entry.
    EXPECT_EQ(env.read("ExcludedPaths.txt"), env.path("data/back/") + "\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"c.txt", "d.txt", "top.txt"}));
    // Saving the exclusion keeps the fixed start date.
    EXPECT_EQ(lines('S'), (std::vector<std::string>{"S01/01/1984"}));
}

TEST_F(PanelTest, ATextWithSlashesExcludesTheFolderItself) {
    // "/backup/" matches only a folder named backup, so back and backup2 keep their files.
    writeProfile("S01/01/1984\r\nE12/31/2999\r\n", "~/backup/\r\n");
    RefreshCommand(m);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt", "d.txt", "top.txt"}));
}

TEST_F(PanelTest, TheSavedListMarkerIsNoFolder) {
    RunProfile(m, "Docs"); // now from the saved list
    // With a saved list shown, lstAllPaths holds only a marker text instead of scanned folders.
    ASSERT_EQ(m.lstAllPaths, (std::vector<std::string>{"[using Saved Dirroll]"}));
    EXPECT_FALSE(IsActualFolder(m.lstAllPaths[0]));
    const std::string before = env.read("Docs.pro");
    // Excluding the marker changes neither the exclusion list nor the profile file.
    ExcludeActualFolder(m, 0);
    EXPECT_TRUE(m.lvExclude.empty());
    EXPECT_EQ(env.read("Docs.pro"), before);
}

TEST_F(PanelTest, RemovingAFolderEntryWritesTheSideFileSavesAndRefreshes) {
    m.lstPath.add(env.path("data/back/"));
    SavePanelChange(m);
    RemovePathEntry(m, 0);
    EXPECT_EQ(m.lstPath.items(), (std::vector<std::string>{env.path("data/back/")}));
    EXPECT_EQ(lines('P'), (std::vector<std::string>{"P" + env.path("data/back/")}));
    // The refresh that follows scans data/back/ alone.
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
}

TEST_F(PanelTest, ChooserOkSavesAndRefreshesUnlessPausedAndCancelCostsNothing) {
    env.write("ff_specs.lis", "*.DOC\r\n");
    env.write("data/x.doc", "x");
    // Cancel leaves both the list and the profile untouched, even though ff_specs.lis already
    // holds *.DOC.
    ChooserClosed(m, SpecPart::Patterns, false);
    EXPECT_EQ(m.lstXtn.items(), (std::vector<std::string>{"*.TXT"}));
    EXPECT_EQ(lines('X'), (std::vector<std::string>{"X*.TXT"}));

    MenuTicks t = m.menus;
    t.pauseAutoRefresh = true;
    // Pausing auto-refresh goes through the menu ticks, the same way as the menu command.
    m.setMenus(t);
    const size_t before = m.files.size();
    // OK while paused still saves the chooser's patterns into Docs.pro, but the rows stay as they
    // were and the status bar says so.
    ChooserClosed(m, SpecPart::Patterns, true);
    EXPECT_EQ(lines('X'), (std::vector<std::string>{"X*.DOC"}));
    EXPECT_EQ(m.files.size(), before);
    EXPECT_EQ(m.status(3), "AUTOREFRESH IS TURNED OFF - Dirroll has not been refreshed");

    t.pauseAutoRefresh = false;
    m.setMenus(t);
    // With refresh back on, OK saves and rescans, so only x.doc matches *.DOC.
    ChooserClosed(m, SpecPart::Patterns, true);
    EXPECT_EQ(names(), (std::vector<std::string>{"x.doc"}));
    // The relative start line survives both saves.
    EXPECT_EQ(lines('S'), (std::vector<std::string>{"S14"}));
}

TEST_F(PanelTest, ClearAndWildCardExclusions) {
    struct Case { std::optional<std::string> answer; std::vector<std::string> after; };
    // Cancel, an empty answer and blanks alone add nothing; a real text is added exactly as typed.
    const std::vector<Case> cases = {
        {std::nullopt, {}},         // cancel
        {std::string(""), {}},      // empty
        {std::string("   "), {}},   // blanks would exclude every path with a blank
        {std::string("/deleted/"), {"/deleted/"}},
    };
    for (const Case& k : cases) {
        // Cleared before each case so each answer's effect is seen alone.
        m.lvExclude.clear();
        env.host.expectInput(k.answer);
        AddWildCardExclusion(m);
        EXPECT_EQ(m.lvExclude, k.after);
    }
    // The clear command becomes available once an exclusion has been added.
    EXPECT_TRUE(m.clearExcludedEnabled);
    EXPECT_EQ(lines('~'), (std::vector<std::string>{"~/deleted/"}));
    // Clearing removes every ~ line and leaves ExcludedPaths.txt empty but present.
    ClearExclusions(m);
    EXPECT_TRUE(lines('~').empty());
    EXPECT_EQ(env.read("ExcludedPaths.txt"), "");
}

TEST_F(PanelTest, ExcludingARowsFolderExplainsTheShortcutOnce) {
    // The first exclusion made through a row explains a keyboard shortcut in a box.
    env.host.expectBox(Answer::OK, "<CTRL><SHFT><F2>");
    ExcludeRowFolder(m, env.path("data/backup"));
    // The row's folder is stored with a trailing slash.
    EXPECT_EQ(m.lvExclude, (std::vector<std::string>{env.path("data/backup/")}));
    EXPECT_TRUE(m.clearExcludedEnabled);
    ExcludeRowFolder(m, env.path("data/back")); // no second box
    EXPECT_EQ(m.lvExclude.size(), 2u);
    // Only one box was queued, so a second one would fail here.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(PanelTest, DropsAddFoldersOnceAndLogTexts) {
    const size_t rows = m.files.size();
    const std::vector<DroppedItem> drop = {
        {env.path("work/report.doc"), true, false},  // a file adds its folder
        {env.path("work"), true, true},              // the same folder again
        {env.path("data"), true, true},              // the tree holds it already
        {"http://example.org/x", false, false},
        {"some text", false, false},
    };
    // Only the work folder is new: the repeat and data, which the tree already holds, are skipped,
    // and texts that are not folders add nothing.
    EXPECT_EQ(DropOnPaths(m, drop), 1);
    EXPECT_EQ(m.lstPath.items(), (std::vector<std::string>{env.path("data/*"), env.path("work/")}));
    // The side file follows the list order, with CRLF after each line.
    EXPECT_EQ(env.read("ff_paths.lis"), env.path("data/*") + "\r\n" + env.path("work/") + "\r\n");
    EXPECT_EQ(lines('P').size(), 2u);
    EXPECT_EQ(m.status(3), "FOLDER LIST HAS CHANGED - Click the Refresh Button");
    EXPECT_EQ(m.files.size(), rows); // not refreshed
    // A dropped text that is not a folder is written to the log.
    EXPECT_NE(env.read("dirroll.log").find("Text dropped to lstPath listbox  'some text"), std::string::npos);
}

TEST_F(PanelTest, ADroppedFolderWithALineBreakIsRefused) {
    env.host.expectBox(Answer::OK, "line break");
    // Added as is, the folder's CRLF would start a separate ~ line in the profile, so the drop
    // adds nothing and returns 0.
    EXPECT_EQ(DropOnPaths(m, {{"/data/evil\r\n~/home", true, true}}), 0);
    EXPECT_EQ(m.lstPath.size(), 1u);
    EXPECT_TRUE(lines('~').empty());
}

TEST_F(PanelTest, ExcludingAFolderWithALineBreakIsRefusedAndLogged) {
    // Its exclusion line would split in two in the profile and vanish at the next save.
    env.write("data/two\nlines/e.txt", "x");
    writeProfile("S01/01/1984\r\nE12/31/2999\r\n");
    RefreshCommand(m);
    const std::string folder = env.path("data/two\nlines");
    const std::string before = env.read("Docs.pro");
    // Both exclusion commands run through one table; each lambda ignores the argument its command
    // does not take.
    const struct {
        const char* what;
        void (*exclude)(MainModel&, size_t, const std::string&);
    } commands[] = {
        {"actual folder", [](MainModel& w, size_t i, const std::string&) { ExcludeActualFolder(w, i); }},
        {"row's folder", [](MainModel& w, size_t, const std::string& f) { ExcludeRowFolder(w, f); }},
    };
    for (const auto& c : commands) {
        // Labels any failure below with the command that caused it.
        SCOPED_TRACE(c.what);
        const size_t index = indexOfActual("data/two\nlines");
        ASSERT_LT(index, m.lstAllPaths.size());
        env.host.expectBox(Answer::OK, "line break");
        c.exclude(m, index, folder);
        EXPECT_TRUE(env.host.scriptUsedUp());
        EXPECT_TRUE(m.lvExclude.empty());
        // The profile file is left byte for byte as it was.
        EXPECT_EQ(env.read("Docs.pro"), before);
    }
    EXPECT_NE(env.read("dirroll.log").find("Folder with a line break not excluded: "), std::string::npos);
}

TEST_F(PanelTest, WithoutACurrentProfileADropAsksForAName) {
    // With no profile selected, the drop has to ask for a name and save the profile under it.
    m.setProfileIndex(-1);
    env.host.expectInput(std::string("Dropped"));
    EXPECT_EQ(DropOnPaths(m, {{env.path("work"), true, true}}), 1);
    EXPECT_TRUE(env.exists("Dropped.pro"));
}
