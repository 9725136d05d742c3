// The results page: its exact texts, the four entry styles, the foot and the
// caption, escaping of names from others, FIND links, save and launch.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "client/results_page.h"
#include "client/search.h"
#include "client_fixture.h"
#include "common/log.h"
#include "common/runtime.h"
#include "platform/platform.h"
#include "support/fake_platform.h"

using namespace dr::client;
using drtest::drList;
using drtest::drRecord;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using PageTest = drtest::ClientLogTest;

// Fixed start of every rendered page: the title line, then the fixture's style text, then the body
// tag. Like the rest of the page it ends lines with CRLF, so expected pages are built from it.
const std::string kHead =
    "<HTML><HEAD><TITLE>Search Results</TITLE>\r\n" + drtest::kPageStyleText +
    "</HEAD><BODY>\r\n";

// Checks one whole window search byte for byte. Of the two records only report.doc holds REPORT,
// the search text upper-cased. So the foot reads 1 result out of 1 line that held the words, with
// a total of 2 lines read; empty.doc only adds to that total.
TEST_F(PageTest, WholePageOfAnOrdinarySearch) {
    env.write("My Docs/report.doc", "x");
    env.write("My Docs/empty.doc", "");
    // The folder keeps its space in the link text, and FileUrls below shows the href keeps it too;
    // hrefOf builds the expected href part.
    std::string folder = env.path("My Docs") + "/";
    env.write("Work.DR", drList({drRecord("report.doc", folder, "      1,234", "2026-12-09 17:05", "jane"),
                                 drRecord("empty.doc", folder, "          0", "2026-12-10 08:00", "bob")}));
    // A window request writes the page to results.htm in the program folder and sets the caption,
    // so the page is read back from disk.
    SearchRequest r = SearchRequest::forWindow();
    r.searchText = "Report";
    r.listName = "Work";
    r.owner = "jane";
    RunSearch(r);
    std::string page = env.read("results.htm");
    // Web Style entry: bold name link, date, folder link with target blank, size with thousands
    // separators and the owner in brackets. Then come three foot lines: results after all filters,
    // lines that held every word, and the pre-filter's progress label.
    std::string expect =
        kHead + "<H3>Search Result for 'Report'</H3>\r\n" +
        "Searching in Work for All File Types containing 'Report' modified by jane At any time<BR><BR>\r\n" +
        "<a href=\"file://" + drtest::hrefOf(folder) + "report.doc\" target=new><B>report.doc</a></B><BR>  "
        "2026-12-09 17:05   <a href=\"file://" + drtest::hrefOf(folder) + "\" target=blank>" + folder +
        "</a>     (1,234 bytes) [owned by jane] " +
        "<br><br>\r\n" +
        "Found 1 results which matched all criteria (user name, file type and date range)<BR>\r\n" +
        "out of 1 files which matched REPORT from the Dirroll " + env.path("Work.DR") + "<BR>\r\n" +
        " (Found a total of 2 files.)<BR>\r\n" + "<BR><BR><BR></BODY></HTML>\r\n";
    EXPECT_EQ(page, expect);
    // The caption carries the result count, here 1.
    EXPECT_THAT(env.host.captions, ElementsAre("Findwright  - 1 Matches"));
}

// A table-style page opens the table with its four column heads even with no entries, and closes
// it before the foot. A count of zero is left blank, which leaves two spaces in "Found  results".
TEST_F(PageTest, TableStyleFrame) {
    std::string page;
    RenderParams p;
    p.style = kStyleTable;
    p.searchText = "x";
    // Only a header line is given, so no entry is formatted.
    RenderLines(";DR\r\n", p, &page);
    EXPECT_THAT(page, HasSubstr("<BR><BR>\r\n<table width=90% valign=top align=center border=1><TR>\r\n"
                                "<td width=20%>File Name</td>\r\n<td width=10%>Size</td>\r\n"
                                "<td width=20%>Last Modified</td>\r\n<td width=50%>Path</td>\r\n</tr>\r\n"
                                "</table><BR>\r\nFound  results"));
}

