/*
 * Tests the profile editor and the commands that open it, each in a scratch environment from
 * drtest::EnvTest whose files, message boxes, input prompts and clock are scripted through env.
 * Name checks, day-count parsing and path lookup are tested as free functions. The save tests fill
 * a ProfileEditor, call save and read the S, E, P, X and ~ lines back from the written .pro file.
 * A box must be queued on env.host before the call that shows it, and scriptUsedUp confirms every
 * queued box was used. EditCommandTest first runs a Docs profile, so the edit and new-profile
 * commands start from a shown list and a written Docs.DR.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dirroll/core/choosers.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profile_editor.h"
#include "dirroll/core/profiles.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;
using dr::DateTime;

namespace {

class EditorTest : public drtest::EnvTest {
protected:
    // The S, E, P, X and ~ lines of a profile file, in order.
    std::vector<std::string> specLines(const std::string& name) const {
        std::vector<std::string> out;
        for (const std::string& l : drtest::crlfLines(env.read(name)))
            if (!l.empty() && std::string("SEPX~").find(l[0]) != std::string::npos) out.push_back(l);
        return out;
    }
    void file(const std::string& rel) {
        env.write(rel, "x");
    }
    // Collects each row's file name from the model and sorts them, so comparisons do not depend on
    // the order of the scan.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < m.files.size(); ++i) out.emplace_back(m.files.field(i, Filename));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The model every command under test reads and changes; gtest builds a new fixture, and so a
    // fresh model, for each test.
    MainModel m;
    // The fixed time that relative date expectations are measured from.
    const DateTime now = drtest::kTestNow;
};

} // namespace

TEST_F(EditorTest, ProfileNamesThatWouldEscapeOrBreakLinesAreRefused) {
    // Each refused name either trims to nothing or to a dot entry, or holds a slash, carriage
    // return or newline that could leave the folder or split a profile line.
    for (const char* bad : {"", "   ", ".", "..", " .. ", "../x", "a/b", "a\rb", "a\nb"})
        EXPECT_FALSE(CheckProfileName(bad)) << bad;
    // The length argument keeps the embedded NUL, which a plain C-string literal would cut off
    // after "a".
    EXPECT_FALSE(CheckProfileName(std::string("a\0b", 3)));
    // An accepted name comes back trimmed of outer blanks; "..hidden" passes because only the
    // whole name ".." is refused, not a leading pair of dots.
    EXPECT_EQ(CheckProfileName("  Photos  "), "Photos");
    EXPECT_EQ(CheckProfileName("..hidden"), "..hidden");
}

TEST_F(EditorTest, ANameFindsTheProfileOfAnyCase) {
    // Only Photos.pro exists, so "photos" has to match it regardless of case; for Music, with no
    // file at all, the path is still formed from the name as given.
    env.write("Photos.pro", "P/a/\r\n");
    EXPECT_EQ(ProfilePathFor("photos"), env.path("Photos.pro"));
    EXPECT_EQ(ProfilePathFor("Photos"), env.path("Photos.pro"));
    EXPECT_EQ(ProfilePathFor("Music"), env.path("Music.pro"));
}

TEST_F(EditorTest, DayCountsAreWholeNumbersOnly) {
    // Surrounding blanks are trimmed and 0 is accepted, while a sign, a decimal point, letters,
    // empty text or the six-digit 123456 all give no value.
    const std::vector<std::pair<std::string, std::optional<int>>> cases = {
        {"14", 14}, {" 14 ", 14}, {"0", 0}, {"1000", 1000}, {"abc", std::nullopt},
        {"", std::nullopt}, {"7.5", std::nullopt}, {"-3", std::nullopt}, {"123456", std::nullopt}};
    for (const auto& [text, days] : cases) EXPECT_EQ(DaysBack(text), days) << text;
}

TEST_F(EditorTest, SaveRules) {
    env.write("ff_paths.lis", "/data/*\r\n");
    env.write("ff_specs.lis", "*.JPG\r\n");
    struct Case {
        std::string what;
        bool anyDate;
        ProfileEditor::DateMode mode;
        std::string goBack;
        std::vector<std::string> dates; // empty: not saved
        std::string box;                // the box shown, "" for none
    };
    // Any dates ignores mode and goBack and writes the fixed pair; Fixed writes from and to below
    // as month/day/year; Relative writes the trimmed count with Etoday; a count that is not a
    // number shows a box and writes nothing.
    const std::vector<Case> cases = {
        {"any dates", true, ProfileEditor::Fixed, "7", {"S01/01/1984", "E12/12/2099"}, ""},
        {"fixed", false, ProfileEditor::Fixed, "7", {"S06/15/2026", "E07/01/2026"}, ""},
        {"relative with blanks", false, ProfileEditor::Relative, " 14 ", {"S14", "Etoday"}, ""},
        {"four-digit days", false, ProfileEditor::Relative, "1000", {"S1000", "Etoday"}, ""},
        {"days not a number", false, ProfileEditor::Relative, "abc", {}, "whole number"},
    };
    for (const Case& k : cases) {
        ProfileEditor e;
        // An empty name opens a blank editor instead of loading an existing profile.
        e.load(m, "");
        e.name = "Made";
        e.anyDate = k.anyDate;
        e.mode = k.mode;
        e.goBack = k.goBack;
        e.from = {2026, 6, 15, 0, 0, 0};
        e.to = {2026, 7, 1, 0, 0, 0};
        // Queued first so the scripted host answers OK; the expected text need only be part of the
        // box's message.
        if (!k.box.empty()) env.host.expectBox(Answer::OK, k.box);
        ::unlink(env.path("Made.pro").c_str());
        // save reports success exactly when a file is expected.
        EXPECT_EQ(e.save(), !k.dates.empty()) << k.what;
        if (k.dates.empty()) {
            EXPECT_FALSE(env.exists("Made.pro")) << k.what;
            continue;
        }
        std::vector<std::string> want = k.dates;
        // Dates come first, then the folder and pattern lines, in the order they appear in the
        // file.
        want.insert(want.end(), {"P/data/*", "X*.JPG"});
        EXPECT_EQ(specLines("Made.pro"), want) << k.what;
        EXPECT_EQ(e.savedName, "Made");
    }
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(EditorTest, EmptyAndUnsafeNamesAreNotSaved) {
    ProfileEditor e;
    e.load(m, "");
    e.name = "  ";
    // Blanks alone trim to nothing, so save asks for a name and refuses.
    env.host.expectBox(Answer::OK, "Enter a name to save this profile as");
    EXPECT_FALSE(e.save());
    e.name = "../x";
    // "../x" is refused for its slash before any file is touched.
    env.host.expectBox(Answer::OK, "'/'");
    EXPECT_FALSE(e.save());
    // Neither a folder nor a file may appear one level above the environment.
    EXPECT_FALSE(drtest::isDirectory(env.path("../x.pro")) || env.exists("../x.pro"));
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(EditorTest, OverwriteAsksAndKeepsTheExclusionsOfTheFileItReplaces) {
    // The old file's ~ lines are its exclusions; the second has blanks on both sides.
    const std::string old = "S7\r\nEtoday\r\nP/old/\r\n~/cache/\r\n~ tmp \r\n";
    env.write("Docs.pro", old);
    env.write("ff_paths.lis", "/new/\r\n");
    ProfileEditor e;
    e.load(m, "docs"); // another case finds Docs.pro
    // Answering No makes save fail and leaves the file exactly as it was.
    env.host.expectBox(Answer::No, "Overwrite " + env.path("Docs.pro") + "?");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(env.read("Docs.pro"), old);
    env.host.expectBox(Answer::Yes);
    ASSERT_TRUE(e.save());
    EXPECT_EQ(env.host.boxes.back().req.title, "File Already Exsists");
    // Dates come from the loaded profile, the folder from the side file, and the exclusions from
    // the replaced file, with the padded one saved trimmed.
    EXPECT_EQ(specLines("Docs.pro"), (std::vector<std::string>{"S7", "Etoday", "P/new/", "~/cache/", "~tmp"}));
    EXPECT_EQ(e.savedName, "Docs");
    // The file keeps its existing case; no second, lower-case file is written beside it.
    EXPECT_FALSE(env.exists("docs.pro"));
}

TEST_F(EditorTest, OpensWithTheProfilesOwnDates) {
    struct Case {
        std::string lines;
        bool anyDate;
        ProfileEditor::DateMode mode;
        std::string goBack;
        DateTime from, to;
    };
    // The values the editor shows for any dates, used whenever the file holds the any-date pair,
    // the older pair with an earlier end year, unreadable dates, or no date lines.
    const DateTime anyFrom{1984, 1, 1, 0, 0, 0}, anyTo{2099, 12, 12, 0, 0, 0};
    // S14/Etoday opens as Relative with goBack 14; a real fixed pair opens as Fixed with goBack
    // left at 7; the two any-date pairs, garbage dates and a file with no date lines all open as
    // any dates.
    const std::vector<Case> cases = {
        {"S14\r\nEtoday\r\n", false, ProfileEditor::Relative, "14", {2026, 11, 27, 0, 0, 0}, now},
        {"S06/15/2026\r\nE07/01/2026\r\n", false, ProfileEditor::Fixed, "7", {2026, 6, 15, 0, 0, 0},
         {2026, 7, 1, 0, 0, 0}},
        {"S01/01/1984\r\nE12/31/2999\r\n", true, ProfileEditor::Fixed, "7", anyFrom, anyTo},
        {"S01/01/1984\r\nE12/31/2020\r\n", true, ProfileEditor::Fixed, "7", anyFrom, anyTo},
        {"Sxx\r\nE99/99/9999\r\n", true, ProfileEditor::Fixed, "7", anyFrom, anyTo},
        {"P/a/\r\n", true, ProfileEditor::Fixed, "7", anyFrom, anyTo},
    };
    for (const Case& k : cases) {
        env.write("P.pro", k.lines);
        ProfileEditor e;
        e.load(m, "P");
        EXPECT_EQ(e.anyDate, k.anyDate) << k.lines;
        EXPECT_EQ(e.mode, k.mode) << k.lines;
        EXPECT_EQ(e.goBack, k.goBack) << k.lines;
        // Only the dates are compared, so the time of day carried by relative values does not
        // matter.
        EXPECT_EQ(e.from.dateOnly(), k.from.dateOnly()) << k.lines;
        EXPECT_EQ(e.to.dateOnly(), k.to.dateOnly()) << k.lines;
    }
    // Editing a 14-day profile and saving keeps it a 14-day profile.
    env.write("P.pro", "S14\r\nEtoday\r\nP/a/\r\n");
    ProfileEditor e;
    e.load(m, "P");
    // The file already exists, so saving the same profile still asks to overwrite.
    env.host.expectBox(Answer::Yes, "Overwrite");
    ASSERT_TRUE(e.save());
    // The start line stays a day count instead of becoming a fixed date.
    EXPECT_EQ(specLines("P.pro")[0], "S14");
}

TEST_F(EditorTest, SavedNamesWithLineBreaksAreLeftOutAndLogged) {
    // Saved as is, this text would become a P line followed by a ~ line of its own.
    m.lstPath.add("/data/evil\r\n~/home");
    m.lstPath.add("/ok/");
    // SaveProfile writes the model's lists directly, so the broken entry has to be left out at
    // write time.
    ASSERT_TRUE(SaveProfile(m, env.path("E.pro"), "S7", "Etoday"));
    ASSERT_TRUE(LoadProfile(m, env.path("E.pro")));
    // Loading back finds only /ok/ and no stray ~ line from the split text.
    EXPECT_EQ(m.lstPath.items(), (std::vector<std::string>{"/ok/"}));
    EXPECT_TRUE(m.lvExclude.empty());
    EXPECT_NE(env.read("dirroll.log").find("line break"), std::string::npos);
}

// ---- "..." and New Profile ---------------------------------------------------------

class EditCommandTest : public EditorTest {
protected:
    void SetUp() override {
        env.write("p/old.txt", "x");
        // Any dates and the pattern *.* make old.txt the one listed row.
        env.write("Docs.pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("p/") + "\r\nX*.*\r\n");
        // Running the profile shows the row and writes Docs.DR, which the asserts check before any
        // test starts.
        RunProfile(m, "Docs");
        ASSERT_EQ(m.files.size(), 1u);
        ASSERT_TRUE(env.exists("Docs.DR"));
    }
};

TEST_F(EditCommandTest, CancelAfterAChoosersOkPutsTheSideFilesBack) {
    const std::string paths = env.read("ff_paths.lis"), specs = env.read("ff_specs.lis");
    // The callback plays the editor dialog: what it does happens while the editor is open, and
    // returning false stands for Cancel while returning the result of save stands for Save.
    EditProfileCommand(m, [&](ProfileEditor& e) {
        FolderChooser c; // OK in the editor's folder chooser
        c.load();
        // OK in a chooser writes its side file, which reloadPaths then reads into the editor.
        c.add("/elsewhere");
        EXPECT_TRUE(c.ok());
        PatternChooser p;
        p.load();
        p.add("jpg");
        EXPECT_TRUE(p.ok());
        // The editor now holds the profile's folder and /elsewhere.
        e.reloadPaths();
        EXPECT_EQ(e.paths.size(), 2u);
        return false; // Cancel
    });
    // Cancel puts both side files back as they were before the editor opened.
    EXPECT_EQ(env.read("ff_paths.lis"), paths);
    EXPECT_EQ(env.read("ff_specs.lis"), specs);
    // A chooser opened next starts from the window's folders.
    FolderChooser next;
    next.load();
    // One entry, the folder of Docs, not the two left by the cancelled chooser.
    EXPECT_EQ(next.items().size(), 1u);
}

TEST_F(EditCommandTest, SaveScansAfreshInsteadOfShowingTheListOfBefore) {
    // Added after the first run, so it is only listed if saving scans again instead of reusing
    // Docs.DR.
    env.write("p/new.txt", "x");
    EditProfileCommand(m, [&](ProfileEditor& e) {
        // The editor opens on the current profile, whose any-date pair shows as anyDate.
        EXPECT_EQ(e.name, "Docs");
        EXPECT_TRUE(e.anyDate);
        env.host.expectBox(Answer::Yes, "Overwrite");
        return e.save();
    });
    EXPECT_EQ(names(), (std::vector<std::string>{"new.txt", "old.txt"}));
    // Both the hidden name and the shown profile text follow the saved profile.
    EXPECT_EQ(m.txtHiddenProfileName, "Docs");
    EXPECT_EQ(m.profileText(), "Docs");
}

TEST_F(EditCommandTest, NewProfileStartsEmptyAndRunsWhatWasSaved) {
    env.write("q/a.txt", "x");
    // Side files from before must be deleted once a new profile starts.
    env.write("ff_paths.lis", "/old\r\n");
    env.write("ff_specs.lis", "*.old\r\n");
    NewProfileCommand(m, [&](ProfileEditor& e) {
        EXPECT_EQ(e.name, "New Profile");
        EXPECT_TRUE(e.paths.empty());
        EXPECT_TRUE(e.anyDate);
        // The main window starts afresh too: no side files, the last 14 days.
        EXPECT_TRUE(m.lstPath.empty());
        EXPECT_TRUE(m.lstXtn.empty());
        EXPECT_FALSE(env.exists("ff_paths.lis"));
        EXPECT_FALSE(env.exists("ff_specs.lis"));
        EXPECT_EQ(m.dtFrom, (DateTime{2026, 11, 27, 10, 30, 0}));
        EXPECT_EQ(m.dtTo, (DateTime{2026, 12, 11, 10, 30, 0}));
        e.name = "Fresh";
        // Fresh lists only q with *.TXT, so old.txt in p is no longer shown.
        e.paths.add(env.path("q/"));
        e.patterns.add("*.TXT");
        return e.save();
    });
    EXPECT_EQ(m.profileText(), "Fresh");
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(EditCommandTest, NewProfileCancelledReturnsToTheProfileOfBefore) {
    m.txtHiddenProfileName = "Docs";
    // Cancelling at once must restore the profile of before, its folder list and its rows.
    NewProfileCommand(m, [](ProfileEditor&) { return false; });
    EXPECT_EQ(m.profileText(), "Docs");
    EXPECT_EQ(m.lstPath.size(), 1u);
    EXPECT_EQ(names(), (std::vector<std::string>{"old.txt"}));
}
