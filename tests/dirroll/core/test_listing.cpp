/*
 * Tests the file-listing engine in two layers. The first checks the pure helpers: glob matching,
 * pattern tables, the whole-day date test and size formatting. The second runs BuildListing and
 * the refresh commands over real folders made under the test environment's program folder, then
 * checks the rows, the folder list, the log and the saved list files. Halting is driven through
 * the host's DoEvents hook and scripted message boxes. FakePlatform is used to serve a tree at "/"
 * and to slow or count disk reads, so rows from several thread counts can be compared with a
 * one-thread scan.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "dirroll/core/extra_info.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;
using dr::DateTime;
using DirEntry = dr::Platform::DirEntry;

namespace {

// Default modification time for file(). It lies inside input()'s wide range, so a file made with
// it passes the date filter unless a test narrows the range.
const DateTime kDay{2026, 12, 9, 17, 5, 0};

// The fixture holds a fresh MainModel per test. Its helpers turn the model's rows and folder list
// into sorted paths relative to the program folder, so expectations do not depend on scan order.
class ListingTest : public drtest::EnvTest {
protected:
    // A file under the program folder with a modification time.
    std::string file(const std::string& rel, const std::string& content = "x", DateTime when = kDay) {
        // The time is set after writing, because writing the content would itself move the
        // modification time.
        env.write(rel, content);
        drtest::setFileTime(env.path(rel), when);
        return env.path(rel);
    }
    // Builds the scan input used by most tests: every name matched through "*.*", no exclusions,
    // and a date range wide enough that any file time used here passes.
    ListingInput input(std::vector<std::string> folders, std::vector<std::string> patterns = {"*.*"},
                       std::vector<std::string> exclusions = {}) {
        ListingInput in;
        in.from = DateTime{1984, 1, 1, 0, 0, 0};
        in.to = DateTime{2999, 12, 31, 0, 0, 0};
        in.folders = std::move(folders);
        in.patterns = std::move(patterns);
        in.exclusions = std::move(exclusions);
        return in;
    }
    // Full paths of the rows, sorted, relative to the program folder.
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        for (size_t i = 0; i < m.files.size(); ++i) {
            std::string p = RowFullPath(m.files, i);
            // rfind(prefix, 0) == 0 is a starts-with test. The extra character dropped is the
            // slash after the program folder, so "<folder>/tree/a.txt" becomes "tree/a.txt". A
            // path outside the folder is kept whole.
            out.push_back(p.rfind(env.folder(), 0) == 0 ? p.substr(env.folder().size() + 1) : p);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // Same idea for the scanned folders, but the leading slash is kept, so the scanned root reads
    // "/tree" and a subfolder reads "/tree/sub".
    std::vector<std::string> allPaths() const {
        std::vector<std::string> out;
        for (const std::string& p : m.lstAllPaths)
            out.push_back(p.rfind(env.folder(), 0) == 0 ? p.substr(env.folder().size()) : p);
        std::sort(out.begin(), out.end());
        return out;
    }
    MainModel m;
};

} // namespace

// GlobMatch must match the whole name, ignore case, and treat '?' as exactly one character. For
// example, "*.JPEG" rejects "a.jpe", and "file?.txt" rejects "file10.txt". A leading '*' may match
// nothing, as in "*.txt" with ".txt".
TEST(Patterns, WholeNameGlobWithoutRegardToCase) {
    struct Case { const char* pattern; const char* name; bool match; } cases[] = {
        {"*.JPG", "PHOTO.JPG", true},      {"*.JPG", "holiday.jpg", true},   {"*.jpg", "x.JPG", true},
        {"*.do*", "report.docx", true},    {"*.do*", "a.DOC", true},         {"*.do*", "dog.txt", false},
        {"*.htm*", "index.html", true},    {"*.C", "main.c", true},          {"*.C", "main.cpp", false},
        {"AUTOEXEC.*", "autoexec.bat", true}, {"AUTOEXEC.*", "xautoexec.bat", false},
        {"*.MP3", "songmp3", false},       {"*.MP3", "song.mp3", true},      {"*.JPEG", "a.jpe", false},
        {"*.JPEG", "a.jpeg", true},        {"file?.txt", "file1.txt", true}, {"file?.txt", "file10.txt", false},
        {"*", "README", true},             {"*.", "README", false},          {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},        {"**.txt", "x.txt", true},        {"*.txt", ".txt", true},
    };
    // The pattern and name are streamed so a failing case names itself.
    for (const Case& c : cases) EXPECT_EQ(GlobMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST(Patterns, TableFromTheListAndFirstMatchDecides) {
    // A bare extension gains a "*." prefix with its case kept, an empty entry is dropped, and the
    // order of the list is preserved.
    EXPECT_EQ(BuildPatternTable({"JPG", "", "*.mp3", "*.*"}), (std::vector<std::string>{"*.JPG", "*.mp3", "*.*"}));
    const auto table = BuildPatternTable({"JPG", "*.*"});
    EXPECT_TRUE(MatchesFilePattern("README", table)); // "*.*" takes names without a dot too
    EXPECT_TRUE(MatchesFilePattern("x.jpg", table));
    // An empty table matches no name at all.
    EXPECT_FALSE(MatchesFilePattern("x.jpg", {}));
    EXPECT_FALSE(MatchesFilePattern("x.gif", BuildPatternTable({"jpg", "png"})));
}

TEST(DateRange, WholeDaysInclusive) {
    // The bounds carry times of day, 10:00 and 08:00, but the test compares whole days. The cases
    // show that midnight on the first day and 23:59 on the last day are in, while one minute past
    // either end is out.
    const DateTime from{2026, 12, 1, 10, 0, 0}, to{2026, 12, 9, 8, 0, 0};
    struct Case { DateTime when; bool in; } cases[] = {
        {{2026, 12, 9, 23, 59, 0}, true},  {{2026, 12, 10, 0, 0, 0}, false}, {{2026, 12, 1, 0, 0, 0}, true},
        {{2026, 11, 30, 23, 59, 59}, false}, {{1899, 12, 30, 0, 0, 0}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(InDateRange(c.when, from, to), c.in) << c.when.day << " " << c.when.hour;
    // Todays files only: from and to are both now.
    const DateTime now = drtest::kTestNow;
    // With both bounds at the test clock's now, the whole of that day counts, from 00:00 to its
    // last minute.
    EXPECT_TRUE(InDateRange(DateTime{2026, 12, 11, 23, 59, 0}, now, now));
    EXPECT_TRUE(InDateRange(DateTime{2026, 12, 11, 0, 0, 0}, now, now));
}

TEST(FormatSizeTest, GroupsAndRightAligns) {
    // The result is padded on the left to width + 1 characters and never cut. For example, 1234 at
    // width 10 becomes "1,234" with six spaces, 11 characters. 12,345,678,901 is longer than that
    // and stays whole.
    struct Case { uint64_t bytes; int width; const char* text; } cases[] = {
        {0, 10, "          0"},        {1234, 10, "      1,234"},       {999, 10, "        999"},
        {1234567890, 10, "1,234,567,890"}, {12345678901ULL, 10, "12,345,678,901"}, {5, 0, "5"}, {12, 2, " 12"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatSize(c.bytes, c.width), c.text) << c.bytes;
    // The same function on a size text gives the same result.
    EXPECT_EQ(FormatSize(std::string_view("1,234")), "      1,234");
    EXPECT_EQ(FormatSize(std::string_view("      1,234")), "      1,234");
    EXPECT_EQ(FormatSize(std::string_view("1234")), "      1,234");
    // Empty text counts as zero. Text that is not digits, such as "n/a", is only padded.
    EXPECT_EQ(FormatSize(std::string_view("")), "          0");
    EXPECT_EQ(FormatSize(std::string_view("n/a")), "        n/a");
}

TEST_F(ListingTest, BuildsRowsOfATreeWithTypesSizesAndDates) {
    file("tree/report.doc", std::string(1234, 'r'), DateTime{2026, 12, 9, 17, 5, 0});
    file("tree/empty.txt", "");
    file("tree/my.dir/README");
    file("tree/sub/a.JPG");
    // Another owner among this user's files.
    const bool chowned = ::chown(env.path("tree/empty.txt").c_str(), 1, 1) == 0;
    // chown to another user usually needs root. Its result is kept, so the owner check for that
    // file runs only where it succeeded.
    ASSERT_TRUE(BuildListing(m, input({env.path("tree") + "/*"})));

    // All four files are listed, including the empty one and the one in the dotted folder.
    EXPECT_EQ(rows(), (std::vector<std::string>{"tree/empty.txt", "tree/my.dir/README", "tree/report.doc", "tree/sub/a.JPG"}));
    EXPECT_EQ(allPaths(), (std::vector<std::string>{"/tree", "/tree/my.dir", "/tree/sub"}));
    std::map<std::string, size_t> at;
    for (size_t i = 0; i < m.files.size(); ++i) at[m.files.text(i, Filename)] = i;
    const size_t doc = at["report.doc"];
    // Path holds the folder with a trailing slash, and Size holds the FormatSize text at width 10.
    EXPECT_EQ(m.files.field(doc, Path), env.path("tree") + "/");
    EXPECT_EQ(m.files.field(doc, Size), "      1,234");
    // Type is the extension upper-cased: ".doc" gives "DOC". Modified is year-month-day
    // hour:minute. FullFilename stays empty after a plain scan.
    EXPECT_EQ(m.files.field(doc, Type), "DOC");
    EXPECT_EQ(m.files.field(doc, Modified), "2026-12-09 17:05");
    EXPECT_EQ(m.files.field(doc, FullFilename), "");
    // Every scan fills the owner, not only the extra information pass.
    const std::string me = dr::platform().accountName(::geteuid());
    ASSERT_FALSE(me.empty());
    EXPECT_EQ(m.files.field(doc, Owner), me);
    EXPECT_EQ(m.files.field(at["a.JPG"], Owner), me);
    // The owner of a file given to uid 1 is resolved through the same account lookup.
    if (chowned) {
        EXPECT_EQ(m.files.field(at["empty.txt"], Owner), dr::platform().accountName(1));
    }
    EXPECT_EQ(m.files.field(at["empty.txt"], Size), "          0");
    // The type comes from the file name alone: a dot in a folder name gives none.
    EXPECT_EQ(m.files.field(at["README"], Type), "");
    // ".JPG" keeps its case in Type, "JPG".
    EXPECT_EQ(m.files.field(at["a.JPG"], Type), "JPG");
    EXPECT_EQ(m.files.totals.files, 4);
    // Totals add the raw sizes: 1234 + 0 + 1 + 1 = 1236, which the status shows grouped as "1,236
    // bytes ".
    EXPECT_EQ(m.files.totals.bytes, 1234u + 0 + 1 + 1);
    EXPECT_TRUE(m.files.sorting());
    // Status panel 1 holds the file count and panel 2 the byte total, each followed by a space.
    EXPECT_EQ(m.status(1), "4 files ");
    EXPECT_EQ(m.status(2), "1,236 bytes ");

    // The fixed list files hold their header only; folders.lis the actual folders.
    const std::string header = ";DR formatted list of files created by Vaultrel - Fri, 11/12/2026 10:30:00\r\n";
    // Both files are compared byte for byte with the header, which ends in CRLF. The time in it
    // comes from the test clock.
    EXPECT_EQ(env.read("BackupFiles.DR"), header);
    EXPECT_EQ(env.read("Homestack.DR"), header);
    // Each folder line in folders.lis ends with four spaces and CRLF.
    EXPECT_NE(env.read("folders.lis").find(env.path("tree/sub") + "    \r\n"), std::string::npos);
}

TEST_F(ListingTest, PatternsDatesAndFolderWithoutStar) {
    file("d/new.txt", "x", DateTime{2026, 12, 9, 23, 59, 0});
    file("d/late.txt", "x", DateTime{2026, 12, 10, 0, 0, 0});
    file("d/early.txt", "x", DateTime{2026, 12, 1, 0, 0, 0});
    file("d/pic.jpg", "x", DateTime{2026, 12, 5, 12, 0, 0});
    file("d/inner/deep.txt");
    // The folder ends in "/" with no '*', so only that folder is read. Two patterns are given:
    // "TXT", which the table turns into "*.TXT", and "*.*".
    ListingInput in = input({env.path("d") + "/"}, {"TXT", "*.*"});
    // The range from 15:00 on the 1st to 01:00 on the 9th still takes early.txt at 00:00 on the
    // 1st and new.txt at 23:59 on the 9th. late.txt, at midnight on the 10th, falls outside.
    in.from = DateTime{2026, 12, 1, 15, 0, 0};
    in.to = DateTime{2026, 12, 9, 1, 0, 0};
    ASSERT_TRUE(BuildListing(m, in));
    // Each file once although two patterns match; no subfolder without '*'.
    EXPECT_EQ(rows(), (std::vector<std::string>{"d/early.txt", "d/new.txt", "d/pic.jpg"}));
    // inner/deep.txt carries kDay, which is inside the range, so its absence is due only to the
    // missing '*'.
    EXPECT_EQ(m.files.field(0, Path), env.path("d") + "/");

    // With no patterns, no name matches and the list is empty.
    in.patterns = {};
    ASSERT_TRUE(BuildListing(m, in));
    EXPECT_TRUE(rows().empty());
}

// A folder is matched as folder + '/', so "/backup/" names the backup folder
// itself, and "/src/back/" leaves "/src/backup" alone.
TEST_F(ListingTest, ExclusionsAreCaseSensitiveSubstringsOfFolderAndSlash) {
    file("src/backup/old/a.txt");
    file("src/backup/b.txt");
    file("src/keep/c.txt");
    const std::string root = env.path("src") + "/*";
    // Expected folder lists per exclusion set. "/backup" also removes backup/old, since that
    // folder's text contains it. An empty entry removes nothing, and only "keep" takes effect.
    struct Case { std::vector<std::string> exclusions; std::vector<std::string> folders; } cases[] = {
        {{"/backup/"}, {"/src", "/src/keep"}},
        {{"/backup"}, {"/src", "/src/keep"}},
        {{"/src/back/"}, {"/src", "/src/backup", "/src/backup/old", "/src/keep"}},
        {{"/BACKUP"}, {"/src", "/src/backup", "/src/backup/old", "/src/keep"}},
        {{"", "keep"}, {"/src", "/src/backup", "/src/backup/old"}},
    };
    for (const Case& c : cases) {
        // The model is reused across cases, so each build must replace the previous folder list
        // rather than add to it.
        ASSERT_TRUE(BuildListing(m, input({root}, {"*.*"}, c.exclusions)));
        EXPECT_EQ(allPaths(), c.folders) << c.exclusions.back();
    }
}

TEST_F(ListingTest, TreeWalksSkipLinksSpecialFilesAndUnstorableNames) {
    file("t/a.txt");
    file("t/sub/b.txt");
    // Two links, one to a folder and one to a file, and a named pipe that matches "*.*". None of
    // them may become a row, and the linked folder must not be walked.
    ASSERT_EQ(symlink(env.path("t/sub").c_str(), env.path("t/dirlink").c_str()), 0);
    ASSERT_EQ(symlink(env.path("t/a.txt").c_str(), env.path("t/filelink.txt").c_str()), 0);
    ASSERT_EQ(mkfifo(env.path("t/pipe.txt").c_str(), 0600), 0);
    // Names holding a line feed, character 31 or a carriage return cannot be stored in the list's
    // line- and separator-based format.
    file("t/bad\nname.txt");
    file("t/bad\x1fname.txt");
    file("t/bad\rname.txt");
    file("t/bad\ndir/inside.txt");
    ASSERT_TRUE(BuildListing(m, input({env.path("t") + "/*"})));
    // Only the two ordinary files remain.
    EXPECT_EQ(rows(), (std::vector<std::string>{"t/a.txt", "t/sub/b.txt"}));
    // The folder with a line feed in its name still appears among the scanned folders, but its
    // file is not listed and the folder is logged.
    EXPECT_EQ(allPaths(), (std::vector<std::string>{"/t", "/t/bad\ndir", "/t/sub"}));
    const std::string log = env.read("dirroll.log");
    size_t n = 0;
    for (size_t p = log.find("File left out of the list"); p != std::string::npos;
         p = log.find("File left out of the list", p + 1))
        ++n;
    // Exactly three file messages are expected in the log.
    EXPECT_EQ(n, 3u) << log;
    // The log writes the unstorable character as '?'.
    EXPECT_NE(log.find("bad?name.txt"), std::string::npos);
    EXPECT_NE(log.find("Folder left out of the list (its name holds a line break or character 31): " +
                       env.path("t/bad?dir/")),
              std::string::npos);
}

namespace {
// Folders nested until their path is longer than the system takes (4,096
// bytes), made and removed through folder handles.
class DeepTree {
public:
    // Every level adds "/" and 200 characters, 201 bytes. For example, 22 levels add 4,422 bytes,
    // so the path passes 4,096 whatever the base. Each folder is made and opened relative to its
    // parent's handle, which is how paths longer than the system takes can be created at all.
    DeepTree(const std::string& base, int levels) : name_(200, 'd') {
        fds_.push_back(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        path_ = base;
        // The loop stops at the first level that cannot be opened, which leaves made() false.
        for (int i = 0; i < levels && fds_.back() >= 0; ++i) {
            ::mkdirat(fds_.back(), name_.c_str(), 0755);
            fds_.push_back(::openat(fds_.back(), name_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            path_ += "/" + name_;
            // readable_ ends as the deepest path under 4,096 bytes, and tooLong_ as the first path
            // at or over it.
            if (path_.size() < 4096) readable_ = path_;
            else if (tooLong_.empty()) tooLong_ = path_;
        }
    }
    ~DeepTree() {
        // Each handle is closed from the deepest level up, and each folder is removed through its
        // parent's handle. By full path the deep folders could not be named.
        for (size_t i = fds_.size() - 1; i > 0; --i) {
            ::close(fds_[i]);
            ::unlinkat(fds_[i - 1], name_.c_str(), AT_REMOVEDIR);
        }
        ::close(fds_[0]);
    }
    // True only when every level was opened.
    bool made() const { return fds_.back() >= 0; }
    const std::string& lastReadable() const { return readable_; }
    const std::string& firstTooLong() const { return tooLong_; }

private:
    std::string name_, path_, readable_, tooLong_;
    std::vector<int> fds_;
};
} // namespace

TEST_F(ListingTest, FoldersThatCannotBeReadAreLoggedWithTheirReason) {
    file("t/a.txt");
    env.mkdir("t/deep");
    // t/deep gets 22 nested levels with no files, so the only row is t/a.txt.
    DeepTree deep(env.path("t/deep"), 22);
    ASSERT_TRUE(deep.made());
    ASSERT_FALSE(deep.firstTooLong().empty());
    // The second entry names a folder that does not exist.
    ASSERT_TRUE(BuildListing(m, input({env.path("t") + "/*", env.path("gone") + "/"})));
    EXPECT_EQ(rows(), (std::vector<std::string>{"t/a.txt"}));
    // The deepest folder that can still be named is listed; the one below it and
    // the entry that names no folder are left out, each with its reason.
    EXPECT_EQ(m.lstAllPaths.back(), env.path("gone") + "/");
    // Folders are recorded in scan order, so the deep chain comes before the missing entry,
    // "gone/", which was given last. The first too-long folder is not recorded.
    EXPECT_EQ(m.lstAllPaths[m.lstAllPaths.size() - 2], deep.lastReadable());
    // Both the too-long folder and the missing one count as skipped.
    EXPECT_EQ(m.skippedFolders, 2);
    const std::string log = env.read("dirroll.log");
    EXPECT_NE(log.find("Folder left out of the list (it could not be read: File name too long): " + deep.firstTooLong()),
              std::string::npos);
    EXPECT_NE(log.find("Folder left out of the list (it could not be read: No such file or directory): " +
                       env.path("gone") + "/"),
              std::string::npos);

    // The next run counts afresh.
    ASSERT_TRUE(BuildListing(m, input({env.path("t") + "/"})));
    // A run without unreadable folders reports zero, so the count is reset rather than
    // accumulated.
    EXPECT_EQ(m.skippedFolders, 0);
}

TEST_F(ListingTest, EmptyFolderEntriesOpenNothing) {
    file("here.txt");
    // Run from the program folder: an empty entry must not list the working folder.
    const int old = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(old, 0);
    ASSERT_EQ(chdir(env.folder().c_str()), 0);
    // Both "" and "*" name no folder. The star only asks for recursion.
    bool done = BuildListing(m, input({"", "*"}));
    // The old working folder is restored before the expectations run, so later tests start from
    // where they began.
    EXPECT_EQ(::fchdir(old), 0);
    ::close(old);
    EXPECT_TRUE(done);
    EXPECT_TRUE(rows().empty());
}

TEST_F(ListingTest, AFileInTheRootGetsThePathSlash) {
    bool done = false;
    {
        // A small fake tree at "/".
        drtest::FakePlatform fake;
        const auto modified = kDay.toTimeT(true); // once: helpers list too
        // The list hook answers for "/" and "/etc" itself and passes every other folder to the
        // real listing. A stat is handed over only when the caller asks for one.
        fake.list = [&](const std::string& folder, bool withStat, const std::function<bool(const DirEntry&)>& fn) {
            dr::FileStat st;
            st.exists = st.isRegular = true;
            st.size = 42;
            st.modified = modified;
            // Each entry is marked either as a folder or as a regular file.
            auto give = [&](const char* name, bool dir) {
                return fn(DirEntry{name, std::strlen(name), dir, !dir, false, withStat ? &st : nullptr});
            };
            // The callback's false result is passed back, so the caller can stop the listing
            // early.
            if (folder == "/") return give("root.txt", false) && give("etc", true);
            if (folder == "/etc") return give("hosts", false);
            return fake.real().listFolder(folder, withStat, fn);
        };
        done = BuildListing(m, input({"/*"}));
    }
    ASSERT_TRUE(done);
    // The root is recorded as "/" and its child as "/etc", not "//etc".
    EXPECT_EQ(m.lstAllPaths, (std::vector<std::string>{"/", "/etc"}));
    ASSERT_EQ(m.files.size(), 2u);
    std::vector<std::string> full = {RowFullPath(m.files, 0), RowFullPath(m.files, 1)};
    std::sort(full.begin(), full.end());
    EXPECT_EQ(full, (std::vector<std::string>{"/etc/hosts", "/root.txt"}));
    for (size_t i = 0; i < 2; ++i) {
        if (m.files.field(i, Filename) == "root.txt") {
            // A file directly in the root gets the Path "/", and its full path is "/root.txt"
            // without a doubled slash.
            EXPECT_EQ(m.files.field(i, Path), "/");
        }
    }
}

// Three folders of 70 files; Halt is pressed once 60 files are listed.
class HaltTest : public ListingTest {
protected:
    // 210 files in three folders of 70. The hook presses Halt once, as soon as at least 60 rows
    // exist, which happens while the first folder is being listed. That is why the boxes report 1
    // of 3 folders.
    void SetUp() override {
        for (int f = 1; f <= 3; ++f)
            for (int i = 0; i < 70; ++i) file("h" + std::to_string(f) + "/f" + std::to_string(i) + ".txt");
        in = input({env.path("h1"), env.path("h2"), env.path("h3")});
        // The host calls onDoEvents during the scan, so the press lands in the middle of a
        // listing.
        env.host.onDoEvents = [this] {
            // pressed keeps the hook from halting more than once per run.
            if (!pressed && m.files.totals.files >= 60) {
                pressed = true;
                HaltCommand(m);
            }
        };
    }
    ListingInput in;
    bool pressed = false;
};

TEST_F(HaltTest, AnsweringNoGoesOnAndClearsTheFlag) {
    // The box text has two spaces before each count, as the expected strings show.
    env.host.expectBox(Answer::No, "Dirroll has only listed the appropriate files from  1 out of  3 folders.\r\n"
                                   "Do you want to halt the operation ?");
    EXPECT_TRUE(BuildListing(m, in));
    EXPECT_EQ(m.files.size(), 210u);
    // After No, the scan lists all 210 rows, clears the halt flag and still sorts.
    EXPECT_FALSE(m.halted());
    EXPECT_TRUE(m.files.sorting());
    ASSERT_EQ(env.host.boxes.size(), 1u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Halt during Refresh?");
    EXPECT_EQ(env.host.boxes[0].req.buttons, dr::Buttons::YesNo);
    // Status panel 3 still records that a halt was asked for.
    EXPECT_NE(m.status(3).find(" - Operation Halted by user"), std::string::npos);
}

TEST_F(HaltTest, AnsweringYesKeepsTheRowsFoundSoFarUnsorted) {
    // The same with helper threads examining the folders ahead.
    for (int threads : {1, 3}) {
        // pressed is reset so the hook fires again in each run.
        pressed = false;
        in.threads = threads;
        env.host.expectBox(Answer::Yes, "from  1 out of  3 folders.");
        // A Yes makes BuildListing report failure.
        EXPECT_FALSE(BuildListing(m, in)) << threads;
        // The test expects 61 rows, one more than the count that triggers the press, with both
        // thread counts. The rows stay unsorted.
        EXPECT_EQ(m.files.size(), 61u) << threads;
        EXPECT_FALSE(m.files.sorting()) << threads;
        EXPECT_EQ(m.files.totals.files, 61) << threads;
    }
}

TEST_F(HaltTest, ALeftOverHaltDoesNotStopTheNextRun) {
    env.host.onDoEvents = nullptr;
    // A halt flag set before the run, with no hook pressing Halt, must not stop the run or raise a
    // box.
    m.setHalt(true);
    EXPECT_TRUE(BuildListing(m, in));
    EXPECT_EQ(m.files.size(), 210u);
    EXPECT_TRUE(env.host.boxes.empty());
}

TEST_F(ListingTest, HaltWhileExpandingStillAppliesTheExclusions) {
    file("x/y/z/deep.txt");
    file("x/top.txt");
    int calls = 0;
    // The flag is set directly on the second DoEvents call, while folders are still being found.
    // The scan has not started listing files yet.
    env.host.onDoEvents = [&] {
        if (++calls == 2) m.setHalt(true);
    };
    // The first box only informs and is answered OK. The second asks whether to halt and is
    // answered No.
    env.host.expectBox(Answer::OK, "Halting before directory list can be retrieved");
    env.host.expectBox(Answer::No, "from  1 out of  1 folders.");
    // Found before the halt: x and x/y; the exclusion takes x/y away.
    EXPECT_FALSE(BuildListing(m, input({env.path("x") + "/*"}, {"*.*"}, {"/y"})));
    // x/y/z is never found, and x/y is found but excluded, so only x's own file is listed.
    EXPECT_EQ(allPaths(), (std::vector<std::string>{"/x"}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"x/top.txt"}));
}

TEST_F(ListingTest, DateRangeChoicesSetThePickers) {
    // Days back from now, across month and year ends and a leap day.
    struct Case { DateTime now; int index; DateTime from; } cases[] = {
        {drtest::kTestNow, AnyDates, {1984, 1, 1, 0, 0, 0}},
        {drtest::kTestNow, LastYear, {2025, 12, 11, 10, 30, 0}},
        {drtest::kTestNow, LastMonth, {2026, 11, 10, 10, 30, 0}},
        {drtest::kTestNow, LastWeek, {2026, 12, 4, 10, 30, 0}},
        {drtest::kTestNow, Last3Days, {2026, 12, 8, 10, 30, 0}},
        {drtest::kTestNow, TodayOnly, {2026, 12, 11, 10, 30, 0}},
        {{2027, 1, 5, 8, 0, 0}, LastYear, {2026, 1, 5, 8, 0, 0}},
        {{2027, 1, 5, 8, 0, 0}, LastMonth, {2026, 12, 5, 8, 0, 0}},
        {{2027, 1, 5, 8, 0, 0}, LastWeek, {2026, 12, 29, 8, 0, 0}},
        {{2027, 1, 5, 8, 0, 0}, Last3Days, {2027, 1, 2, 8, 0, 0}},
        {{2028, 3, 1, 9, 15, 0}, LastYear, {2027, 3, 2, 9, 15, 0}},
        {{2028, 3, 1, 9, 15, 0}, LastMonth, {2028, 1, 30, 9, 15, 0}},
        {{2028, 3, 1, 9, 15, 0}, LastWeek, {2028, 2, 23, 9, 15, 0}},
        {{2028, 3, 1, 9, 15, 0}, Last3Days, {2028, 2, 27, 9, 15, 0}},
    };
    m.loading = true; // no refresh, no message
    for (const Case& c : cases) {
        // The test clock drives "now", so each choice is computed from the case's now.
        env.clock.set(c.now);
        SelectDateRange(m, c.index);
        // Each choice goes back a fixed number of days and keeps the time of day: 365, 31, 7, 3 or
        // 0. For example, 365 days before 1 Mar 2028 crosses 29 Feb and lands on 2 Mar 2027. 31
        // days before it lands on 30 Jan.
        EXPECT_EQ(m.dtFrom, c.from) << c.index << " on " << c.now.year << "-" << c.now.month;
        // The end is now for every choice except AnyDates, which ends far ahead.
        EXPECT_EQ(m.dtTo, (c.index == AnyDates ? DateTime{2999, 12, 31, 0, 0, 0} : c.now)) << c.index;
    }
    m.dtFrom = DateTime{2026, 1, 5, 0, 0, 0};
    m.dtTo = DateTime{2026, 2, 7, 0, 0, 0};
    // CustomRange keeps whatever the pickers hold and only describes them in the tooltip.
    SelectDateRange(m, CustomRange);
    EXPECT_EQ(m.dtFrom, (DateTime{2026, 1, 5, 0, 0, 0}));
    // The tooltip writes day, short month and year without leading zeros.
    EXPECT_EQ(m.dateRangeToolTip, "Custom Date from 5-Jan-2026 to 7-Feb-2026");
    EXPECT_TRUE(env.host.boxes.empty());
    EXPECT_TRUE(m.files.empty());
}

TEST_F(ListingTest, AChoiceOutsideLoadingRefreshesAndKeepsTheSavedList) {
    file("p/a.txt", "x", DateTime{2026, 12, 10, 9, 0, 0});
    file("p/old.txt", "x", DateTime{2001, 1, 1, 9, 0, 0});
    // The profile lists folder p. Its date lines admit a.txt, dated the 10th, but not old.txt.
    env.write("Docs.pro", "P" + env.path("p") + "\r\nX*.*\r\nS7\r\nEtoday\r\n");
    env.write("Docs.DR", ";DR\r\n");
    // The profile is listed and selected before LoadProfile reads it from its path.
    ListProfiles(m);
    m.profileSwitching = true;
    m.setProfileIndex(0);
    m.profileSwitching = false;
    ASSERT_TRUE(LoadProfile(m, env.path("Docs.pro")));

    // Picking CustomRange outside loading only shows this box. It neither drops nor rewrites
    // Docs.DR.
    env.host.expectBox(Answer::OK, "Use the dates in the side panel");
    SelectDateRange(m, CustomRange);
    // The profile's saved list is neither dropped nor replaced by a list of other dates.
    EXPECT_EQ(env.read("Docs.DR"), ";DR\r\n");
    // The rows are still those of the profile's own dates.
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/a.txt"}));

    // A picker change: custom without a message, and a refresh unless paused.
    m.dtFrom = DateTime{2000, 1, 1, 0, 0, 0};
    // A picker change switches to CustomRange with no box and rescans, so old.txt, dated 2001, now
    // passes the from date of 2000.
    DatePickerChanged(m);
    EXPECT_EQ(m.dateRangeIndex, CustomRange);
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/a.txt", "p/old.txt"}));
    EXPECT_EQ(env.read("Docs.DR"), ";DR\r\n");
    // With auto refresh paused, a picker change must not rescan. The cleared rows stay empty and
    // no further box appears.
    m.menus.pauseAutoRefresh = true;
    m.dtFrom = DateTime{2026, 12, 10, 0, 0, 0};
    m.files.clear();
    DatePickerChanged(m);
    EXPECT_TRUE(m.files.empty());
    EXPECT_EQ(env.host.boxes.size(), 1u);
}

TEST_F(ListingTest, RefreshCommandRebuildsAndRewritesTheSavedList) {
    file("p/a.txt", "x", DateTime{2026, 12, 10, 9, 0, 0});
    env.write("Docs.pro", "P" + env.path("p") + "\r\nX*.*\r\nS7\r\nEtoday\r\n");
    // The saved list starts with a ';' header line. Each row's fields are separated by character
    // 31 and each row ends in CRLF.
    env.write("Docs.DR", ";DR stale\r\n\x1fstale.txt\x1f/nowhere/\x1f 1\x1fTXT\x1f" "2020-01-01 00:00\x1f\r\n");
    RunProfile(m, "Docs");
    // RunProfile shows the saved rows rather than scanning, which is why the stale row appears.
    EXPECT_EQ(m.files.text(0, Filename), "stale.txt");
    // RefreshCommand scans anyway and rewrites Docs.DR from the new rows.
    RefreshCommand(m);
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/a.txt"}));
    EXPECT_NE(env.read("Docs.DR").find("\x1f" "a.txt\x1f"), std::string::npos);
    EXPECT_EQ(env.read("Docs.DR").find("stale"), std::string::npos);
    // After a refresh the progress display is hidden, the profile stays enabled, and the hidden
    // profile name is kept.
    EXPECT_FALSE(m.progressVisible());
    EXPECT_TRUE(m.profileEnabled);
    EXPECT_EQ(m.txtHiddenProfileName, "Docs");
}

TEST_F(ListingTest, RefreshUsingAnyDatesKeepsAnyDates) {
    file("p/new.txt", "x", DateTime{2026, 12, 10, 9, 0, 0});
    file("p/old.txt", "x", DateTime{1990, 5, 1, 9, 0, 0});
    env.write("Docs.pro", "P" + env.path("p") + "\r\nX*.*\r\nS7\r\nEtoday\r\n");
    RunProfile(m, "Docs");
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/new.txt"}));
    const std::string saved = env.read("Docs.DR");
    ASSERT_NE(saved.find("\x1fnew.txt\x1f"), std::string::npos);
    // The refresh switches the range to AnyDates and rescans, so the 1990 file now appears.
    RefreshWithAnyDates(m);
    // The choice itself is kept as AnyDates after the refresh.
    EXPECT_EQ(m.dateRangeIndex, AnyDates);
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/new.txt", "p/old.txt"}));
    // The profile's own saved list stays: not dropped, not overwritten with the wider list.
    EXPECT_EQ(env.read("Docs.DR"), saved);
}

// A refresh scans although a saved list exists; the list is replaced only by a
// completed scan. Halt answered Yes while the folders are being found, and
// while their files are being listed, leaves the old list byte for byte.
TEST_F(ListingTest, AHaltedRefreshLeavesTheSavedListWhole) {
    // p holds 70 files and p/sub/deeper one more, so a full scan gives 71 rows over three folders.
    for (int i = 0; i < 70; ++i) file("p/f" + std::to_string(i) + ".txt");
    file("p/sub/deeper/x.txt");
    // The start and end dates admit every file made here.
    env.write("Docs.pro", "P" + env.path("p") + "/*\r\nX*.*\r\nS01/01/1984\r\nE12/31/2999\r\n");
    const std::string old = ";DR old list\r\n\x1fold.txt\x1f/nowhere/\x1f          1\x1fTXT\x1f" "2020-01-01 00:00\x1f\r\n";
    // Each case sets when Halt is pressed and which boxes that produces. Pressing while folders
    // are found stops after p and p/sub, so the question counts 2 folders. Pressing after 60 rows
    // counts all 3.
    struct Case {
        const char* when;
        std::function<bool()> pressHalt;
        std::vector<const char*> boxes; // texts of the boxes, answered in order (the last with Yes)
    } cases[] = {
        {"finding folders", [&] { return m.lstAllPaths.size() >= 2 && m.files.empty(); },
         {"Halting before directory list can be retrieved", "from  1 out of  2 folders."}},
        {"listing files", [&] { return m.files.totals.files >= 60; }, {"from  1 out of  3 folders."}},
    };
    for (const Case& c : cases) {
        // The old list is rewritten before each case so RunProfile loads it, and so the check
        // below compares against exactly these bytes.
        env.write("Docs.DR", old);
        // The hook is cleared while loading, so no halt fires before the refresh.
        env.host.onDoEvents = nullptr;
        RunProfile(m, "Docs");
        // The first row comes from the saved list, which shows it was loaded rather than scanned.
        ASSERT_EQ(m.files.text(0, Filename), "old.txt") << c.when;
        bool pressed = false;
        env.host.onDoEvents = [&] {
            if (!pressed && c.pressHalt()) {
                pressed = true;
                HaltCommand(m);
            }
        };
        // Every box except the last is answered OK, and the last, the halt question, with Yes.
        for (size_t i = 0; i < c.boxes.size(); ++i)
            env.host.expectBox(i + 1 == c.boxes.size() ? Answer::Yes : Answer::OK, c.boxes[i]);
        RefreshCommand(m);
        EXPECT_TRUE(pressed) << c.when;
        // Every scripted box must have been shown.
        EXPECT_TRUE(env.host.scriptUsedUp()) << c.when;
        // The saved list is unchanged byte for byte after the halted refresh.
        EXPECT_EQ(env.read("Docs.DR"), old) << c.when;
    }
    // Without a halt the scan completes and replaces the list.
    env.host.onDoEvents = nullptr;
    RefreshCommand(m);
    // All 71 files are listed, and the rewritten list holds x.txt and no longer old.txt.
    EXPECT_EQ(m.files.size(), 71u);
    EXPECT_EQ(env.read("Docs.DR").find("old.txt"), std::string::npos);
    EXPECT_NE(env.read("Docs.DR").find("\x1f" "x.txt\x1f"), std::string::npos);
}

TEST_F(ListingTest, ClearExcludedAndRefresh) {
    file("p/a/x.txt");
    file("p/b/y.txt");
    // The "~/a" line adds the exclusion "/a", which hides p/a.
    env.write("Docs.pro", "P" + env.path("p") + "/*\r\nX*.*\r\nS01/01/1984\r\nE12/31/2999\r\n~/a\r\n");
    RunProfile(m, "Docs");
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/b/y.txt"}));
    // RefreshClearExcluded removes the exclusion from the profile file and rescans, so x.txt
    // returns.
    RefreshClearExcluded(m);
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/a/x.txt", "p/b/y.txt"}));
    // The menu item for clearing exclusions is disabled once none are left.
    EXPECT_EQ(env.read("Docs.pro").find("~/a"), std::string::npos);
    EXPECT_FALSE(m.clearExcludedEnabled);
}

TEST_F(ListingTest, RefreshWithoutACurrentProfileRebuildsWhatTheWindowHolds) {
    file("p/a.txt");
    file("q/b.txt");
    env.write("First.pro", "P" + env.path("q") + "\r\nX*.*\r\nS01/01/1984\r\nE12/31/2999\r\n");
    env.write("else/Other.PRO", "P" + env.path("p") + "\r\nX*.*\r\nS01/01/1984\r\nE12/31/2999\r\n");
    // The open dialog is scripted to return a profile outside the program folder. This leaves no
    // listed profile selected, so the index is -1.
    env.host.expectOpenFile(env.path("else/Other.PRO"));
    FileOpenProfile(m);
    // c.txt is added after the first scan, so only a rescan of p can list it.
    ASSERT_EQ(m.profileIndex, -1);
    file("p/c.txt");
    RefreshCommand(m);
    // Not the first profile of the folder: the opened profile's folders again.
    EXPECT_EQ(m.profileIndex, -1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"p/a.txt", "p/c.txt"}));
    // First.pro, the folder's first profile, is not run, so no First.DR is written.
    EXPECT_FALSE(env.exists("First.DR"));
}

// A tree of folders with uneven file counts, MP3 files with and without a
// tag, a name the list cannot hold, an excluded folder and files out of the
// date range. Access times lie ahead, so reading a tag changes none.
class ScanEquivalenceTest : public ListingTest {
protected:
    void SetUp() override {
        // The extensions cycle per file, so ".mp3" and ".Mp3" both appear, and one in five files
        // has no extension.
        const char* const exts[] = {".txt", ".mp3", ".JPG", ".Mp3", ""};
        const DateTime later{2090, 1, 2, 3, 4, 5};
        for (int d = 0; d < 40; ++d) {
            // Every third folder goes two levels deeper, under deep/er, which gives the scan
            // folders at several depths.
            const std::string dir = std::string("t/") + (d % 3 == 0 ? "deep/er/" : "") + "d" + std::to_string(d);
            env.mkdir(dir);
            // Folder d gets (d × 7) mod 23 files. For example, d = 0 gives none and d = 5 gives
            // 12, so counts are uneven.
            for (int i = 0; i < (d * 7) % 23; ++i) {
                // Odd-numbered files end in a 128-byte tag block, and even-numbered ones hold
                // "short".
                const std::string content = i % 2 ? tag("Title " + std::to_string(i)) : "short";
                env.write(dir + "/f" + std::to_string(i) + exts[i % 5], content,
                          DateTime{2020 + i % 7, 1 + d % 12, 1 + i % 28, i % 24, d, 0}, later);
            }
        }
        // A file name holding a line feed, which must be logged and left out.
        env.write("t/d5/bad\nname.txt", "x", kDay, later);
        // A folder the engine's thread leaves out itself, between folders the helpers examine.
        env.write("t/d6/bad\nfolder/left.txt", "x", kDay, later);
        env.write("t/d6/bad\nfolder/sub/below.txt", "x", kDay, later);
        env.write("t/skip/hidden.txt", "x", kDay, later);
        env.write("t/d7/ancient.txt", "x", DateTime{1990, 1, 1, 0, 0, 0}, later);
    }
    // The result is 300 filler bytes followed by a 128-byte block that starts with "TAG". The
    // title sits at offset 3, "Band" at 33 and "LP" at 63, and every other byte is zero. The title
    // must stay under 30 characters so it ends before "Band".
    static std::string tag(const std::string& title) {
        std::string block(128, '\0');
        block.replace(0, 3, "TAG");
        block.replace(3, title.size(), title);
        block.replace(33, 4, "Band");
        block.replace(63, 2, "LP");
        return std::string(300, 'a') + block;
    }
    ListingInput treeInput(int threads, bool extraInfo) {
        // "/skip" removes t/skip, and a from date of 2000 drops ancient.txt, dated 1990.
        ListingInput in = input({env.path("t") + "/*"}, {"*.*"}, {"/skip"});
        in.from = DateTime{2000, 1, 1, 0, 0, 0};
        in.threads = threads;
        in.extraInfo = extraInfo;
        return in;
    }
    // Every field of every row in the list's order, then what the run logged.
    std::vector<std::string> snapshot(size_t logFrom) const {
        std::vector<std::string> out;
        // Rows are taken in list order, not sorted, so two scans must also agree on order.
        for (size_t r = 0; r < m.files.size(); ++r) {
            std::string line;
            for (int c = 0; c < kColumns; ++c) {
                // Each field is followed by character 31, so a field boundary cannot be confused
                // with text inside a field.
                line += m.files.field(r, c);
                line += '\x1f';
            }
            out.push_back(line);
        }
        // Only the log text written since logFrom belongs to this run.
        out.push_back("log: " + env.read("dirroll.log").substr(logFrom));
        return out;
    }
};

TEST_F(ScanEquivalenceTest, EveryThreadCountGivesTheRowsOfAOneThreadScanAndItsSeparatePass) {
    // The reference: one thread, then the extra information pass over the rows.
    size_t logFrom = env.read("dirroll.log").size();
    // The reference is one thread without inline extra information, followed by the separate
    // extra-information pass.
    ASSERT_TRUE(BuildListing(m, treeInput(1, false)));
    ASSERT_TRUE(GetExtraInfoForFiles(m, false));
    const std::vector<std::string> reference = snapshot(logFrom);
    // Well over 300 rows are expected, plus the log line.
    ASSERT_GT(reference.size(), 300u);
    EXPECT_NE(reference.back().find("bad?name.txt"), std::string::npos);
    EXPECT_NE(reference.back().find("bad?folder/"), std::string::npos);
    auto count = [&](const std::string& text) {
        return std::count_if(reference.begin(), reference.end(),
                             [&](const std::string& l) { return l.find(text) != std::string::npos; });
    };
    // The count of rows holding "Band" as a whole field shows that tags are read under both
    // spellings of the extension.
    EXPECT_GT(count("\x1f" "Band\x1f"), 50);   // tags read, in both cases of the extension
    EXPECT_EQ(count("hidden.txt"), 0);
    EXPECT_EQ(count("ancient.txt"), 0);

    // The cases cover more threads, inline versus separate extra information, and 0 threads.
    struct Case {
        int threads;
        bool extraInfo;
    } cases[] = {{1, true}, {2, true}, {4, true}, {2, false}, {0, true}};
    for (const Case& c : cases) {
        logFrom = env.read("dirroll.log").size();
        ASSERT_TRUE(BuildListing(m, treeInput(c.threads, c.extraInfo))) << c.threads;
        // With extraInfo off, the separate pass is run so the rows can match the reference.
        if (!c.extraInfo) GetExtraInfoForFiles(m, false);
        EXPECT_EQ(snapshot(logFrom), reference) << c.threads << " threads, extra " << c.extraInfo;
        // The snapshot's last entry is the log, so the row count is its size minus one.
        EXPECT_EQ(m.files.totals.files, static_cast<int64_t>(reference.size() - 1));
    }
}

// A folder whose names alone fill the helpers' room ahead, among small ones:
// the engine's thread, waiting for several folders at once, must not wait
// for folders no helper may take yet.
TEST_F(ListingTest, AFolderOfManyLongNamesDoesNotStallTheScan) {
    const std::string longName(180, 'n');
    env.mkdir("w/big");
    // 6500 names of about 185 characters make this one folder large by name length alone. The 24
    // small folders share the scan with it.
    for (int i = 0; i < 6500; ++i) env.write("w/big/" + longName + std::to_string(i) + ".txt", "", kDay);
    for (int d = 0; d < 24; ++d) env.write("w/small" + std::to_string(d) + "/f.txt", "x", kDay);
    ListingInput in = input({env.path("w") + "/*"});
    in.threads = 1;
    ASSERT_TRUE(BuildListing(m, in));
    const std::vector<std::string> one = rows();
    // 6500 files in big and one in each of the 24 small folders give 6524.
    ASSERT_EQ(one.size(), 6524u);
    for (int threads : {2, 3}) {
        in.threads = threads;
        ASSERT_TRUE(BuildListing(m, in)) << threads;
        EXPECT_EQ(rows(), one) << threads << " threads";
    }
}

// Helpers that keep reading the disk call more of them, up to eight, and
// the rows stay those of one thread; cached files, or a count asked for,
// keep the helpers as they started.
TEST_F(ListingTest, HelpersHeldUpByTheDiskCallMoreOfThem) {
    // hardware_concurrency may also return 0, which skips the test as well.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one core: the scan runs without helpers";
    // 400 folders spread over seven groups each get one .txt file. Every third folder, d = 0, 3,
    // …, 399, adds a .mp3 file, 134 in all.
    for (int d = 0; d < 400; ++d) {
        const std::string dir = "h/" + std::to_string(d % 7) + "/d" + std::to_string(d);
        env.write(dir + "/a" + std::to_string(d) + ".txt", "x", kDay);
        // The .mp3 holds only "short", so there is no tag block to read.
        if (d % 3 == 0) env.write(dir + "/b.mp3", "short", kDay);
    }
    ListingInput in = input({env.path("h") + "/*"});
    in.threads = 1;
    ASSERT_TRUE(BuildListing(m, in));
    const std::vector<std::string> one = rows();
    // 400 + 134 = 534 rows.
    ASSERT_EQ(one.size(), 534u);

    struct Case {
        int threads;
        uint64_t readsPerLook;
        bool asleep;         // while reading
        size_t fewest, most; // helpers that ran
    } cases[] = {
        {0, 1000, true, 8, 8},  // held up: as many as may be
        {0, 1000, false, 1, 4}, // reads while busy: no more than the cores
        {0, 0, true, 1, 4},     // cached: as many as cores, at most four
        {3, 1000, true, 2, 2},  // asked for: as asked
    };
    for (const Case& c : cases) {
        // Each case installs its own FakePlatform. It reports how many threads read the disk, and
        // it can make each look cost disk reads and sleep while reading.
        drtest::FakePlatform fake;
        fake.diskReadsPerLook = c.readsPerLook;
        fake.asleepWhileReading = c.asleep;
        in.threads = c.threads;
        ASSERT_TRUE(BuildListing(m, in)) << c.threads;
        EXPECT_EQ(rows(), one) << c.threads << " threads, " << c.readsPerLook << " reads";
        // The number of helpers that read the disk must fall within the case's bounds, while the
        // rows stay those of one thread.
        EXPECT_GE(fake.diskReadThreads(), c.fewest) << c.threads << " threads, " << c.readsPerLook << " reads";
        EXPECT_LE(fake.diskReadThreads(), c.most) << c.threads << " threads, " << c.readsPerLook << " reads";
    }
}