TEST_F(PageTest, EntryStyles) {
    const std::string F = "/data/docs/", N = "plan.doc", P = F + N;
    struct Case {
        int style;
        const char* size;
        std::string expect;
    } cases[] = {
        {0, "1,234",
         "<a href=\"file:///data/docs/plan.doc\" target=new><B>plan.doc</a></B><BR>  2026-12-09 17:05   <a "
         "href=\"file:///data/docs/\" target=blank>/data/docs/</a>     (1,234 bytes) [owned by jane] <br><br>"},
        {0, "0",
         "<a href=\"file:///data/docs/plan.doc\" target=new><B>plan.doc</a></B><BR>  2026-12-09 17:05   <a "
         "href=\"file:///data/docs/\" target=blank>/data/docs/</a>     (empty file)  <br><br> "},
        {1, "1,234",
         "<a href=\"file:///data/docs/\" target=new>/data/docs/</a><a href=\"file:///data/docs/plan.doc\" "
         "target=new><B>plan.doc</a></B>    (1,234 bytes)   2026-12-09 17:05   <BR>"},
        {1, "0",
         "<a href=\"file:///data/docs/\" target=new>/data/docs/</a><a href=\"file:///data/docs/plan.doc\" "
         "target=new><B>plan.doc</a></B>    (empty file)   2026-12-09 17:05   <BR>"},
        {2, "1,234",
         "<tr><TD><a href=\"file:///data/docs/plan.doc\" target=new><B>plan.doc</a></B> </td><td>  1,234<td> "
         "2026-12-09 17:05</td>   <td> <a href=\"file:///data/docs/\" target=_blank>/data/docs/</a><BR></td></tr> "},
        {2, "0",
         "<tr><TD><a href=\"file:///data/docs/plan.doc\" target=new><B>plan.doc</a></B> </td><td>  0<td> "
         "2026-12-09 17:05</td>   <td> <a href=\"file:///data/docs/\" target=_blank>/data/docs/</a><BR></td></tr> "},
        {3, "1,234",
         "  <a href=\"/data/docs/\" target=new>/data/docs/</a><a href=\"/data/docs/plan.doc\" "
         "target=new><B>plan.doc</a></B>    (1,234 bytes)   2026-12-09 17:05<BR>   <BR>"},
        {3, "0",
         "  <a href=\"/data/docs/\" target=new>/data/docs/</a><a href=\"/data/docs/plan.doc\" "
         "target=new><B>plan.doc</a></B>    (0 bytes)   2026-12-09 17:05<BR>   <BR>"},
        // A size text that is no number counts as an empty file.
        {0, "n/a",
         "<a href=\"file:///data/docs/plan.doc\" target=new><B>plan.doc</a></B><BR>  2026-12-09 17:05   <a "
         "href=\"file:///data/docs/\" target=blank>/data/docs/</a>     (empty file)  <br><br> "},
    };
    // The streamed style and size name the failing case.
    for (const Case& c : cases)
        EXPECT_EQ(FormatResultEntry(F, N, P, c.style, "2026-12-09 17:05", c.size, "jane"), c.expect)
            << c.style << " " << c.size;
    // Web Style without an owner has no brackets.
    EXPECT_THAT(FormatResultEntry(F, N, P, 0, "d", "5", ""), testing::EndsWith("(5 bytes)  <br><br>"));
}

