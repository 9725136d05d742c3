// The summary page of a saved list: totals, type groups, owners, years.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "client/summary.h"
#include "client_fixture.h"
#include "common/log.h"
#include "common/runtime.h"

using namespace dr::client;
using drtest::drList;
using drtest::drRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
namespace fs = std::filesystem;

namespace {

// Fixture that writes a list into the test folder, builds its summary page and reads the page
// back; the static helpers build records and cut table rows out of the page, so each test compares
// only the lines it cares about.
class SummaryTest : public drtest::ClientLogTest {
protected:
    // A record with the given extension, size, date and owner.
    static std::string rec(const std::string& name, const std::string& size, const std::string& date,
                           const std::string& owner = "") {
        return drRecord(name, "/d/", size, date, owner);
    }
    // The list's file time is pinned to 2026-12-09 17:14:05 so the "last updated" line is fixed,
    // and the build must succeed. The default owner combo holds only kAnyUser, which gets no row
    // in the user table.
    std::string summarise(const std::vector<std::string>& records, const std::vector<std::string>& owners = {kAnyUser}) {
        env.write("Work.DR", drList(records));
        drtest::setFileTime(env.path("Work.DR"), {2026, 12, 9, 17, 14, 5});
        EXPECT_TRUE(BuildListSummary(env.path("Work.DR"), env.path("Work.sum"), owners));
        return env.read("Work.sum");
    }
    // The lines of the page between two lines (both excluded).
    static std::vector<std::string> between(const std::string& page, const std::string& from, const std::string& to) {
        std::vector<std::string> out;
        // The heading must be followed by CRLF, so it only matches a whole line; if it is absent
        // the result is empty.
        size_t a = page.find(from + "\r\n");
        if (a == std::string::npos) return out;
        // Skips the heading and its two-byte CRLF, so the slice starts on the first row.
        a += from.size() + 2;
        // The end marker is searched only after the heading. The page also contains it before the
        // heading, at the close of earlier tables.
        size_t b = page.find(to + "\r\n", a);
        std::string mid = page.substr(a, b - a);
        // Splits the slice on CRLF. Each element is one page line without its line ending, and a
        // slice with no lines gives an empty vector.
        for (size_t p = 0; p < mid.size();) {
            size_t e = mid.find("\r\n", p);
            out.push_back(mid.substr(p, e - p));
            p = e + 2;
        }
        return out;
    }
    // Column headings that open the type, user and year tables; tests pass them to between as the
    // start marker.
    static constexpr const char* kTypeHead = "<TR><TD>File Types</TD><TD>Num Files</TD><TD>Size</TD></TR>";
    static constexpr const char* kUserHead = "<TR><TD>User</TD><TD>Num Files</TD><TD>Size</TD></TR>";
    static constexpr const char* kYearHead = "<TR><TD>Year</TD><TD>Num Files</TD><TD>Size</TD></TR>";
};

// Compares the entire page. 3,000 bytes over 3 files prints as "1. kBytes". "nobody" owns no file
// and gets no row. The zero-byte c.jpg still counts as a 2005 file, so 2005 shows 2 files and
// 1,000 bytes.
TEST_F(SummaryTest, WholePage) {
    std::string page = summarise({rec("a.doc", "      1,000", "2005-06-07 10:00", "jane"),
                                  rec("b.txt", "      2,000", "2026-01-01 00:00", "bob"),
                                  rec("c.jpg", "          0", "2005-01-01 00:00", "jane")},
                                 {kAnyUser, "jane", "bob", "nobody"});
    // The user table rows end without a closing </TR>, unlike the type and year rows. The expected
    // text keeps that exactly.
    std::string expect =
        "<HTML><HEAD><TITLE>Summary of Dirroll</TITLE>\r\n" + drtest::kPageStyleText +
        "</HEAD><BODY>\r\n"
        "<H3>Summary Result for '" + env.path("Work.DR") + "'</H3>\r\n"
        "<FONT size=1 face=arial color=blue>Dirroll was last updated on Wed, 09-Dec-2026 17:14:05</font><BR>\r\n"
        "Total Files = 3<BR>\r\n"
        "Total Size  = 3,000 Bytes<BR>\r\n"
        "Average Size  = 1. kBytes <BR>\r\n"
        "<BR>\r\n"
        "<TABLE valign=top border=0 width=100% align=center valign=top><TR>\r\n"
        "<TD valign=top width=50%>\r\n"
        "List of Files Split by Type<BR>\r\n"
        "<TABLE  valign=top border=1 width=100% align=center valign=top>\r\n"
        "<TR><TD>File Types</TD><TD>Num Files</TD><TD>Size</TD></TR>\r\n"
        "<TR><TD>Documents ( DOC,XLS ) </TD>\r\n<TD>1</TD>\r\n<TD>1,000</TD></TR>\r\n"
        "<TR><TD>Pictures ( JPG,GIF,BMP ) </TD>\r\n<TD>1</TD>\r\n<TD>0</TD></TR>\r\n"
        "<TR><TD>Other File Types</TD>\r\n<TD>1</TD>\r\n<TD>2,000</TD></TR>\r\n"
        "</TR></TABLE>\r\n"
        "<BR><BR>List of Files Split by User<BR>\r\n"
        "<TABLE  valign=top border=1 width=100% align=center valign=top>\r\n"
        "<TR><TD>User</TD><TD>Num Files</TD><TD>Size</TD></TR>\r\n"
        "<TR><TD>jane</TD>\r\n<TD>2</TD>\r\n<TD>1,000</TD>\r\n"
        "<TR><TD>bob</TD>\r\n<TD>1</TD>\r\n<TD>2,000</TD>\r\n"
        "</TR></TABLE>\r\n"
        "</TD>\r\n"
        "<TD valign=top width=50%>\r\n"
        "List of Files Split by Year<BR>\r\n"
        "<TABLE valign=top border=1 width=100% align=center valign=top>\r\n"
        "<TR><TD>Year</TD><TD>Num Files</TD><TD>Size</TD></TR>\r\n"
        "<TR><TD>2005</TD><TD>2</TD><TD>1,000</TD></TR>\r\n"
        "<TR><TD>2026</TD><TD>1</TD><TD>2,000</TD></TR>\r\n"
        "</TR></TABLE>\r\n"
        "<BR>\r\n"
        "<BR>\r\n"
        "<BR><BR><BR></BODY></HTML>\r\n";
    EXPECT_EQ(page, expect);
}

TEST_F(SummaryTest, TypeGroups) {
    // Every size is a distinct power of two, so each group's sum shows which records it holds:
    // Other is 1 (a.txt) + 2 (b.vsd) + 32 (noext) = 35.
    std::string page = summarise({rec("a.txt", "1", "2005-01-01 00:00"), rec("b.vsd", "2", "2005-01-01 00:00"),
                                  rec("c.asp", "4", "2005-01-01 00:00"), rec("d.sql", "8", "2005-01-01 00:00"),
                                  rec("e.MP3", "16", "2005-01-01 00:00"), rec("noext", "32", "2005-01-01 00:00"),
                                  rec("f.xls", "64", "2005-01-01 00:00")});
    // TXT, VSD and a name without extension are other types, listed after the named groups;
    // ASP is a web page, SQL source code, the extension field is compared without case.
    EXPECT_THAT(between(page, kTypeHead, "</TR></TABLE>"),
                ElementsAre("<TR><TD>Documents ( DOC,XLS ) </TD>", "<TD>1</TD>", "<TD>64</TD></TR>",
                            "<TR><TD>Webpages ( HTM,XML ) </TD>", "<TD>1</TD>", "<TD>4</TD></TR>",
                            "<TR><TD>Music Files ( MP3,OGG,WAV ) </TD>", "<TD>1</TD>", "<TD>16</TD></TR>",
                            "<TR><TD>Source Code ( VB,C,ASP ) </TD>", "<TD>1</TD>", "<TD>8</TD></TR>",
                            "<TR><TD>Other File Types</TD>", "<TD>3</TD>", "<TD>35</TD></TR>"));
}

// Every case uses the same three records, so only the owner combo changes what the user table
// shows.
TEST_F(SummaryTest, Owners) {
    // Describes one case: the failure message, the owner combo passed in, and the expected user
    // table lines.
    struct Case {
        const char* what;
        std::vector<std::string> combo;
        std::vector<std::string> rows;
    } cases[] = {
        {"an owner listed twice is counted in both rows",
         {kAnyUser, "jane", "bob", "jane"},
         {"<TR><TD>jane</TD>", "<TD>2</TD>", "<TD>3</TD>", "<TR><TD>jane</TD>", "<TD>2</TD>", "<TD>3</TD>"}},
        {"owners match exactly; owners not in the combo are not counted",
         {kAnyUser, "JANE", "carol"},
         {}},
    };
    for (const Case& c : cases) {
        // c.doc is owned by the literal "[any user]". It shows up in neither case's rows, so that
        // owner name gets no row even though it is counted in the totals.
        std::string page = summarise({rec("a.doc", "1", "2005-01-01 00:00", "jane"),
                                      rec("b.doc", "2", "2005-01-01 00:00", "jane"),
                                      rec("c.doc", "4", "2005-01-01 00:00", "[any user]")},
                                     c.combo);
        // In the second case the table is empty. "JANE" does not match "jane", and "carol", who
        // owns nothing, gets no row.
        EXPECT_EQ(between(page, kUserHead, "</TR></TABLE>"), c.rows) << c.what;
    }
}

// 35 users are written one per CRLF line to users.txt, and each user owns one 10-byte file.
TEST_F(SummaryTest, ThirtyFiveUsers) {
    std::string users;
    std::vector<std::string> records;
    for (int i = 1; i <= 35; ++i) {
        users += "user" + std::to_string(i) + "\r\n";
        records.push_back(rec("f" + std::to_string(i) + ".doc", "10", "2005-01-01 00:00", "user" + std::to_string(i)));
    }
    env.write("users.txt", users);
    std::vector<std::string> combo = DefaultOwnerCombo();
    // DefaultOwnerCombo yields kAnyUser followed by one entry per line of users.txt: 1 + 35 = 36.
    ASSERT_EQ(combo.size(), 36u);
    EXPECT_EQ(combo[0], kAnyUser);
    std::vector<std::string> rows = between(summarise(records, combo), kUserHead, "</TR></TABLE>");
    // Combo entries 1 to 30 are compared: "[any user]" and the first 29 lines of the file.
    ASSERT_EQ(rows.size(), 29u * 3);
    // The first and last rows show that rows follow combo order, user1 through user29.
    EXPECT_EQ(rows.front(), "<TR><TD>user1</TD>");
    EXPECT_EQ(rows[rows.size() - 3], "<TR><TD>user29</TD>");
}

// Years outside 1985 to 2026 and unparsable or empty dates get no year row. Total Files still
// counts every record.
TEST_F(SummaryTest, YearsRunToThisYear) {
    struct Case {
        std::vector<std::string> dates;
        std::vector<std::string> rows;
    } cases[] = {
        {{"1984-12-31 23:59", "1970-01-01 00:00", "garbage", "", "2027-01-01 00:00"}, {}},
        {{"1985-01-01 00:00", "2014-12-31 00:00", "2015-01-01 00:00", "2026-12-11 10:00"},
         {"<TR><TD>1985</TD><TD>1</TD><TD>10</TD></TR>", "<TR><TD>2014</TD><TD>1</TD><TD>10</TD></TR>",
          "<TR><TD>2015</TD><TD>1</TD><TD>10</TD></TR>", "<TR><TD>2026</TD><TD>1</TD><TD>10</TD></TR>"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> records;
        // Each record is 10 bytes, so every year row that appears shows 1 file and 10 bytes.
        for (const std::string& d : c.dates) records.push_back(rec("a.doc", "10", d));
        std::string page = summarise(records);
        EXPECT_EQ(between(page, kYearHead, "</TR></TABLE>"), c.rows);
        EXPECT_THAT(page, HasSubstr("Total Files = " + std::to_string(c.dates.size()) + "<BR>"));
    }
}

TEST_F(SummaryTest, ListWithoutHeaderWritesNoPage) {
    // A list whose first line is a plain CSV header is refused with a message box.
    env.write("Work.DR", "FullFilename,Filename\r\n" + drRecord("a.doc", "/d/") + "\r\n");
    env.write("Work.sum", "old page");
    env.host.expectBox(dr::Answer::OK, "Summary does not work on standard CSV files");
    EXPECT_FALSE(BuildListSummary(env.path("Work.DR"), env.path("Work.sum"), {kAnyUser}));
    // The refused build leaves the existing page untouched.
    EXPECT_EQ(env.read("Work.sum"), "old page");
    // A missing list fails without creating a page and without showing a box; scriptUsedUp then
    // confirms the one scripted box was shown.
    EXPECT_FALSE(BuildListSummary(env.path("missing.DR"), env.path("missing.sum"), {kAnyUser}));
    EXPECT_FALSE(env.exists("missing.sum"));
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(SummaryTest, DamagedRecordsAddWhatTheyCan) {
    // A valid record followed by 26 extra junk fields, which must not stop its own fields from
    // counting.
    std::string wide = rec("w.doc", "5", "2005-01-01 00:00", "jane");
    for (int i = 0; i < 26; ++i) wide += "junk\x1f";
    // Six inputs give five counted files. The size total of 12 is wide's 5 plus g.doc's 7, so
    // n.doc's "lots" adds nothing to it.
    std::string page = summarise({"\x1fshort.doc\x1f/d/\x1f", rec("n.doc", "lots", "2005-01-01 00:00", "jane"),
                                  "   ", std::string(1 << 20, 'z'), wide, rec("g.doc", "7", "nonsense")},
                                 {kAnyUser, "jane"});
    EXPECT_THAT(page, HasSubstr("Total Files = 5<BR>\r\nTotal Size  = 12 Bytes<BR>\r\n"));
    // jane owns n.doc and w.doc: 2 files, and 5 bytes because "lots" counts as zero size.
    EXPECT_EQ(between(page, kUserHead, "</TR></TABLE>"),
              (std::vector<std::string>{"<TR><TD>jane</TD>", "<TD>2</TD>", "<TD>5</TD>"}));
    // g.doc's "nonsense" date gives it no year, so only n.doc and w.doc make up 2005.
    EXPECT_EQ(between(page, kYearHead, "</TR></TABLE>"),
              (std::vector<std::string>{"<TR><TD>2005</TD><TD>2</TD><TD>5</TD></TR>"}));
}

TEST_F(SummaryTest, EmptyListAndProgress) {
    std::string page = summarise({});
    // With no records the totals print as empty numbers, while the average prints as 0.
    EXPECT_THAT(page, HasSubstr("Total Files = <BR>\r\nTotal Size  =  Bytes<BR>\r\nAverage Size  = 0 kBytes <BR>"));
    EXPECT_EQ(between(page, kTypeHead, "</TR></TABLE>"), std::vector<std::string>{});

    // Progress is reported every 37 records: 80 records give labels at 37 and 74, and 111 is never
    // reached.
    std::vector<std::string> records(80, rec("a.doc", "1", "2005-01-01 00:00"));
    env.write("Work.DR", drList(records));
    std::vector<std::string> labels;
    ListSummary s;
    // SummariseList fills a ListSummary and reports progress through the callback without writing
    // any page.
    ASSERT_TRUE(SummariseList(env.path("Work.DR"), {kAnyUser}, s, [&](const std::string& l) { labels.push_back(l); }));
    EXPECT_THAT(labels, ElementsAre("Processing File # 37", "Processing File # 74"));
    EXPECT_EQ(s.files, 80);
}

// In a shared list folder anyone may plant a link at the page's name or at
// the old fixed work-file name: the summary replaces the page and never
// writes through a link into the file it points to.
TEST_F(SummaryTest, PlantedLinksAreNeverWrittenThrough) {
    env.write("Work.DR", drList({rec("a.doc", "1", "2005-01-01 00:00")}));
    // One round per name: the link is planted first at the temporary name, then at the page name
    // itself.
    for (const char* planted : {"Work.sum.tmp", "Work.sum"}) {
        SCOPED_TRACE(planted);
        // Each round restores the target's content and removes the page and temporary name left by
        // the previous round, so only the planted link is in place.
        env.write("home/notes.txt", "precious notes");
        fs::remove(env.path("Work.sum"));
        fs::remove(env.path("Work.sum.tmp"));
        fs::create_symlink(env.path("home/notes.txt"), env.path(planted));
        std::string why;
        ASSERT_TRUE(BuildListSummary(env.path("Work.DR"), env.path("Work.sum"), {kAnyUser}, {}, &why)) << why;
        EXPECT_EQ(env.read("home/notes.txt"), "precious notes");
        // The page must be a regular file replacing the link, not the link's target rewritten.
        EXPECT_FALSE(fs::is_symlink(env.path("Work.sum")));
        EXPECT_THAT(env.read("Work.sum"), HasSubstr("Total Files = 1<BR>"));
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(env.folder())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        // Nothing left behind but what was there and the page.
        std::vector<std::string> want{"Work.DR", "Work.sum", "home"};
        // A link planted at the temporary name is left in place. Sorted by byte value, uppercase
        // names come before "home", so it goes at index 2.
        if (std::string(planted) == "Work.sum.tmp") want.insert(want.begin() + 2, "Work.sum.tmp");
        EXPECT_EQ(names, want);
    }
    // Something else at the old fixed work-file name is no obstacle either.
    fs::remove(env.path("Work.sum.tmp"));
    // A directory at the temporary name does not block the build and is still there afterwards.
    env.mkdir("Work.sum.tmp");
    EXPECT_TRUE(BuildListSummary(env.path("Work.DR"), env.path("Work.sum"), {kAnyUser}));
    EXPECT_TRUE(fs::is_directory(env.path("Work.sum.tmp")));
}

// Two summaries of one list at once (two users, or the window and a cron
// job) both succeed, and the page is always whole.
TEST_F(SummaryTest, TwoSummariesAtOnceBothSucceed) {
    std::vector<std::string> records;
    // 2000 records make each build long enough for the two processes' builds to overlap.
    for (int i = 0; i < 2000; ++i) records.push_back(rec("f" + std::to_string(i) + ".doc", "10", "2005-01-01 00:00"));
    // The page from one undisturbed build is the reference that the final page must equal byte for
    // byte.
    const std::string page = summarise(records);
    pid_t kids[2];
    for (pid_t& k : kids) {
        // Each child runs 40 builds and exits with its failure count. _exit skips the atexit
        // handlers and stdio flushing inherited from the test process.
        k = ::fork();
        ASSERT_GE(k, 0);
        if (k == 0) {
            int failed = 0;
            for (int i = 0; i < 40; ++i)
                failed += !BuildListSummary(env.path("Work.DR"), env.path("Work.sum"), {kAnyUser});
            ::_exit(failed);
        }
    }
    for (pid_t k : kids) {
        int st = 0;
        ASSERT_EQ(::waitpid(k, &st, 0), k);
        EXPECT_TRUE(WIFEXITED(st));
        EXPECT_EQ(WEXITSTATUS(st), 0) << "failed summaries";
    }
    // After both children finish, the page must be whole and identical to the reference, never a
    // mix or a truncation.
    EXPECT_EQ(env.read("Work.sum"), page);
}

TEST_F(SummaryTest, AnUnwritablePageIsReportedWithItsReason) {
    env.write("Work.DR", drList({rec("a.doc", "1", "2005-01-01 00:00")}));
    std::string why;
    // The page's parent folder does not exist. The reason carries the system error text, and the
    // log names the page path.
    EXPECT_FALSE(BuildListSummary(env.path("Work.DR"), env.path("gone/Work.sum"), {kAnyUser}, {}, &why));
    EXPECT_THAT(why, HasSubstr("No such file or directory"));
    EXPECT_THAT(log(), HasSubstr("Summary could not write " + env.path("gone/Work.sum") + ": "));
    EXPECT_FALSE(BuildListSummary(env.path("missing.DR"), env.path("missing.sum"), {kAnyUser}, {}, &why));
    // A missing list gives a separate reason, so callers can tell reading failures from writing
    // failures.
    EXPECT_THAT(why, HasSubstr("cannot read the list"));
}

TEST_F(SummaryTest, OwnerNamesAndListPathAreEscaped) {
    // Both the folder name and the owner name hold HTML special characters.
    env.write("R&D <x>/Work.DR", drList({rec("a.doc", "1", "2005-01-01 00:00", "<script>")}));
    ASSERT_TRUE(BuildListSummary(env.path("R&D <x>/Work.DR"), env.path("R&D <x>/Work.sum"), {kAnyUser, "<script>"}));
    std::string page = env.read("R&D <x>/Work.sum");
    EXPECT_THAT(page, HasSubstr("<H3>Summary Result for '" + env.path("R&amp;D &lt;x&gt;/Work.DR") + "'</H3>"));
    EXPECT_THAT(page, HasSubstr("<TR><TD>&lt;script&gt;</TD>"));
    // No raw "<script>" may appear anywhere on the page. The heading path and the owner row must
    // both carry the escaped forms.
    EXPECT_THAT(page, Not(HasSubstr("<script>")));
}

} // namespace
