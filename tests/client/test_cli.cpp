/*
 * Drives the command-line client through runClientCli with argument lists and checks its exit
 * status, the lines it prints and its error text. Each test starts from a program folder holding a
 * data folder of four real files, a saved list Work.DR of five records, and settings with
 * maxresults=100 and ShowMissing=1. The record "gone report.doc" has no file behind it. Status 0
 * is expected when results print, 1 when nothing is found or listed, and 2 for bad use or a failed
 * write, read or update.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include <sstream>

#include "client/cli.h"
#include "client_fixture.h"
#include "common/ini.h"
#include "common/log.h"

using namespace dr::client;

namespace {

class CliTest : public drtest::ClientFolderTest {
protected:
    CliTest() {
        env.mkdir("data");
        data = env.path("data") + "/";
        // "gone report.doc" is left out here, so exactly one record of the list names a file that
        // does not exist.
        for (const char* f : {"Report 2026.doc", "report-notes.txt", "budget.xls", "photo.jpg"}) env.write("data/" + std::string(f), "x");
        // Each record gives a name, its folder, the size as padded text, the date and the owner.
        list = drtest::drList({
            drtest::drRecord("Report 2026.doc", data, "      1,234", "2026-12-09 17:05", "alice"),
            drtest::drRecord("report-notes.txt", data, "         10", "2026-12-10 08:00", "bob"),
            drtest::drRecord("gone report.doc", data, "         10", "2026-12-10 08:00", "alice"),
            drtest::drRecord("budget.xls", data, "    120,000", "2025-01-05 10:00", "EVERYONE"),
            drtest::drRecord("photo.jpg", data, "          0", "2026-12-01 12:00", "alice"),
        });
        // Work.DR is the only saved list in the folder until a test writes another.
        env.write("Work.DR", list);
        writeIni("maxresults=100\r\nShowMissing=1\r\n");
    }

    int run(const std::vector<std::string>& args) {
        // Stopping one short of the end keeps args[i + 1] in range. A search word inside the
        // program folder's path would make every record match, so each search text is checked
        // first.
        for (size_t i = 0; i + 1 < args.size(); ++i)
            if (args[i] == "--search") drtest::expectFolderFreeOfWords(env, args[i + 1]);
        // Both streams are emptied, so out and err hold only what this run wrote.
        out.str("");
        err.str("");
        return runClientCli(args, out, err);
    }
    // Splits the captured output at newlines; a final newline adds no empty element.
    std::vector<std::string> lines() const {
        std::vector<std::string> v;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    // The client prints full paths, so expectations are built by prefixing the data folder.
    std::vector<std::string> paths(std::initializer_list<const char*> names) const {
        std::vector<std::string> v;
        for (const char* n : names) v.push_back(data + n);
        return v;
    }

    std::string data, list;
    std::ostringstream out, err;
};

TEST_F(CliTest, SearchPrintsTheResultsInPageOrder) {
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> found;
        // An empty found list pairs with status 1 throughout the table.
        int status;
    } cases[] = {
        {{"--search", "report"}, {"Report 2026.doc", "report-notes.txt"}, 0},
        {{"--search", "REPORT ALICE"}, {"Report 2026.doc"}, 0},
        {{"--search", "nothing-here"}, {}, 1},
        {{"--search", "report", "--limit", "1"}, {"Report 2026.doc"}, 0},
        // the fifth line holding an "o" is the first picture: the limit counts results
        {{"--search", "o", "--type", ".JPG", "--limit", "1"}, {"photo.jpg"}, 0},
        {{"--search", "", "--limit", "0"}, {"Report 2026.doc", "report-notes.txt", "budget.xls", "photo.jpg"}, 0},
        {{"--search=", "--limit=2"}, {"Report 2026.doc", "report-notes.txt"}, 0},
        {{"--search", "", "--type", "1"}, {"Report 2026.doc", "budget.xls"}, 0},
        {{"--search", "", "--type", ".TXT .JPG"}, {"report-notes.txt", "photo.jpg"}, 0},
        {{"--search", "", "--type", "TXT"}, {}, 1},
        {{"--search", "", "--owner", "alice"}, {"Report 2026.doc", "budget.xls", "photo.jpg"}, 0},
        {{"--search", "", "--owner", "ALICE"}, {"budget.xls"}, 0},
        {{"--search", "", "--range", "6"}, {"Report 2026.doc", "report-notes.txt"}, 0},
        {{"--search", "", "--range", "2"}, {"budget.xls"}, 0},
        {{"--search", "", "--from", "2026-12-09", "--to", "2026-12-09"}, {"Report 2026.doc"}, 0},
        {{"--search", "", "--from", "2026-12-01"}, {"Report 2026.doc", "report-notes.txt", "photo.jpg"}, 0},
        {{"--search", "", "--to", "2025-12-31"}, {"budget.xls"}, 0},
        {{"--search", "", "--from", "2026-12-11"}, {}, 1},
        {{"--search", "report", "--list", "work"}, {"Report 2026.doc", "report-notes.txt"}, 0},
        {{"--search", "report", "--list", "Work.DR", "--style", "2"}, {"Report 2026.doc", "report-notes.txt"}, 0},
    };
    for (const Case& c : cases) {
        std::string shown;
        // Each argument is wrapped in brackets so that an empty value shows as [] in a failure
        // message.
        for (const auto& a : c.args) shown += "[" + a + "] ";
        EXPECT_EQ(run(c.args), c.status) << shown << err.str();
        std::vector<std::string> want;
        for (const char* f : c.found) want.push_back(data + f);
        EXPECT_EQ(lines(), want) << shown;
    }
}

TEST_F(CliTest, BadUseIsAnError) {
    // Covers a missing value, an unknown option, out-of-range numbers, bad dates, --from combined
    // with --range, filters without --search, two commands together, a value given to --lists, and
    // lists that cannot be found.
    const std::vector<std::vector<std::string>> cases = {
        {"--search"},
        {"--bogus"},
        {"--search", "x", "--style", "4"},
        {"--search", "x", "--limit", "-1"},
        {"--search", "x", "--limit", "many"},
        {"--search", "x", "--type", "7"},
        {"--search", "x", "--range", "7"},
        {"--search", "x", "--from", "2026-13-01"},
        {"--search", "x", "--to", "9/12/2026"},
        {"--search", "x", "--from", "2026-12-01", "--range", "3"},
        {"--summary", "--from", "2026-12-01"},
        {"--limit", "3"},
        {"--lists", "--summary"},
        {"--summary", "--type", "1"},
        {"--lists=yes"},
        {"--search", "report", "--list", "Nope"},
        {"--search", "report", "--list", "/no/such/list.DR"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args) shown += "[" + a + "] ";
        // Every case must exit 2, print nothing on out and write an error prefixed "dr-client: "
        // on err.
        EXPECT_EQ(run(args), 2) << shown;
        EXPECT_EQ(out.str(), "") << shown;
        EXPECT_NE(err.str().find("dr-client: "), std::string::npos) << shown;
    }
}

// Tests the order in which the client picks a list: the newest list when none is remembered, then
// the remembered dirroll key, then a path given by --list, then a name resolved in the working
// folder.
TEST_F(CliTest, ListChoice) {
    env.write("Newer.DR", drtest::drList({drtest::drRecord("budget.xls", data)}));
    // Work.DR is five days old and Newer.DR one day old, so the newest list is Newer.DR, whose
    // only record is budget.xls.
    age("Work.DR", 5);
    age("Newer.DR", 1);
    // Nothing remembered: the newest list.
    EXPECT_EQ(run({"--search", "", "--limit", "0"}), 0);
    EXPECT_EQ(lines(), paths({"budget.xls"}));
    // The remembered one.
    writeIni("dirroll=" + env.path("Work.DR") + "\r\n");
    EXPECT_EQ(run({"--search", "report"}), 0);
    EXPECT_EQ(lines(), paths({"Report 2026.doc", "report-notes.txt"}));
    // By path, anywhere.
    env.write("data/copy.txt", list);
    EXPECT_EQ(run({"--search", "notes", "--list", env.path("data/copy.txt")}), 0);
    EXPECT_EQ(lines(), paths({"report-notes.txt"}));
    // By a name in the working folder.
    char* cwd = ::getcwd(nullptr, 0);
    ASSERT_EQ(::chdir(env.path("data").c_str()), 0);
    int rc = run({"--search", "notes", "--list", "copy.txt"});
    // The working folder is process-wide, so it is restored before rc is checked and later tests
    // run from the original folder.
    EXPECT_EQ(::chdir(cwd), 0);
    std::free(cwd);
    EXPECT_EQ(rc, 0) << err.str();
    EXPECT_EQ(lines(), paths({"report-notes.txt"}));
    // Never rewrites the remembered list.
    EXPECT_EQ(dr::ReadIniValue(env.path("dr-client.ini"), "general", "dirroll"), env.path("Work.DR"));
}

TEST_F(CliTest, NoListsIsAnError) {
    ::unlink(env.path("Work.DR").c_str());
    // With no saved list left, a search exits 2 with "no saved lists", while --lists exits 1 and
    // prints nothing.
    EXPECT_EQ(run({"--search", "report"}), 2);
    EXPECT_NE(err.str().find("no saved lists"), std::string::npos) << err.str();
    EXPECT_EQ(run({"--lists"}), 1);
    EXPECT_EQ(out.str(), "");
}

// results.htm, tmpResults.txt and folders.lis must stay as they were; a page is written only to
// the path given by --html.
TEST_F(CliTest, LeavesTheWindowsWorkFilesAlone) {
    env.write("results.htm", "window page");
    const std::string page = env.path("data/page.htm");
    EXPECT_EQ(run({"--search", "report", "--html", page}), 0);
    EXPECT_EQ(env.read("results.htm"), "window page");
    EXPECT_FALSE(env.exists("tmpResults.txt"));
    EXPECT_FALSE(env.exists("folders.lis"));
    std::string html = drtest::readFile(page);
    // rfind with position 0 serves as a starts-with check.
    EXPECT_EQ(html.rfind("<HTML><HEAD><TITLE>Search Results</TITLE>\r\n", 0), 0u) << html.substr(0, 200);
    EXPECT_NE(html.find("<H3>Search Result for 'report'</H3>"), std::string::npos);
    EXPECT_NE(html.find(" was not found on hard drive</FONT><BR>"), std::string::npos); // ShowMissing=1
    // The missing record is shown as not found on the page, yet the count is 2, the two records
    // whose files exist.
    EXPECT_NE(html.find("Found 2 results which matched all criteria"), std::string::npos);

    // Without --html no page at all.
    ::unlink(page.c_str());
    EXPECT_EQ(run({"--search", "report"}), 0);
    EXPECT_FALSE(env.exists("data/page.htm"));
    EXPECT_EQ(env.read("results.htm"), "window page");
}

// A page that cannot be written is an error, even when something of that
// name is already there; the results are still printed.
TEST_F(CliTest, UnwritablePageIsAnError) {
    env.mkdir("data/pages");
    env.write("data/pages/keep.htm", "kept");
    env.mkdir("data/empty");
    // The targets are a folder holding a file, an empty folder, and a path whose parent folder
    // does not exist.
    for (const char* target : {"data/pages", "data/empty", "data/nowhere/page.htm"}) {
        EXPECT_EQ(run({"--search", "report", "--html", env.path(target)}), 2) << target;
        // The results are still printed even though the run exits 2.
        EXPECT_EQ(lines(), paths({"Report 2026.doc", "report-notes.txt"})) << target;
        EXPECT_NE(err.str().find("could not write"), std::string::npos) << target << ": " << err.str();
    }
    EXPECT_EQ(env.read("data/pages/keep.htm"), "kept");
    struct stat st {};
    EXPECT_EQ(::stat(env.path("data/empty").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode)); // a folder given as the page stays a folder
}

TEST_F(CliTest, ListsShowDatesAndOutOfDateMarks) {
    env.write("Old.DR", drtest::drList({}));
    env.write("BackupFiles.DR", drtest::drList({}));
    // With the fixed now on 2026-12-11, one day back at 14:00 gives "2026-12-10 14:00", and four
    // days back at 08:00 gives "2026-12-07 08:00", which is expected to carry the out-of-date
    // mark.
    age("Work.DR", 1, 14);
    age("Old.DR", 4, 8);
    EXPECT_EQ(run({"--lists"}), 0);
    std::vector<std::string> l = lines();
    std::sort(l.begin(), l.end());
    // BackupFiles.DR is expected to be absent from --lists. The lines are sorted first because the
    // test does not fix their order.
    EXPECT_EQ(l, (std::vector<std::string>{"Old\t2026-12-07 08:00\t(OUT OF DATE)", "Work\t2026-12-10 14:00"}));
}

TEST_F(CliTest, SummaryIsWrittenBesideTheList) {
    EXPECT_EQ(run({"--summary", "--list", "Work"}), 0) << err.str();
    // The summary goes beside the list as Work.sum, and its path is the only line printed. "Total
    // Files = 5" counts the missing record too.
    EXPECT_EQ(lines(), (std::vector<std::string>{env.path("Work.sum")}));
    std::string page = env.read("Work.sum");
    EXPECT_EQ(page.rfind("<HTML><HEAD><TITLE>Summary of Dirroll</TITLE>\r\n", 0), 0u) << page.substr(0, 100);
    EXPECT_NE(page.find("Total Files = 5<BR>"), std::string::npos);

    env.write("plain.txt", "no header\r\n");
    // Lets the test host accept any message box during this run.
    env.host.allowAnyBox();
    EXPECT_EQ(run({"--summary", "--list", env.path("plain.txt")}), 2);
    EXPECT_EQ(err.str(), "dr-client: no summary of " + env.path("plain.txt") + ": not a saved list\n");
    // A file rejected as not a saved list leaves no .sum behind.
    EXPECT_FALSE(env.exists("plain.sum"));
}

TEST_F(CliTest, UpdateFromTheServer) {
    env.mkdir("server");
    env.write("server/Team.DR", drtest::drList({}));
    age("server/Team.DR", 1);
    writeIni("ServerUpdatePath=" + env.path("server") + "\r\n");
    EXPECT_EQ(run({"--update"}), 0) << err.str();
    // The first run copies Team.DR and reports "1 list". The second finds nothing newer and
    // reports "0 lists". A slash is added after the server path in both messages.
    EXPECT_EQ(out.str(), "1 list updated from " + env.path("server") + "/\n");
    EXPECT_TRUE(env.exists("Team.DR"));
    EXPECT_EQ(run({"--update"}), 0);
    EXPECT_EQ(out.str(), "0 lists updated from " + env.path("server") + "/\n");

    writeIni("ServerUpdatePath=" + env.path("gone") + "\r\n");
    EXPECT_EQ(run({"--update"}), 2);
    EXPECT_NE(err.str().find("server folder not found"), std::string::npos);
    // A blank server path also exits 2, but the reason goes to the log instead of err.
    writeIni("ServerUpdatePath=\r\n");
    EXPECT_EQ(run({"--update"}), 2);
    EXPECT_NE(log().find("Blank Server path, so not updating"), std::string::npos);
}

TEST_F(CliTest, HelpAndVersion) {
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_EQ(out.str().rfind("Usage: dr-client", 0), 0u);
    EXPECT_EQ(run({"--version"}), 0);
    EXPECT_EQ(out.str(), "dr-client " + dr::getAppVersionNum() + "\n");
    // Neither --help nor --version loads the settings, so no log file is created.
    EXPECT_FALSE(env.exists("dr-client.log")); // neither reads the settings
}

} // namespace