// Only the table style cuts long names. 36 n's plus .doc is 40 bytes and stays whole. 37 n's plus
// .doc is 41 bytes and keeps its first 38 bytes followed by two dots.
TEST_F(PageTest, TableModeShortensLongNames) {
    std::string n40(36, 'n'), n41(37, 'n');
    n40 += ".doc";
    n41 += ".doc";
    EXPECT_THAT(FormatResultEntry("/d/", n40, "/d/" + n40, 2, "", "1", ""), HasSubstr("<B>" + n40 + "</a></B>"));
    EXPECT_THAT(FormatResultEntry("/d/", n41, "/d/" + n41, 2, "", "1", ""),
                HasSubstr("<B>" + n41.substr(0, 38) + "..</a></B>"));
    // The link keeps the whole name; other styles the whole text.
    EXPECT_THAT(FormatResultEntry("/d/", n41, "/d/" + n41, 2, "", "1", ""), HasSubstr("file:///d/" + n41 + "\""));
    // Web Style shows the same 41-byte name uncut.
    EXPECT_THAT(FormatResultEntry("/d/", n41, "/d/" + n41, 0, "", "1", ""), HasSubstr("<B>" + n41 + "</a>"));
    // A character of several bytes is not cut in two.
    std::string u = std::string(37, 'u') + "\xC3\xA9" + "xyz.doc";
    // The 37 u's are followed by a two-byte letter. A cut at 38 bytes would split that letter, so
    // the cut backs off to the 37 u's before the dots.
    EXPECT_THAT(FormatResultEntry("/d/", u, "/d/" + u, 2, "", "1", ""),
                HasSubstr("<B>" + std::string(37, 'u') + "..</a></B>"));
}

// In style 3 a jpeg, gif or bmp path, in any letter case, becomes a picture link, with the path as
// alt text and source. The preview size becomes the height attribute, but a size of 1 gives no
// height attribute.
TEST_F(PageTest, PreviewPictures) {
    struct Case {
        const char* path;
        int previewSize;
        std::string expect;
    } cases[] = {
        {"/p/Photo.jpeg", 100,
         "  <a href=\"/p/Photo.jpeg\" target=new><B><IMG height=100 alt=\"/p/Photo.jpeg\" src=\"/p/Photo.jpeg\"></a>"},
        {"/p/photo.Gif", 1, "  <a href=\"/p/photo.Gif\" target=new><B><IMG alt=\"/p/photo.Gif\" src=\"/p/photo.Gif\"></a>"},
        {"/p/x.BMP", 64, "  <a href=\"/p/x.BMP\" target=new><B><IMG height=64 alt=\"/p/x.BMP\" src=\"/p/x.BMP\"></a>"},
    };
    for (const Case& c : cases) {
        std::string p = c.path;
        // substr(3) drops the /p/ folder, leaving the bare name.
        EXPECT_EQ(FormatResultEntry("/p/", p.substr(3), p, 3, "d", "1", "", c.previewSize), c.expect);
    }
    // A PNG is no picture here.
    EXPECT_THAT(FormatResultEntry("/p/", "x.png", "/p/x.png", 3, "d", "1", "", 100), Not(HasSubstr("<IMG")));
}

