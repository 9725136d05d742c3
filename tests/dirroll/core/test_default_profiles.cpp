/*
 * Checks the profile files written for a user. CreateDefaultProfileFiles writes one .pro file per
 * kind of content into the test folder, built from the special folders and recent documents the
 * fake platform reports, and the tests compare those files line by line, load them back and run
 * them. Each line starts with a letter: S and E carry dates, P a folder and X a file pattern.
 * CreateRecentFilesProfiles rebuilds the recent profiles and recentFolders.txt on every call.
 * RunProfileRecentFiles and UpdateRecentFilesCommand select a profile and run it, leaving the
 * listing in the model and a .DR file beside the profile.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/recent_profiles.h"
#include "support/test_env.h"

using namespace dr::roll;
using Lines = std::vector<std::string>;

namespace {



// A user whose home has documents, pictures and ~/src, but no music,
// downloads, ~/dev/src or ~/apps.
class DefaultProfilesTest : public drtest::EnvTest {
protected:
    // Music is named but never created and Downloads is empty, so the profiles must cope both with
    // a folder missing on disk and with no folder given at all.
    void SetUp() override {
        home = env.path("home");
        for (const char* d : {"home/Documents", "home/Pictures", "home/src", "home/bin"}) env.mkdir(d);
        desktop.folders = {{dr::SpecialFolder::Home, home},
                           {dr::SpecialFolder::Documents, home + "/Documents"},
                           {dr::SpecialFolder::Pictures, home + "/Pictures"},
                           {dr::SpecialFolder::Music, home + "/Music"},
                           {dr::SpecialFolder::Downloads, ""}};
    }
    // The file's CRLF-separated lines, for whole-file comparisons.
    Lines fileLines(const std::string& name) { return drtest::crlfLines(env.read(name)); }

    // The profile code is expected to read its special folders and recent documents from this
    // fake; tests change its fields before calling in.
    drtest::FakePlatform desktop;
    std::string home;
};

} // namespace

TEST_F(DefaultProfilesTest, ProfilesNameTheFoldersOfThisUser) {
    const std::string docs = "P" + home + "/Documents/*";
    // Date lines that load back as AnyDates with an end of 2999-12-31, as the load test below
    // checks.
    const Lines any = {"S01/01/1984", "E12/31/2999"};
    auto with = [&](Lines tail) {
        Lines l = any;
        l.insert(l.end(), tail.begin(), tail.end());
        return l;
    };
    // In each profile that uses the documents tree, these two entries follow its P line.
    const Lines docsBlock = {docs, "~/.cache/", "~/.local/share/Trash/"};
    auto plus = [](Lines a, const Lines& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // Only the candidate folders that exist on the machine running the test, kept in this order,
    // so the expected Applications profile matches what the code finds there.
    Lines programs;
    for (const std::string& p : {std::string("/usr/local/bin/"), std::string("/usr/bin/"), home + "/bin/",
                                 home + "/.local/bin/", std::string("/usr/share/applications/"),
                                 std::string("/usr/local/share/applications/"), home + "/.local/share/applications/"})
        if (drtest::isDirectory(p)) programs.push_back("P" + p);
    Lines system = {"P/etc/*"};
    // /usr/local/etc is likewise expected only when it exists.
    if (drtest::isDirectory("/usr/local/etc")) system.push_back("P/usr/local/etc/*");

    // One expected file per default profile, each starting with the any-dates lines.
    struct Case {
        const char* file;
        Lines lines;
    } cases[] = {
        {"Dirroll Directory.pro", with({"P" + env.folder(), "X*.*"})},
        {"Graphics Files.pro",
         with(plus(plus({"P" + env.folder()}, docsBlock),
                   {"P" + home + "/Pictures/*", "X*.BMP", "X*.GIF", "X*.ICO", "X*.WMF", "X*.PNG", "X*.JPG",
                    "X*.JPEG", "X*.SVG", "X*.WEBP", "X*.TIF*"}))},
        // No download folder here, so no line for it; no music folder, so the home
        // folder stands in, and the documents inside it need no line of their own.
        {"Audio and Music.pro",
         with({"P" + home + "/*", "~/.cache/", "~/.local/share/Trash/", "X*.MP3", "X*.OGG", "X*.WAV", "X*.FLAC",
               "X*.OPUS", "X*.M4A", "~/.cache/"})},
        {"Document Files.pro", with(plus(docsBlock, {"X*.do*", "X*.xl*", "X*.md*", "X*.pu*", "X*.htm*", "X*.txt",
                                                     "X*.od*", "X*.pdf", "X*.rtf"}))},
        {"Source Code.pro",
         with(plus(docsBlock, {"P" + home + "/src/*", "~/backup/", "~/bk/", "X*.VBW", "X*.VBP", "X*.FRM", "X*.BAS",
                               "X*.CLS", "X*.C", "X*.CPP", "X*.H", "X*.HH", "X*.ASP", "X*.HTM*", "X*.CJB",
                               "X*.INC", "X*.JAVA", "X*.JS", "X*.VBS", "X*.CC", "X*.CXX", "X*.HPP", "X*.PY",
                               "X*.SH", "X*.RS", "X*.GO", "X*.TS", "X*.PL", "X*.RB"}))},
        {"Applications.pro", with(plus(programs, {"X*.*"}))},
        {"System Configuration Files.pro", with(plus(system, {"X*.*"}))},
    };
    // All profiles are written into the test folder, which is also the folder named first by the
    // Dirroll Directory and Graphics profiles.
    CreateDefaultProfileFiles(env.folder());
    for (const Case& c : cases) EXPECT_EQ(fileLines(c.file), c.lines) << c.file;
    // Recent Files.pro is made too; its lines depend on the recent documents and are checked in
    // the tests further down.
    EXPECT_TRUE(env.exists("Recent Files.pro"));
}

TEST_F(DefaultProfilesTest, ExistingProfilesAreLeftUntouched) {
    env.write("Graphics Files.pro", "mine\r\n");
    env.write("Applications.PRO", "also mine\r\n");
    CreateDefaultProfileFiles(env.folder());
    EXPECT_EQ(env.read("Graphics Files.pro"), "mine\r\n");
    EXPECT_EQ(env.read("Applications.PRO"), "also mine\r\n");
    // The existing upper-case name counts as the same file, so no second Applications profile is
    // written next to it.
    EXPECT_FALSE(env.exists("Applications.pro")) << "no twin beside the file in another case";
    EXPECT_TRUE(env.exists("Document Files.pro"));
    EXPECT_TRUE(env.exists("Dirroll Directory.pro"));
}

TEST_F(DefaultProfilesTest, DefaultProfilesLoadAsAnyDates) {
    CreateDefaultProfileFiles(env.folder());
    MainModel m;
    ASSERT_TRUE(LoadProfile(m, env.path("Graphics Files.pro")));
    EXPECT_EQ(m.dateRangeIndex, AnyDates);
    EXPECT_EQ(m.dtTo, (dr::DateTime{2999, 12, 31, 0, 0, 0}));
    // Ten patterns: BMP through TIF* in the Graphics profile.
    EXPECT_EQ(m.lstXtn.size(), 10u);
}

// A fresh account: no XDG folders, only the home folder with a file of each
// kind, a few of them opened lately.
TEST_F(DefaultProfilesTest, OnAFreshAccountEveryProfileListsSomething) {
    // Only Home is set, so every profile must fall back to the home folder or to system folders.
    const std::string fresh = env.path("fresh");
    desktop.folders = {{dr::SpecialFolder::Home, fresh}};
    for (const char* f : {"notes.txt", "song.mp3", "photo.png", "main.py", "src/app.c", "letter.odt"})
        env.write(std::string("fresh/") + f, "x");
    desktop.recent = {fresh + "/photo.png", fresh + "/letter.odt"};
    CreateDefaultProfileFiles(env.folder());
    MainModel m;
    ListProfiles(m);
    // Every profile written for this account must be listed by ListProfiles.
    ASSERT_EQ(m.profiles.size(), 10u);
    for (const std::string& name : m.profiles) {
        ASSERT_TRUE(LoadProfile(m, env.path(name + ".pro"))) << name;
        EXPECT_FALSE(m.lstPath.empty()) << name << " names no folder";
        // No folder is named twice, nor inside the tree of another: no file is listed twice.
        std::vector<std::string> seen;
        for (const std::string& p : m.lstPath) {
            // f is the entry's folder: one trailing star removed, then trailing slashes, keeping a
            // lone "/".
            std::string f = p.substr(0, p.size() - (p.ends_with("*") ? 1 : 0));
            while (f.size() > 1 && f.ends_with("/")) f.pop_back();
            for (const std::string& other : m.lstPath)
                if (&other != &p && other.ends_with("*")) {
                    std::string root = other.substr(0, other.size() - 1);
                    while (root.size() > 1 && root.ends_with("/")) root.pop_back();
                    EXPECT_FALSE(f == root ? !p.ends_with("*") : f.rfind(root + "/", 0) == 0)
                        << name << ": " << p << " is inside " << other;
                }
            EXPECT_EQ(std::count(seen.begin(), seen.end(), f), 0) << name << ": " << p;
            seen.push_back(f);
        }
        // The home folder's files of its kind are found: a run lists something.
        if (name == "Applications" || name == "System Configuration Files") continue;
        // Applications and System Configuration Files were skipped above because they name system
        // folders rather than the home, so only the other profiles must find the home's files.
        ListingInput in = InputFromModel(m);
        in.showProgress = false;
        ASSERT_TRUE(BuildListing(m, in)) << name;
        EXPECT_GT(m.files.size(), 0u) << name << " lists nothing";
    }
    // Linux places for programs and configuration.
    const std::string apps = env.read("Applications.pro"), system = env.read("System Configuration Files.pro");
    // The programs profile must name Linux folders and take every file, with no EXE pattern; the
    // configuration profile must cover /etc and have no AUTOEXEC entry.
    EXPECT_NE(apps.find("P/usr/bin/\r\n"), std::string::npos) << apps;
    EXPECT_NE(apps.find("X*.*\r\n"), std::string::npos);
    EXPECT_EQ(apps.find("EXE"), std::string::npos);
    EXPECT_NE(system.find("P/etc/*\r\n"), std::string::npos);
    EXPECT_EQ(system.find("AUTOEXEC"), std::string::npos);
}

TEST_F(DefaultProfilesTest, RecentProfilesListTheFoldersOfRecentDocuments) {
    const std::string f = env.folder();
    // Two documents share Docs, "/x.txt" lies in the root, and the empty text and the bare name
    // carry no folder, so they add no line.
    desktop.recent = {f + "/Docs/a.doc", f + "/docs/b.doc", f + "/Docs/c.txt", "/x.txt", "", "nofolder"};
    CreateRecentFilesProfiles();
    // Folders that differ only in case are different folders here.
    const Lines folders = {f + "/Docs/", f + "/docs/", "/"};
    // One line per folder in order of first appearance, with a trailing slash and no P prefix.
    EXPECT_EQ(fileLines("recentFolders.txt"), folders);
    struct Case {
        const char* file;
        const char* start;
        Lines patterns;
    } cases[] = {{"Recent Files.pro", "S7", {"X*.*"}},
                 {"Recent Pictures.pro", "S31", {"X*.JPG", "X*.JPEG", "X*.PNG", "X*.GIF", "X*.WEBP"}},
                 {"Recent Documents.pro", "S31", {"X*.DOC", "X*.DOCX", "X*.ODT", "X*.PDF", "X*.RTF", "X*.TXT"}}};
    for (const Case& c : cases) {
        // Each recent profile is its start line, "Etoday", its patterns, the profile folder, then
        // every recent folder with a P prefix.
        Lines want = {c.start, "Etoday"};
        want.insert(want.end(), c.patterns.begin(), c.patterns.end());
        want.push_back("P" + f);
        for (const auto& d : folders) want.push_back("P" + d);
        EXPECT_EQ(fileLines(c.file), want) << c.file;
    }
}

TEST_F(DefaultProfilesTest, RecentProfilesAreRewrittenEveryTime) {
    desktop.recent = {env.folder() + "/one/a.txt"};
    CreateRecentFilesProfiles();
    // The second call, with no recent documents, must replace what the first wrote rather than add
    // to it.
    desktop.recent = {};
    CreateRecentFilesProfiles();
    // Only the profile folder remains, and recentFolders.txt is left empty.
    EXPECT_EQ(fileLines("Recent Files.pro"), (Lines{"S7", "Etoday", "X*.*", "P" + env.folder()}));
    EXPECT_EQ(env.read("recentFolders.txt"), "");
}

namespace {

// Profiles over a small folder, so running one is quick and visible.
class RecentRunTest : public DefaultProfilesTest {
protected:
    // Two profiles over data/ with its single file, any dates and every pattern, so each run lists
    // exactly a.txt.
    void SetUp() override {
        DefaultProfilesTest::SetUp();
        env.write("data/a.txt", "a");
        for (const char* name : {"Alpha", "Recent Files"})
            env.write(std::string(name) + ".pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("data") + "\r\nX*.*\r\n");
    }
};

} // namespace

TEST_F(RecentRunTest, RunsRecentFilesOrTheFirstProfile) {
    struct Case {
        std::vector<std::string> profiles;
        int selected;
        const char* expectName;
    } cases[] = {
        {{"Alpha", "Recent Files"}, -1, "Recent Files"},
        {{"Alpha", "Recent Files"}, 1, "Recent Files"}, // already selected: run again
        {{"Alpha"}, -1, "Alpha"},                       // absent: the first profile
    };
    for (const Case& c : cases) {
        MainModel m;
        m.profiles = c.profiles;
        m.profileIndex = c.selected;
        // When the case has no Recent Files profile its file is deleted too, and both .DR files
        // are removed so the existence check after the run sees only what this run wrote.
        if (std::find(c.profiles.begin(), c.profiles.end(), "Recent Files") == c.profiles.end())
            ::unlink(env.path("Recent Files.pro").c_str());
        ::unlink(env.path("Recent Files.DR").c_str());
        ::unlink(env.path("Alpha.DR").c_str());
        // Expected to run Recent Files when it is listed, even if already selected, and otherwise
        // the first profile.
        RunProfileRecentFiles(m);
        EXPECT_EQ(m.profileText(), c.expectName);
        EXPECT_EQ(m.files.size(), 1u) << c.expectName;
        EXPECT_TRUE(env.exists(std::string(c.expectName) + ".DR"));
    }
}

TEST_F(RecentRunTest, DoesNothingWithoutProfiles) {
    MainModel m;
    RunProfileRecentFiles(m);
    // With no profile nothing is selected, no box is shown and nothing is listed.
    EXPECT_EQ(m.profileIndex, -1);
    EXPECT_TRUE(env.host.captions.empty());
    EXPECT_EQ(m.files.size(), 0u);
}

TEST_F(RecentRunTest, UpdateCommandRewritesThenRuns) {
    desktop.recent = {env.path("data") + "/a.txt"};
    MainModel m;
    ListProfiles(m);
    // Rewrites Recent Files.pro from the platform's recent documents, then selects and runs it.
    UpdateRecentFilesCommand(m);
    EXPECT_EQ(m.profileText(), "Recent Files");
    // The recent document's folder is the last line, with a trailing slash added.
    EXPECT_EQ(fileLines("Recent Files.pro").back(), "P" + env.path("data") + "/");
    bool listed = false;
    for (size_t r = 0; r < m.files.size(); ++r)
        listed = listed || (m.files.text(r, Filename) == "a.txt" && m.files.text(r, Path) == env.path("data") + "/");
    EXPECT_TRUE(listed);
}