// Style 4 is out of range: the entry is empty and one OK box with the quoted text is shown. A path
// starting with a semicolon is a comment line and gives an empty entry in each of the four styles,
// with no further box.
TEST_F(PageTest, UnknownStyleAndCommentPaths) {
    env.host.expectBox(dr::Answer::OK, "unknown output style");
    EXPECT_EQ(FormatResultEntry("/d/", "a", "/d/a", 4, "", "1", ""), "");
    for (int style = 0; style < 4; ++style) EXPECT_EQ(FormatResultEntry("", "", ";comment", style, "", "1", ""), "");
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// With no entries both counts in the foot stay blank. The search text is upper-cased to ZZ, and
// the given progress text is copied as the third line.
TEST_F(PageTest, NoResults) {
    std::string page;
    RenderParams p;
    p.searchText = "zz";
    p.total = 0;
    p.listPath = "/l/Work.DR";
    p.progressText = " (Found a total of 5 files.)";
    RenderCounts c = RenderLines(";DR\r\n", p, &page);
    EXPECT_EQ(c.count, 0);
    EXPECT_THAT(page, HasSubstr("\r\nFound  results which matched all criteria (user name, file type and date range)"
                                "<BR>\r\nout of  files which matched ZZ from the Dirroll /l/Work.DR<BR>\r\n"
                                " (Found a total of 5 files.)<BR>\r\n<BR><BR><BR></BODY></HTML>\r\n"));
    // A count of 0 reads No Matches in the caption. ResultsCaption adds thousands separators, so
    // 1234 becomes 1,234.
    EXPECT_THAT(env.host.captions, ElementsAre("Findwright  - No Matches"));
    EXPECT_EQ(ResultsCaption(1234), "Findwright  - 1,234 Matches");
}

// Names, folders, owners and search text come from lists others wrote, so the page must escape
// them. The name holds &, <, > and quotes, and the folder # and %. Each style is run, and the raw
// name must appear nowhere on the page.
TEST_F(PageTest, NamesFromOthersAreEscaped) {
    env.write("a#b/50%/R&D <v2> \"x\".doc", "1");
    std::string folder = env.path("a#b/50%") + "/";
    std::string name = "R&D <v2> \"x\".doc";
    env.write("Work.DR", drList({drRecord(name, folder, "1", "2026-12-09 17:05", "<b>&co")}));
    env.write("folders.lis", folder + "\r\n");
    // In hrefs # and % become %23 and %25, and < > and quotes their percent forms. & becomes
    // &amp;, because the URL sits inside an HTML attribute.
    const std::string encFolder = drtest::hrefOf(env.folder()) + "/a%23b/50%25/";
    const std::string encPath = encFolder + "R&amp;D %3Cv2%3E %22x%22.doc";
    // In visible text the same characters become HTML entities.
    const std::string textName = "R&amp;D &lt;v2&gt; &quot;x&quot;.doc";
    for (int style = 0; style < 4; ++style) {
        SearchRequest r;
        r.searchText = "<v2>";
        r.listName = "Work";
        r.style = style;
        // A type filter of .DOC keeps the one .doc record, so type filtering runs alongside the
        // escaping.
        r.typeText = "Documents";
        r.typeFilter = ".DOC";
        // The page comes back in the outcome instead of going to disk.
        r.pageInMemory = true;
        SearchOutcome o = RunSearch(r);
        ASSERT_EQ(o.count, 1);
        EXPECT_EQ(o.results[0].path, folder + name); // the command line gets the real path
        const std::string& page = o.page;
        EXPECT_THAT(page, HasSubstr("<H3>Search Result for '&lt;v2&gt;'</H3>"));
        EXPECT_THAT(page, HasSubstr("containing '&lt;v2&gt;' modified by"));
        // The foot shows the words upper-cased first and escaped after, which is why the entities
        // stay lower case.
        EXPECT_THAT(page, HasSubstr("which matched &lt;V2&gt; from"));
        EXPECT_THAT(page, HasSubstr(style == 3 ? "href=\"" + encPath + "\"" : "href=\"file://" + encPath + "\""));
        EXPECT_THAT(page, HasSubstr(textName)) << style;
        EXPECT_THAT(page, Not(HasSubstr(name))) << style;
        // Only style 0 shows the owner, so the owner's escaping is checked there.
        if (style == 0) {
            EXPECT_THAT(page, HasSubstr("[owned by &lt;b&gt;&amp;co]"));
        }
    }
    // Folder links and missing-file lines.
    EXPECT_EQ(BuildFolderLinks(env.path("folders.lis")),
              "1. <a href=\"" + encFolder + "\" target=new>" + folder + "</a><BR>");
    // BuildFolderLinks numbers each folder of folders.lis and links it by its encoded href.
    // AppendMissingLine adds a grey line with the path escaped and a CRLF end.
    std::string miss;
    AppendMissingLine(miss, "/x/<gone>.doc");
    EXPECT_EQ(miss, "<FONT color=#808080>/x/&lt;gone&gt;.doc was not found on hard drive</FONT><BR>\r\n");
}

// FileUrl keeps letters, digits, dots, slashes and spaces. It percent-encodes #, %, ?, backslash,
// braces, backtick, control bytes and each byte of a multi-byte letter, in upper-case hex. &
// becomes &amp; for the attribute.
TEST(FileUrls, EncodeWhatAUrlCannotCarry) {
    struct Case {
        const char* path;
        const char* url;
    } cases[] = {
        {"/home/u/My Docs/a.doc", "file:///home/u/My Docs/a.doc"},
        {"/a#b/50%/q?.txt", "file:///a%23b/50%25/q%3F.txt"},
        {"/a\\b/{c}`", "file:///a%5Cb/%7Bc%7D%60"},
        {"/caf\xC3\xA9/\x01", "file:///caf%C3%A9/%01"},
        {"/r&d/", "file:///r&amp;d/"},
    };
    for (const Case& c : cases) EXPECT_EQ(FileUrl(c.path), c.url) << c.path;
    // A relative path is taken from the working folder, which may be the root.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string here = std::string(cwd) == "/" ? "" : drtest::hrefOf(cwd);
    EXPECT_EQ(FileUrl("rel/x"), "file://" + here + "/rel/x");
}

// IsFindLink compares the first four characters with FIND in any letter case and hands back the
// rest as the search words, which may be empty. A shorter URL, or one with FIND further in, is no
// FIND link.
TEST(FindLinks, FirstFourCharactersAreFind) {
    struct Case {
        const char* url;
        bool find;
        const char* words;
    } cases[] = {
        {"FINDreport 2026", true, "report 2026"}, {"find:budget", true, ":budget"}, {"Find", true, ""},
        {"file:///x/FINDME", false, ""},          {"FIN", false, ""},
    };
    for (const Case& c : cases) {
        std::string w;
        EXPECT_EQ(IsFindLink(c.url, w), c.find) << c.url;
        if (c.find) {
            EXPECT_EQ(w, c.words);
        }
    }
}

// The save dialog is scripted four times: cancelled, an empty name, the filter pattern itself, and
// a real name. Only the last copies the page, and the copy leaves no .BAK file beside it.
TEST_F(PageTest, SaveSearchResults) {
    env.write("results.htm", "<HTML>page</HTML>");
    struct Case {
        std::optional<std::string> answer;
        bool saved;
    } cases[] = {{std::nullopt, false}, {"", false}, {"*.HTM", false}, {env.path("kept.HTM"), true}};
    for (const Case& c : cases) {
        env.host.expectSaveFile(c.answer);
        EXPECT_EQ(SaveSearchResults(env.path("results.htm")), c.saved);
    }
    EXPECT_EQ(env.read("kept.HTM"), "<HTML>page</HTML>");
    EXPECT_FALSE(env.exists("kept.HTM.BAK"));
    ASSERT_FALSE(env.host.dialogs.empty());
    // The last dialog request shows its setup: it starts in the program folder, with *.HTM as name
    // and filter and HTM as the default extension.
    const dr::FileDialogRequest& d = env.host.dialogs.back();
    EXPECT_EQ(d.title, "Choose a name to save the List of Directories");
    EXPECT_EQ(d.startFolder, env.folder());
    EXPECT_EQ(d.fileName, "*.HTM");
    EXPECT_EQ(d.defaultExt, "HTM");
    EXPECT_EQ(d.filter, "*.HTM");
}

// rec collects each path the launch opens; results.htm of the program folder must be opened once.
TEST_F(PageTest, LaunchResultsInBrowser) {
    drtest::FakePlatform rec;
    LaunchResultsInBrowser();
    EXPECT_THAT(rec.opened, ElementsAre(env.path("results.htm")));
}

} // namespace
