// The client's search: word rules, the pre-filter and its scan, the filters,
// the limit, missing files, RunSearch's checks, questions and log lines, and
// saved lists that are damaged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "common/fold.h"
#include "client/record.h"
#include "client/search.h"
#include "client_fixture.h"
#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"
#include "support/scoped_restore.h"

using namespace dr::client;
using drtest::drList;
using drtest::drRecord;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Fixture for search tests. Its helpers write files and a list named Work into the test folder,
// build in-memory requests and read back the client's log.
class SearchTest : public drtest::ClientLogTest {
protected:

    // A file on disk and its saved-list record.
    std::string file(const std::string& rel, const std::string& size = "      1,234",
                     const std::string& date = "2026-12-09 17:05", const std::string& owner = "") {
        // The file gets one byte so the existence check finds it. The record splits the full path
        // at its last slash, so d/alpha.doc gives the name alpha.doc and the folder with its
        // trailing slash.
        env.write(rel, "x");
        std::string p = env.path(rel);
        size_t slash = p.rfind('/');
        return drRecord(p.substr(slash + 1), p.substr(0, slash + 1), size, date, owner);
    }
    // Work.DR is the file behind the list name Work that request() uses.
    void list(const std::vector<std::string>& records, const std::string& name = "Work.DR") {
        env.write(name, drList(records));
    }

    SearchRequest request(const std::string& words) {
        drtest::expectFolderFreeOfWords(env, words);
        SearchRequest r;
        r.searchText = words;
        r.listName = "Work";
        // Keeping the page in memory is the command-line way: no results.htm is written, and the
        // page is in o.page.
        r.pageInMemory = true;
        return r;
    }
    static std::vector<std::string> names(const SearchOutcome& o) {
        std::vector<std::string> n;
        for (const ResultEntry& e : o.results) n.push_back(e.name);
        return n;
    }
    // Tests compare the log's length before and after a call, so that only the lines that call
    // added are looked at.
    std::string log() const { return env.read("dr-client.log"); }
};

// ---- Word rules ---------------------------------------------------------------

TEST_F(SearchTest, WordRules) {
    // SearchWords upper-cases the text and splits it at single spaces. At most ten words are kept,
    // and an eleventh makes it log the split error.
    struct Case {
        const char* text;
        std::vector<std::string> words;
        bool logsSplitError;
    } cases[] = {
        {"report 2026", {"REPORT", "2026"}, false},
        {"Report  2026 budget", {"REPORT"}, false},   // a double space ends the words
        {" report", {}, false},                         // a leading space: no words at all
        {"", {}, false},
        {"a b c d e f g h i", {"A", "B", "C", "D", "E", "F", "G", "H", "I"}, false},
        {"a b c d e f g h i j k", {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J"}, true},
    };
    for (const Case& c : cases) {
        std::string before = log();
        EXPECT_EQ(SearchWords(c.text), c.words) << c.text;
        // Only text added to the log by this call is searched, so an error from an earlier case
        // does not count.
        bool logged = log().size() > before.size() && log().substr(before.size()).find("Error in splitTextIntoFields") !=
                                                            std::string::npos;
        EXPECT_EQ(logged, c.logsSplitError) << c.text;
    }
}

TEST_F(SearchTest, WordRulesDecideWhichLinesPass) {
    list({file("d/alpha report.doc"), file("d/alpha.doc"), file("d/report.doc"), file("d/j.doc"),
          file("k/qa1 qb2 qc3 qd4 qe5 qf6 qg7 qh8 qi9 qj0.doc"), file("k/qa1 qb2.doc")});
    struct Case {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"alpha  report", {"alpha report.doc", "alpha.doc"}},
        {" nothing-here",
         {"alpha report.doc", "alpha.doc", "report.doc", "j.doc", "qa1 qb2 qc3 qd4 qe5 qf6 qg7 qh8 qi9 qj0.doc",
          "qa1 qb2.doc"}},
        // eleven words: the eleventh (zzz) is not required
        {"qa1 qb2 qc3 qd4 qe5 qf6 qg7 qh8 qi9 qj0 zzz", {"qa1 qb2 qc3 qd4 qe5 qf6 qg7 qh8 qi9 qj0.doc"}},
        {"ALPHA RePoRt", {"alpha report.doc"}},
    };
    for (const Case& c : cases) {
        SearchOutcome o = RunSearch(request(c.text));
        EXPECT_EQ(names(o), c.found) << c.text;
    }
    // The eleven-word search logged the split error while it ran.
    EXPECT_THAT(log(), HasSubstr("Error in splitTextIntoFields"));
}

// LineHasAllWords checks only the first n words, and n = 0 passes any line. It compares bytes as
// they are, so it needs an upper-cased line: lower-case report.doc fails against DOC.
TEST(LineHasAllWords, PlainComparisonOfUpperCasedTexts) {
    std::vector<std::string> w{"DOC", "2005"};
    EXPECT_TRUE(LineHasAllWords(w, 0, "ANYTHING"));
    EXPECT_TRUE(LineHasAllWords(w, 2, "\x1fREPORT.DOC\x1f/A/2005/\x1f"));
    EXPECT_FALSE(LineHasAllWords(w, 2, "\x1freport.doc\x1f/a/2005/\x1f"));
    EXPECT_FALSE(LineHasAllWords(w, 2, "REPORT.DOC"));
}

// A word can match the owner field (doctor holds DOC) or the date field, not only the name or
// folder.
TEST_F(SearchTest, AWordMatchesAnyFieldOfTheLine) {
    list({file("docs/a.txt"), file("x/b.txt", "      1,234", "2026-12-09 17:05", "doctor"),
          file("x/c.txt", "      1,234", "2026-06-07 09:00"), file("x/d.txt")});
    EXPECT_THAT(names(RunSearch(request("doc"))), ElementsAre("a.txt", "b.txt"));
    EXPECT_THAT(names(RunSearch(request("2026-06-07"))), ElementsAre("c.txt"));
}

// ---- The pre-filter's scan -------------------------------------------------------

// What the pre-filter must give, the slow way.
struct Reference {
    // What a pre-filter run must give: the output buffer, the non-empty lines read, the matches
    // counted, and whether the limit stopped it.
    std::string out;
    int64_t lines = 0, matches = 0;
    bool stopped = false;
};

// Splits at CRLF, LF or CR, and a CR followed by LF counts as one end. A last line without an end
// is kept, and a trailing end adds no empty line: a\r\n\r\nb gives a, empty, b. Empty text gives
// one empty line, so the header slot exists.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t e = text.find_first_of("\r\n", pos);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(pos, e - pos));
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        pos = e + 1;
    }
    if (lines.empty()) lines.push_back("");
    return lines;
}

// `upper` holds the lines in upper case.
Reference referencePrefilter(const std::vector<std::string>& lines, const std::vector<std::string>& upper,
                             const std::string& search, int64_t limit) {
    // The first line counts as the header and is copied with CRLF, even when it is empty or is a
    // data line of a list without a header. Empty lines are skipped and not counted.
    std::vector<std::string> words = SearchWords(search);
    Reference r;
    r.out = lines[0] + "\r\n";
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        ++r.lines;
        if (LineHasAllWords(words, words.size(), upper[i])) {
            r.out += lines[i] + "\r\n";
            // With a limit, the match that goes over it is still written before the scan stops.
            // With limit 3 the fourth matching line is copied, matches becomes 4 and the scan
            // ends. lines counts each non-empty line read up to that point.
            if (limit > 0 && ++r.matches > limit) {
                r.stopped = true;
                break;
            }
            // Without a limit each match is counted here instead.
            if (limit <= 0) ++r.matches;
        }
    }
    return r;
}

// Every way the pre-filter can go through a list: each vector unit this
// machine has and the portable loop, one thread or two, with parts small
// enough that lines cross their seams, the list mapped or read.
std::vector<ScanPlan> everyScanPlan() {
    // Each ISA gets a one-thread plan with default parts and a two-thread plan with 16411-byte
    // parts, an uneven size that puts seams inside lines. A last plan reads rather than maps,
    // using 64 KiB parts.
    std::vector<ScanPlan> plans;
    for (ScanIsa isa : SupportedScanIsas()) {
        ScanPlan p;
        p.isa = isa;
        p.threads = 1;
        plans.push_back(p);
        p.threads = 2;
        p.partBytes = 16411;
        plans.push_back(p);
    }
    ScanPlan read;
    read.map = false;
    read.partBytes = 65536;
    plans.push_back(read);
    return plans;
}

// Names a plan in failure messages, for example its ISA, two threads, parts of 16411, mapped.
std::string planName(const ScanPlan& p) {
    return std::string(ScanIsaName(p.isa)) + (p.threads > 1 ? " two threads" : " one thread") + " parts of " +
           std::to_string(p.partBytes) + (p.map ? " mapped" : " read");
}

TEST_F(SearchTest, PrefilterAgreesWithAPlainLineByLineReading) {
    // Random lists of mixed line ends, empty lines and long lines, larger than
    // one read block so lines cross block and chunk boundaries.
    std::mt19937 rng(7);
    // The fixed seed makes each run build the same lists. The alphabet holds the field separator
    // and a space, so words can match across fields.
    const std::string alphabet = "abcXYZ q\x1f.,-/019";
    const char* ends[] = {"\r\n", "\n", "\r"};
    // Round 0 builds a 5 MB list with CRLF ends. Rounds 1 and 3 use LF, and round 2 mixes CRLF
    // with lone CR. Round 1 ends in an unterminated line, and round 3 has no header, so its first
    // random line takes the header's place.
    for (int round = 0; round < 4; ++round) {
        std::string text = round == 3 ? "" : ";DR header\r\n";
        size_t target = round == 0 ? (size_t(5) << 20) : 40000;
        while (text.size() < target) {
            // About one line in sixteen is up to 3000 bytes long, so long lines also cross part
            // seams.
            size_t len = rng() % 16 == 0 ? rng() % 3000 : rng() % 120;
            for (size_t i = 0; i < len; ++i) text += alphabet[rng() % alphabet.size()];
            // one kind of line end per list keeps CR and LF from pairing up by chance
            text += ends[round == 2 ? rng() % 2 * 2 : round % 2];
        }
        if (round == 1) text += "abc tail without end";
        env.write("r.DR", text);
        std::vector<std::string> lines = splitLines(text), upper;
        for (const std::string& l : lines) upper.push_back(dr::UCase(l));
        // The searches include two texts without words (empty, and a leading space), which pass
        // every line, and one that matches nothing. The limits are 0 (none), 3 and 500.
        for (const char* search : {"abc", "xyz q", "zzzz", "q.1 ,-", "9", " lead", ""}) {
            for (int64_t limit : {int64_t(0), int64_t(3), int64_t(500)}) {
                Reference ref = referencePrefilter(lines, upper, search, limit);
                // The label says Found first when the limit stopped the scan and gives a total
                // otherwise. Its number is the non-empty lines read, with thousands separators.
                std::string want = std::string(ref.stopped ? " (Found first " : " (Found a total of ") +
                                   dr::formatInt(ref.lines, "###,###,###") + " files.)";
                for (const ScanPlan& plan : everyScanPlan()) {
                    // scanPlan() is shared process state; ScopedRestore puts the previous plan
                    // back after each iteration.
                    drtest::ScopedRestore<ScanPlan> keep(scanPlan());
                    scanPlan() = plan;
                    std::string got, label;
                    // No progress callback is passed. The returned match count must equal the
                    // reference, including the over-limit match when the scan stops.
                    int64_t n = PrefilterToBuffer(search, env.path("r.DR"), got, {}, limit, &label);
                    ASSERT_EQ(got, ref.out) << "round " << round << " '" << search << "' limit " << limit << ", "
                                            << planName(plan);
                    EXPECT_EQ(n, ref.matches) << planName(plan);
                    EXPECT_EQ(label, want) << "round " << round << " '" << search << "' limit " << limit << ", "
                                           << planName(plan);
                }
            }
        }
    }
}

// Letters beyond ASCII in UTF-8 and Windows-1252: the scan agrees with a
// plain reading that folds each line character by character.
TEST_F(SearchTest, PrefilterFoldsLettersBeyondAsciiLikeAPlainReading) {
    std::mt19937 rng(11);
    // The pieces mix UTF-8 letters of several scripts in both cases with single high bytes, so one
    // line can hold both encodings and broken sequences side by side.
    const std::vector<std::string> pieces = {"é", "É", "\xE9", "\xC9", "σ", "Σ", "ς", "я", "Я", "马", "x", "X", " ",
                                             "\x1f", "e", "ß", "ẞ", "\xDF", "ÿ", "\x9F", "Ÿ", "\xA9", "\xC3"};
    for (int round = 0; round < 2; ++round) {
        std::string text = ";DR header\r\n";
        size_t target = round == 0 ? (size_t(5) << 20) : 30000;
        while (text.size() < target) {
            size_t len = rng() % 40;
            for (size_t i = 0; i < len; ++i) text += pieces[rng() % pieces.size()];
            text += "\r\n";
        }
        env.write("r.DR", text);
        std::vector<std::string> lines = splitLines(text);
        for (const char* search : {"éσ", "ÉΣ x", "я马", "\xE9", "ς", "ßx", "ẞ\xA9", "ÿ", "xe", "\xC3\xA9Я"}) {
            std::vector<std::u32string> words;
            // Each word is folded once with FoldWord, and each non-empty line is tested with
            // ContainsFoldedChars. This slow reading is what every scan plan must reproduce.
            for (const std::string& w : SearchWords(search)) words.push_back(FoldWord(w));
            std::string want = lines[0] + "\r\n";
            int64_t wantLines = 0;
            for (size_t i = 1; i < lines.size(); ++i) {
                if (lines[i].empty()) continue;
                ++wantLines;
                const char* b = lines[i].data();
                bool all = true;
                for (const std::u32string& w : words) all = all && ContainsFoldedChars(b, b + lines[i].size(), w);
                if (all) want += lines[i] + "\r\n";
            }
            for (const ScanPlan& plan : everyScanPlan()) {
                drtest::ScopedRestore<ScanPlan> keep(scanPlan());
                scanPlan() = plan;
                std::string got, label;
                PrefilterToBuffer(search, env.path("r.DR"), got, {}, 0, &label);
                ASSERT_EQ(got, want) << "round " << round << " '" << search << "', " << planName(plan);
                EXPECT_EQ(label, " (Found a total of " + dr::formatInt(wantLines, "###,###,###") + " files.)")
                    << planName(plan);
            }
        }
    }
}

TEST_F(SearchTest, CaseOfLettersBeyondAsciiDoesNotMatter) {
    env.write("old/caf\xE9 \xC9T\xC9.txt", "x"); // a name from an old Windows-1252 list
    // The last record names the file written above under its single-byte name. An upper-case UTF-8
    // search must match it, while a plain e does not match an accented one.
    list({file("u/Café Zoë.txt"), file("u/Σοφία.doc"), file("u/Привет.doc"), file("u/cafe plain.txt"),
          drRecord("caf\xE9 \xC9T\xC9.txt", env.path("old") + "/")});
    struct Case {
        const char* words;
        std::vector<std::string> found;
    } cases[] = {
        {"CAFÉ", {"Café Zoë.txt", "caf\xE9 \xC9T\xC9.txt"}},
        {"café", {"Café Zoë.txt", "caf\xE9 \xC9T\xC9.txt"}},
        {"ZOË", {"Café Zoë.txt"}},
        {"été", {"caf\xE9 \xC9T\xC9.txt"}},
        {"ΣΟΦΊΑ", {"Σοφία.doc"}},
        {"привет DOC", {"Привет.doc"}},
        {"cafe", {"cafe plain.txt"}},
    };
    for (const Case& c : cases) EXPECT_EQ(names(RunSearch(request(c.words))), c.found) << c.words;
}

// PrefilterList upper-cases the caller's text in place. It writes the header plus the two doc
// lines, three line ends in all. The one label is the final total of three lines, since 100 is
// never reached.
TEST_F(SearchTest, PrefilterWritesTheWorkFileAndUpperCasesTheText) {
    list({file("a/one.doc"), file("a/two.doc"), file("a/three.txt")});
    std::vector<std::string> labels;
    std::string text = "doc";
    int64_t n = PrefilterList(text, env.path("Work.DR"), env.path("tmpResults.txt"),
                              [&](const std::string& l) { labels.push_back(l); }, 100);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(text, "DOC");
    std::string out = env.read("tmpResults.txt");
    EXPECT_EQ(out.substr(0, 3), ";DR");
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3);
    EXPECT_THAT(labels, ElementsAre(" (Found a total of 3 files.)"));
}

// Eighty matching lines give a label after 37 and after 74 matches, then the final total. The
// records' folder does not exist, and the pre-filter does not check that.
TEST_F(SearchTest, PrefilterShowsProgressEvery37Matches) {
    std::vector<std::string> recs;
    for (int i = 0; i < 80; ++i) recs.push_back(drRecord("f" + std::to_string(i) + ".doc", "/nowhere/"));
    list(recs);
    std::vector<std::string> labels;
    std::string text = "doc";
    PrefilterList(text, env.path("Work.DR"), env.path("tmpResults.txt"),
                  [&](const std::string& l) { labels.push_back(l); }, 0);
    EXPECT_THAT(labels, ElementsAre(" Searched 37 files. Found 37 matches so far ",
                                    " Searched 74 files. Found 74 matches so far ", " (Found a total of 80 files.)"));
}

// ---- The limit ----------------------------------------------------------------

TEST_F(SearchTest, LimitTenOfFifty) {
    std::vector<std::string> recs;
    for (int i = 0; i < 50; ++i) recs.push_back(file("many/f" + std::to_string(i) + ".doc"));
    list(recs);
    SearchRequest r = SearchRequest::forWindow();
    r.searchText = "doc";
    r.listName = "Work";
    r.maxResults = 10;
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.count, 10);
    EXPECT_EQ(o.results.size(), 10u);
    EXPECT_EQ(o.total, -1); // every filter at its default
    // The search stopped at the tenth result: the work file has the header and 10 lines.
    std::string work = env.read("tmpResults.txt");
    EXPECT_EQ(std::count(work.begin(), work.end(), '\n'), 11);
    EXPECT_EQ(o.progressText, " (Found first 10 files.)");
    std::string page = env.read("results.htm");
    EXPECT_THAT(page, HasSubstr("Found 10 results which matched"));
    EXPECT_THAT(page, HasSubstr(" (Found first 10 files.)<BR>"));
    size_t entries = 0;
    // Each Web Style entry has one bold name link with target new, since its folder link targets
    // blank, so counting that text counts entries.
    for (size_t at = 0; (at = page.find("target=new><B>", at)) != std::string::npos; ++at) ++entries;
    EXPECT_EQ(entries, 10u);
}

TEST_F(SearchTest, LimitZeroMeansNoLimit) {
    std::vector<std::string> recs;
    for (int i = 0; i < 120; ++i) recs.push_back(file("many/f" + std::to_string(i) + ".doc"));
    list(recs);
    SearchRequest r = request("doc");
    r.maxResults = 0;
    EXPECT_EQ(RunSearch(r).count, 120);
}

// The limit counts results, never candidates: every filter and the existence
// check come first, so the first N results are the first N records that pass.
TEST_F(SearchTest, LimitCountsOnlyResultsThatPassEveryFilter) {
    std::vector<std::string> recs;
    for (int i = 0; i < 30; ++i) recs.push_back(file("share/doc" + std::to_string(i) + ".doc"));
    for (int i = 0; i < 12; ++i) recs.push_back(drRecord("gone" + std::to_string(i) + ".png", env.path("share") + "/"));
    for (int i = 0; i < 20; ++i)
        recs.push_back(file("share/old" + std::to_string(i) + ".doc", "1", "1999-01-01 00:00", "bob"));
    for (int i = 0; i < 4; ++i) recs.push_back(file("share/pic" + std::to_string(i) + ".png", "1", "2026-12-09 17:05", "jane"));
    list(recs);
    struct Case {
        const char* what;
        std::string typeFilter, owner = "[any user]";
        dr::DateTime from{1980, 1, 1, 0, 0, 0};
        int64_t limit;
        std::vector<std::string> found;
        std::string progress;
    } cases[] = {
        {"type", ".PNG", "[any user]", {1980, 1, 1, 0, 0, 0}, 5, {"pic0.png", "pic1.png", "pic2.png", "pic3.png"},
         " (Found a total of 66 files.)"},
        {"type, stops at the limit", ".PNG", "[any user]", {1980, 1, 1, 0, 0, 0}, 2, {"pic0.png", "pic1.png"},
         " (Found first 64 files.)"},
        {"owner", "", "jane", {1980, 1, 1, 0, 0, 0}, 3, {"pic0.png", "pic1.png", "pic2.png"}, " (Found first 65 files.)"},
        {"date", "", "[any user]", {2000, 1, 1, 0, 0, 0}, 0, {}, " (Found a total of 66 files.)"},
    };
    // Every doc before the old ones is a result of the date case.
    for (int i = 0; i < 30; ++i) cases[3].found.push_back("doc" + std::to_string(i) + ".doc");
    for (int i = 0; i < 4; ++i) cases[3].found.push_back("pic" + std::to_string(i) + ".png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchRequest r = SearchRequest::forWindow();
        r.searchText = "share";
        r.listName = "Work";
        // With an empty typeFilter every type passes, as the date case shows with docs and
        // pictures together.
        r.typeText = "Pictures";
        r.typeFilter = c.typeFilter;
        r.owner = c.owner;
        r.from = c.from;
        r.maxResults = c.limit;
        SearchOutcome o = RunSearch(r);
        EXPECT_EQ(names(o), c.found);
        EXPECT_EQ(o.progressText, c.progress);
        std::string page = env.read("results.htm");
        EXPECT_THAT(page, HasSubstr("Found " + dr::formatInt(int64_t(c.found.size()), "###,###") +
                                    " results which matched all criteria"));
        EXPECT_THAT(page, HasSubstr(c.progress + "<BR>"));
    }
}

// Records whose files were deleted since the scan do not use up the limit,
// however many come first.
TEST_F(SearchTest, DeletedFilesBeforeTheResultsDoNotHideThem) {
    // 101 records of deleted files come before five that exist. Limit 100 still finds all five,
    // because only kept results use up the limit, and all 101 are counted missing each time.
    std::vector<std::string> recs;
    for (int i = 0; i < 101; ++i) recs.push_back(drRecord("gone" + std::to_string(i) + ".doc", env.path("x") + "/"));
    for (int i = 0; i < 5; ++i) recs.push_back(file("x/here" + std::to_string(i) + ".doc"));
    list(recs);
    for (int64_t limit : {int64_t(100), int64_t(3), int64_t(0)}) {
        SearchRequest r = request("doc");
        r.maxResults = limit;
        SearchOutcome o = RunSearch(r);
        EXPECT_EQ(o.count, limit == 3 ? 3 : 5) << limit;
        EXPECT_EQ(o.missing, 101) << limit;
    }
}

// Files of a missing folder are missing, wherever they stand in the list and
// whatever came between them; a missing file of a folder that is there is too.
TEST_F(SearchTest, FilesOfMissingFoldersCountAsMissingInListOrder) {
    // Six missing records: four in a folder that is gone, one in a second gone folder, and one
    // missing file in a folder that exists. They are mixed among three files that exist.
    const std::string gone = env.path("gone") + "/", gone2 = env.path("gone2") + "/";
    list({drRecord("a.doc", gone), drRecord("b.doc", gone), file("x/here1.doc"), drRecord("lost.doc", env.path("x") + "/"),
          file("x/here2.doc"), drRecord("c.doc", gone), drRecord("d.doc", gone2), file("y/here3.doc"),
          drRecord("e.doc", gone)});
    SearchRequest r = request("doc");
    r.maxResults = 0;
    r.showMissing = true;
    r.pageInMemory = true;
    const SearchOutcome o = RunSearch(r);
    std::vector<std::string> paths;
    for (const ResultEntry& e : o.results) paths.push_back(e.path);
    EXPECT_EQ(paths, (std::vector<std::string>{env.path("x/here1.doc"), env.path("x/here2.doc"), env.path("y/here3.doc")}));
    EXPECT_EQ(o.missing, 6);
    // Each path is searched from the previous one's position, so the check passes only if they
    // appear in list order.
    size_t at = 0;
    for (const std::string& p : {gone + "a.doc", gone + "b.doc", env.path("x/lost.doc"), gone + "c.doc", gone2 + "d.doc",
                                 gone + "e.doc"}) {
        at = o.page.find(p, at);
        EXPECT_NE(at, std::string::npos) << p << " is shown as missing, in list order";
    }
}

// A search with no limit streams: nothing grows with the number of results.
TEST_F(SearchTest, NoLimitKeepsMemoryFlat) {
    // A list of bare paths: 200,000 copies of one path under a 100-character folder, so each line
    // holds the word and exists on disk.
    const std::string rel = std::string(100, 'f') + "/same.doc";
    env.write(rel, "x");
    const std::string line = env.path(rel) + "\r\n";
    std::string text = "paths of one file\r\n";
    text.reserve(line.size() * 200001);
    for (int i = 0; i < 200000; ++i) text += line;
    env.write("Paths.DR", text);
    // Frees the list text before the baseline is taken.
    text = std::string();
    // Reads a kB figure from /proc/self/status by key prefix, or -1 when the key is absent.
    auto statusKb = [](const char* key) {
        std::ifstream f("/proc/self/status");
        for (std::string l; std::getline(f, l);)
            if (l.rfind(key, 0) == 0) return std::stol(l.substr(std::strlen(key)));
        return -1L;
    };
    // Start the peak afresh where the kernel allows it.
    { std::ofstream("/proc/self/clear_refs") << "5"; }
    // Writing 5 to clear_refs resets the peak where the kernel allows it. The larger of peak and
    // current use serves as the baseline either way.
    const long before = std::max(statusKb("VmHWM:"), statusKb("VmRSS:"));
    int64_t seen = 0;
    SearchRequest r = request("doc");
    r.listName = "Paths";
    r.pageInMemory = false;
    r.maxResults = 0;
    // No question box may halt the run, and onResult receives each result instead of having it
    // stored.
    r.askQuestions = false;
    r.onResult = [&](const ResultEntry&) { ++seen; };
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.count, 200000);
    EXPECT_EQ(seen, 200000);
    EXPECT_TRUE(o.results.empty());
    // The list is 200,000 lines of ~150 bytes; holding them or the results
    // would cost far more than the read buffers.
#if !defined(__SANITIZE_ADDRESS__)
    // (AddressSanitizer keeps freed memory in quarantine: no figure to judge there.)
    EXPECT_LT(statusKb("VmHWM:") - before, 12 * 1024) << "kB";
#endif
}

// ---- Filters ----------------------------------------------------------------------

TEST_F(SearchTest, MissingFilesWithAndWithoutShowMissing) {
    // The missing file sits between the two present ones. With limit 2 both present files are
    // still found, and it counts as missing whether or not showMissing adds its grey line.
    std::string gone = drRecord("gone.doc", env.path("d") + "/");
    list({file("d/here.doc"), gone, file("d/also.doc")});
    for (bool show : {false, true}) {
        SearchRequest r = request("doc");
        r.showMissing = show;
        r.maxResults = 2;
        SearchOutcome o = RunSearch(r);
        EXPECT_THAT(names(o), ElementsAre("here.doc", "also.doc")); // the missing file does not use up the limit
        EXPECT_EQ(o.missing, 1);
        std::string line = "<FONT color=#808080>" + env.path("d") + "/gone.doc was not found on hard drive</FONT><BR>";
        EXPECT_EQ(o.page.find(line) != std::string::npos, show);
    }
}

// none.doc has an empty owner and passes only for any user or an empty filter.
TEST_F(SearchTest, OwnerFilter) {
    list({file("o/mine.doc", "1", "2026-12-09 17:05", "jane"), file("o/all.doc", "1", "2026-12-09 17:05", "Everyone"),
          file("o/other.doc", "1", "2026-12-09 17:05", "bob"), file("o/none.doc")});
    struct Case {
        const char* owner;
        std::vector<std::string> found;
    } cases[] = {
        {"[any user]", {"mine.doc", "all.doc", "other.doc", "none.doc"}},
        {"", {"mine.doc", "all.doc", "other.doc", "none.doc"}},
        {"jane", {"mine.doc", "all.doc"}},
        {"JANE", {"all.doc"}}, // owners match exactly; EVERYONE in any case passes
    };
    for (const Case& c : cases) {
        SearchRequest r = request("doc");
        r.owner = c.owner;
        EXPECT_EQ(names(RunSearch(r)), c.found) << c.owner;
    }
}

// A record with an empty date fails every range, even the any-time one.
TEST_F(SearchTest, DateFilter) {
    list({file("t/empty.doc", "1", ""), file("t/old.doc", "1", "1999-01-01 00:00"),
          file("t/exact.doc", "1", "2026-12-01 08:15"), file("t/new.doc", "1", "2026-12-10 23:59")});
    struct Case {
        dr::DateTime from, to;
        std::vector<std::string> found;
    } cases[] = {
        {{1980, 1, 1, 0, 0, 0}, {2099, 12, 31, 0, 0, 0}, {"old.doc", "exact.doc", "new.doc"}}, // "At any time"
        {{2026, 12, 1, 8, 15, 0}, {2026, 12, 1, 8, 15, 0}, {"exact.doc"}},                   // the same instant
        {{2026, 12, 1, 8, 15, 0}, {2026, 12, 10, 23, 59, 0}, {"exact.doc", "new.doc"}},       // bounds included
        {{1980, 1, 1, 0, 0, 0}, {2026, 11, 30, 0, 0, 0}, {"old.doc"}},
    };
    for (const Case& c : cases) {
        SearchRequest r = request("doc");
        r.from = c.from;
        r.to = c.to;
        EXPECT_EQ(names(RunSearch(r)), c.found);
    }
}

TEST(DateTexts, DoesFileHaveCorrectDateRange) {
    // Record dates are read to the minute and compared within inclusive bounds. An empty or
    // unreadable date fails.
    dr::DateTime a{2026, 1, 2, 3, 4, 0}, b{2026, 1, 2, 3, 4, 59}, c{2027, 1, 1, 0, 0, 0};
    EXPECT_FALSE(DoesFileHaveCorrectDateRange("", a, c));
    EXPECT_TRUE(DoesFileHaveCorrectDateRange("2026-01-02 03:04", a, a));
    EXPECT_FALSE(DoesFileHaveCorrectDateRange("2026-01-02 03:05", a, a));
    // Bounds that differ only in seconds format alike but are not the same instant.
    EXPECT_TRUE(DoesFileHaveCorrectDateRange("2026-01-02 03:04", a, b));
    EXPECT_TRUE(DoesFileHaveCorrectDateRange("2026-06-01 00:00", a, c));
    EXPECT_FALSE(DoesFileHaveCorrectDateRange("garbage", a, c));
}

// The wanted text is a dot plus all that follows the last dot of the whole path, looked up among
// the filter's space-separated entries. Only the first fifteen entries are compared, so .P16 as
// the sixteenth is not found.
TEST_F(SearchTest, TypeFilter) {
    struct Case {
        const char* path;
        const char* filter;
        bool wanted;
    } cases[] = {
        {"/a/b.txt", "", true},
        {"/a/b.txt", "TXT", false}, // typed without the dot: matches nothing
        {"/a/b.txt", ".txt", true},
        {"/a/b.TXT", ".DOC .TXT", true},
        {"/a/b", ".DOC", false},
        {"/a/b", ".DOC .", true},         // no dot in the path: the wanted text is "."
        {"/a.dir/b", ".DIR/B", true},     // the text after the last dot of the whole path
        {"/a/b.doc", ".DOT .DOC .XLS .XLM .VSD", true},
        {"/a/b.p15", ".P1 .P2 .P3 .P4 .P5 .P6 .P7 .P8 .P9 .P10 .P11 .P12 .P13 .P14 .P15", true},
        {"/a/b.p16", ".P1 .P2 .P3 .P4 .P5 .P6 .P7 .P8 .P9 .P10 .P11 .P12 .P13 .P14 .P15 .P16", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsWantedFileType(c.path, c.filter), c.wanted) << c.path << " / " << c.filter;

    std::string before = log();
    // Seventeen entries go past the split limit and log the error.
    EXPECT_FALSE(IsWantedFileType("/a/b.p17", ".P1 .P2 .P3 .P4 .P5 .P6 .P7 .P8 .P9 .P10 .P11 .P12 .P13 .P14 .P15 "
                                              ".P16 .P17"));
    EXPECT_THAT(log().substr(before.size()), HasSubstr("Error in splitTextIntoFields"));

    list({file("y/a.txt"), file("y/b.doc")});
    // An empty search passes every line, so the type filter alone decides.
    SearchRequest r = request("");
    r.typeText = "Choose File Types...";
    r.typeFilter = "TXT";
    EXPECT_TRUE(RunSearch(r).results.empty());
    r.typeFilter = ".TXT";
    EXPECT_THAT(names(RunSearch(r)), ElementsAre("a.txt"));
}

// Without fields, each line is a full path. The name is empty, the date range is checked against
// the file's time on disk, and a path that does not exist gives no result.
TEST_F(SearchTest, ListWithoutFieldsIsAListOfPaths) {
    env.write("in/new.doc", "x");
    env.write("in/old.doc", "x");
    drtest::setFileTime(env.path("in/new.doc"), {2026, 12, 10, 12, 0, 0});
    drtest::setFileTime(env.path("in/old.doc"), {2001, 5, 5, 12, 0, 0});
    env.write("Work.DR", "full paths\r\n" + env.path("in/new.doc") + "\r\n" + env.path("in/old.doc") + "\r\n" +
                             env.path("in/missing.doc") + "\r\n");
    SearchRequest r = request("doc");
    // old.doc's time in 2001 is outside the range, which leaves new.doc as the one result.
    r.from = {2026, 12, 1, 0, 0, 0};
    r.to = {2026, 12, 11, 10, 30, 0};
    SearchOutcome o = RunSearch(r);
    ASSERT_EQ(o.results.size(), 1u);
    EXPECT_EQ(o.results[0].path, env.path("in/new.doc"));
    EXPECT_EQ(o.results[0].name, "");
    // No owner field: an owner filter skips every line.
    r.owner = "tester";
    EXPECT_EQ(RunSearch(r).count, 0);
}

// Only the day counts: a time of 23:59 passes a 12:00-to-12:00 range on the same day.
TEST_F(SearchTest, IsFileDayInRange) {
    env.write("f.txt", "x");
    drtest::setFileTime(env.path("f.txt"), {2026, 3, 4, 23, 59, 0});
    EXPECT_TRUE(IsFileDayInRange(env.path("f.txt"), {2026, 3, 4, 12, 0, 0}, {2026, 3, 4, 12, 0, 0}));
    EXPECT_TRUE(IsFileDayInRange(env.path("f.txt"), {2026, 3, 4, 12, 0, 0}, {2026, 3, 4, 13, 0, 0}));
    EXPECT_FALSE(IsFileDayInRange(env.path("f.txt"), {2026, 3, 5, 0, 0, 0}, {2026, 4, 1, 0, 0, 0}));
    // An unreadable time counts as 30 December 1899.
    EXPECT_TRUE(IsFileDayInRange(env.path("none"), {1899, 12, 30, 0, 0, 0}, {1899, 12, 30, 0, 0, 0}));
}

// ---- RunSearch --------------------------------------------------------------------

TEST_F(SearchTest, NoListsAndInvalidList) {
    SearchRequest r = request("doc");
    r.listName.clear();
    env.host.expectBox(dr::Answer::OK, "There are no Dirrolls available - please run Dirroll.exe, or update dirrolls "
                                       "from your Server path");
    EXPECT_EQ(RunSearch(r).status, SearchOutcome::Status::NoLists);

    r.listName = "Gone";
    env.host.expectBox(dr::Answer::OK, "The Dirroll '" + env.path("Gone.DR") +
                                           "' is invalid. Please run Dirroll.exe, or update dirrolls from your Server "
                                           "path");
    EXPECT_EQ(RunSearch(r).status, SearchOutcome::Status::InvalidList);
    ASSERT_EQ(env.host.boxes.size(), 2u);
    EXPECT_EQ(env.host.boxes[1].req.title, "No Dirrolls Available");
    EXPECT_EQ(env.host.boxes[1].req.icon, dr::Icon::Critical);
    EXPECT_FALSE(env.exists("results.htm"));
}

// The list name takes the .DR extension in any letter case, and listPath reports the file actually
// found.
TEST_F(SearchTest, ListFoundWhateverTheCaseOfItsExtension) {
    env.write("Lower.dr", drList({file("z/a.doc")}));
    SearchRequest r = request("doc");
    r.listName = "Lower";
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.listPath, env.path("Lower.dr"));
    EXPECT_EQ(o.count, 1);
}

// truncate stretches the header-only file to 11,000,000 bytes without writing data. A
// three-character search asks first: No cancels, Yes runs. Four characters, or askQuestions off,
// run without asking, so only two boxes appear.
TEST_F(SearchTest, ShortSearchOfABigListAsksFirst) {
    // A sparse list of 11 MB: header and nothing else.
    env.write("Work.DR", ";DR\r\n");
    ASSERT_EQ(truncate(env.path("Work.DR").c_str(), 11000000), 0);
    env.host.expectBox(dr::Answer::No, "The dirroll is 11. MBytes so a short search may take a long time.\r\nDo you "
                                       "want to continue?");
    EXPECT_EQ(RunSearch(request("abc")).status, SearchOutcome::Status::Cancelled);
    env.host.expectBox(dr::Answer::Yes);
    EXPECT_EQ(RunSearch(request("abc")).status, SearchOutcome::Status::Done);
    EXPECT_EQ(env.host.boxes[1].req.title, "Short search will take a long time - Continue?");
    EXPECT_EQ(RunSearch(request("abcd")).status, SearchOutcome::Status::Done); // four characters: no question
    SearchRequest quiet = request("abc");
    quiet.askQuestions = false;
    EXPECT_EQ(RunSearch(quiet).status, SearchOutcome::Status::Done);
    EXPECT_EQ(env.host.boxes.size(), 2u);
}

// The work files and the page have fixed names in the program folder: a
// link planted there is replaced, and the file it points to keeps its bytes.
TEST_F(SearchTest, WorkFilesNeverWriteThroughAPlantedLink) {
    list({file("p/one/a.doc"), file("p/two/b.doc"), file("p/two/c.doc")});
    const char* fixed[] = {"tmpResults.txt", "folders.lis", "results.htm", "removeDuplicates.lis"};
    for (const char* name : fixed) {
        env.write(std::string("victim/") + name, "precious");
        std::filesystem::create_symlink(env.path(std::string("victim/") + name), env.path(name));
    }
    SearchRequest r = SearchRequest::forWindow();
    r.listName = "Work";
    r.searchText = ""; // every record: the list's lines go to the work file
    EXPECT_EQ(RunSearch(r).count, 3);
    // The words P/T and DOC keep b.doc and c.doc in p/two, so folders.lis holds that one folder.
    r.searchText = "p/t doc"; // long enough to ask nothing
    r.showFolders = true;
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.count, 2);
    EXPECT_TRUE(o.pageWritten) << o.pageError;
    for (const char* name : fixed) EXPECT_EQ(env.read(std::string("victim/") + name), "precious") << name;
    for (const char* name : {"tmpResults.txt", "folders.lis", "results.htm"})
        EXPECT_FALSE(std::filesystem::is_symlink(env.path(name))) << name;
    EXPECT_EQ(env.read("folders.lis"), env.path("p/two") + "/\r\n");
    EXPECT_THAT(env.read("results.htm"), HasSubstr("Found 2 results"));
    EXPECT_THAT(env.read("tmpResults.txt"), HasSubstr("c.doc"));
}

// A short search with show folders asks first. Cancel stops the search, No keeps the folder list,
// and Yes drops it for this run only.
TEST_F(SearchTest, ShowFolders) {
    list({file("p/one/a.doc"), file("p/one/b.doc"), file("p/two/c.doc"), file("p/three/x.txt")});
    SearchRequest r = SearchRequest::forWindow();
    r.listName = "Work";
    r.searchText = "doc";
    r.showFolders = true;
    env.host.expectBox(dr::Answer::Cancel, "Do you want to turn off 'Show Folders' for this search?");
    EXPECT_EQ(RunSearch(r).status, SearchOutcome::Status::Cancelled);

    env.host.expectBox(dr::Answer::No);
    EXPECT_EQ(RunSearch(r).count, 3);
    // folders.lis holds each folder of a result once, in list order. p/three holds no doc and is
    // left out.
    EXPECT_EQ(env.read("folders.lis"), env.path("p/one") + "/\r\n" + env.path("p/two") + "/\r\n");
    std::string page = env.read("results.htm");
    EXPECT_THAT(page, HasSubstr("<B>Folders containing 'doc'</B><BR>\r\n1. <a href=\"" +
                                drtest::hrefOf(env.path("p/one")) + "/\" target=new>" + env.path("p/one") +
                                "/</a><BR>2. <a href=\""));

    env.host.expectBox(dr::Answer::Yes); // off for this search only
    RunSearch(r);
    EXPECT_THAT(env.read("results.htm"), Not(HasSubstr("Folders containing")));

    r.searchText = "a.doc b"; // five characters: no question
    RunSearch(r);
    EXPECT_THAT(env.read("results.htm"), HasSubstr("Folders containing 'a.doc b'"));
    r.searchText = ""; // an empty search never lists folders
    RunSearch(r);
    EXPECT_THAT(env.read("results.htm"), Not(HasSubstr("Folders containing")));

    // In memory (the command line) the same folders, and no work file is touched.
    std::string before = env.read("folders.lis");
    // The in-memory run must leave folders.lis as it was. Its search text one/ has four characters
    // and still brings the folder question.
    SearchRequest m = request("a.doc b");
    m.showFolders = true;
    m.listName = "Work";
    m.searchText = "one/";
    env.host.expectBox(dr::Answer::No);
    EXPECT_THAT(RunSearch(m).page, HasSubstr("1. <a href=\"" + drtest::hrefOf(env.path("p/one")) + "/\""));
    EXPECT_EQ(env.read("folders.lis"), before);
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// With a pagePath set, the page goes to that file and equals o.page. tmpResults.txt and
// results.htm in the program folder keep their contents.
TEST_F(SearchTest, CommandLineRequestWritesNoWorkFiles) {
    list({file("c/a.doc")});
    env.write("tmpResults.txt", "keep");
    env.write("results.htm", "keep");
    SearchRequest r = request("doc");
    r.pagePath = env.path("out.htm");
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.count, 1);
    EXPECT_EQ(env.read("tmpResults.txt"), "keep");
    EXPECT_EQ(env.read("results.htm"), "keep");
    EXPECT_EQ(env.read("out.htm"), o.page);
    std::vector<std::string> streamed;
    r.onResult = [&](const ResultEntry& e) { streamed.push_back(e.path); };
    // With onResult set, results go to the callback and o.results stays empty.
    EXPECT_TRUE(RunSearch(r).results.empty());
    EXPECT_THAT(streamed, ElementsAre(env.path("c/a.doc")));
}

// total is -1 when every filter is at its default, and the foot then prints the CHECK placeholder
// line. A non-default owner, EVERYONE, which still passes both docs, gives the count of lines that
// held the words: here 2.
TEST_F(SearchTest, TotalInTheFoot) {
    list({file("q/a.doc"), file("q/b.doc"), file("q/c.txt")});
    struct Case {
        const char* words;
        const char* owner;
        int64_t total;
        const char* footLine;
    } cases[] = {
        {"doc", "[any user]", -1, " [CHECK 'all' TOTAL] out of ALL files from the Dirroll "},
        {"", "[any user]", -1, " [CHECK 'all' TOTAL] out of ALL files from the Dirroll "},
        {"doc", "EVERYONE", 2, "out of 2 files which matched DOC from the Dirroll "},
    };
    for (const Case& c : cases) {
        SearchRequest r = request(c.words);
        r.owner = c.owner;
        SearchOutcome o = RunSearch(r);
        EXPECT_EQ(o.total, c.total);
        EXPECT_THAT(o.page, HasSubstr(std::string(c.footLine) + env.path("Work.DR") + "<BR>\r\n")) << c.words;
    }
    // An empty search leaves the description on the wait label as the progress text.
    SearchOutcome o = RunSearch(request(""));
    EXPECT_EQ(o.progressText, "Searching in Work for All File Types containing ''");
    // With no words all three lines pass, c.txt included.
    EXPECT_EQ(o.count, 3);
}

// Each log line is searched from the previous match, so they must appear in this order. The labels
// are the description, the pre-filter total and the formatting step.
TEST_F(SearchTest, DebugModeLogLines) {
    list({file("g/a.doc", "1", "2026-12-09 17:05", "EVERYONE")});
    SearchRequest r = request("doc");
    r.debugMode = true;
    r.owner = "EVERYONE";
    std::vector<std::string> labels;
    r.progress = [&](const std::string& l) { labels.push_back(l); };
    RunSearch(r);
    std::string l = log();
    const char* inOrder[] = {
        "TIMING Searching in Work for All File Types containing 'doc' modified by EVERYONE At any time",
        "-------------------------------------",
        " Searching for 'doc'",
        "cmbDateRange = At any time",
        "cmbUser      = EVERYONE",
        "cmbDirroll  = Work",
        "cmbType      = All File Types",
        "DoesFileHaveCorrectDateRange [2026-12-09 17:05] is True for " ,
        "TIMING - Finished saving files to ",
        "STATS - 1 of 1 files in under one second",
    };
    size_t at = 0;
    for (const char* s : inOrder) {
        size_t f = l.find(s, at);
        ASSERT_NE(f, std::string::npos) << s << "\n" << l;
        at = f;
    }
    EXPECT_THAT(labels, ElementsAre("Searching in Work for All File Types containing 'doc'",
                                    " (Found a total of 1 files.)", "Formatting Results"));
    EXPECT_THAT(env.host.captions, ElementsAre("Findwright  - 1 Matches"));
}

// Four seconds pass at the final pre-filter label, so 2 files in 00:00:04 gives 0.5 files per
// second. The -1 is the total of a search with default filters.
TEST_F(SearchTest, StatsLineWithElapsedSeconds) {
    list({file("g/a.doc"), file("g/b.doc")});
    SearchRequest r = request("doc");
    r.debugMode = true;
    // Each pre-filter progress repaint moves the clock on.
    r.progress = [&](const std::string& l) {
        if (l.rfind(" (Found", 0) == 0) env.clock.advanceSeconds(4);
    };
    RunSearch(r);
    EXPECT_THAT(log(), HasSubstr("STATS - 2 of -1 files in 00:00:04 = 0.5 files/second"));
}

// ---- Small operations ------------------------------------------------------------------

TEST(ClockDifference, FieldByFieldWithBorrows) {
    struct Case {
        const char *a, *b;
        int h, m, s;
    } cases[] = {
        {"10:00:00", "10:00:00", 0, 0, 0}, {"10:05:50", "11:05:10", 0, 59, 20},
        {"09:59:59", "10:00:00", 0, 0, 1}, {"23:59:30", "00:00:10", 0, 0, 40},
        {"garbage", "01:02:03", 1, 2, 3},
    };
    for (const Case& c : cases) {
        ClockTime t = ClockDifference(c.a, c.b);
        EXPECT_EQ(t.hours, c.h) << c.a << " " << c.b;
        EXPECT_EQ(t.minutes, c.m) << c.a << " " << c.b;
        EXPECT_EQ(t.seconds, c.s) << c.a << " " << c.b;
    }
    EXPECT_EQ(ClockDifference("10:05:50", "11:05:10").totalSeconds(), 3560);
}

TEST_F(SearchTest, ExtractFolderColumn) {
    // The tagged row starts with a blank first field, and its folder is still the third field. The
    // output has one CRLF line per input line.
    env.write("in.txt", drList({drRecord("a.doc", "/x/"), " \x1f" "b.doc\x1f/tagged/\x1f 1\x1f", "bare line",
                                drRecord("c.doc", "/y/")}));
    ExtractFolderColumn(env.path("in.txt"), env.path("out.lis"));
    // The header and a line without fields give empty lines; a tagged row gives its folder too.
    EXPECT_EQ(env.read("out.lis"), "\r\n/x/\r\n/tagged/\r\n\r\n/y/\r\n");
}

TEST_F(SearchTest, RemoveDuplicateLines) {
    std::string text;
    std::vector<std::string> want;
    // Fifty folder lines cycle through twenty, each followed by an empty line, and then /F1/
    // comes: 51 non-empty lines. The output keeps first occurrences in order and drops empty
    // lines.
    for (int i = 0; i < 50; ++i) {
        text += "/f" + std::to_string(i % 20) + "/\r\n\r\n";
        if (i < 20) want.push_back("/f" + std::to_string(i) + "/");
    }
    text += "/F1/\r\n";
    want.push_back("/F1/");
    env.write("folders.lis", text);
    env.write("removeDuplicates.lis", "/stale/\r\n/f3/\r\n");
    std::vector<std::string> labels;
    // With true, /F1/ stays apart from /f1/; the false call at the end treats them as duplicates
    // and drops /F1/. Labels count up out of 51, blank at zero, then 23 and 46.
    RemoveDuplicateLines(env.path("folders.lis"), true, "Getting Folder List ",
                         [&](const std::string& l) { labels.push_back(l); });
    std::string expect;
    for (const std::string& w : want) expect += w + "\r\n";
    EXPECT_EQ(env.read("folders.lis"), expect);
    // The file is replaced through the atomic writer: a file at the old fixed
    // work name is neither read nor written, and nothing is left behind.
    EXPECT_EQ(env.read("removeDuplicates.lis"), "/stale/\r\n/f3/\r\n");
    // The folder must hold only these two files, so no temporary file is left behind.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(env.folder())) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_THAT(names, ElementsAre("folders.lis", "removeDuplicates.lis"));
    EXPECT_THAT(labels, ElementsAre("Getting Folder List  of 51", "Getting Folder List 23 of 51",
                                    "Getting Folder List 46 of 51"));

    RemoveDuplicateLines(env.path("folders.lis"), false, "", {});
    EXPECT_THAT(env.read("folders.lis"), Not(HasSubstr("/F1/")));
}

// Names that begin or end with a blank are other files than the bare name.
TEST_F(SearchTest, BlanksAtTheEndsOfNamesAreKept) {
    // Each of the four files exists under its exact name, so none is missing and the four are
    // separate results.
    list({file("d/ dup.txt"), file("d/dup.txt "), file("d/dup.txt"), file("d/ only.txt")});
    SearchRequest r = request("txt");
    r.showMissing = true;
    SearchOutcome o = RunSearch(r);
    std::vector<std::string> paths;
    for (const ResultEntry& e : o.results) paths.push_back(e.path);
    const std::string d = env.path("d") + "/";
    EXPECT_THAT(paths, ElementsAre(d + " dup.txt", d + "dup.txt ", d + "dup.txt", d + " only.txt"));
    EXPECT_EQ(o.missing, 0);
    EXPECT_THAT(o.page, Not(HasSubstr("was not found on hard drive")));
}

// ---- Damaged lists ------------------------------------------------------------------

TEST(Record, FieldsByNumber) {
    // Names, folders and the other texts come back exactly as written; only
    // the padded number and date fields lose their blanks.
    const std::string line("\x1f" " a.doc \x1f /x/ \x1f      1,234\x1f" " DOC\x1f" " 2026-01-02 03:04 \x1f"
                           " 2026-01-01 00:00\x1f 2026-01-03 00:00 \x1f  640\x1f 480 \x1f"
                           " artist \x1f\x1f\x1f" " bob \x1f");
    // Fields are numbered from 1. The leading separator makes field 1 empty, and the trailing one
    // adds an empty field 15. Size, dates and the two numbers are trimmed; field 0 and fields past
    // the count give empty text.
    Record r(line);
    EXPECT_EQ(r.fieldCount(), 15u);
    const std::pair<size_t, const char*> want[] = {
        {2, " a.doc "}, {3, " /x/ "}, {4, "1,234"}, {5, " DOC"}, {6, "2026-01-02 03:04"}, {7, "2026-01-01 00:00"},
        {8, "2026-01-03 00:00"}, {9, "640"}, {10, "480"}, {11, " artist "}, {14, " bob "},
        {15, ""}, {0, ""}, {16, ""},
    };
    for (const auto& [n, text] : want) EXPECT_EQ(r.field(n), text) << "field " << n;
    // fullPath joins folder and name as written, blanks included.
    EXPECT_EQ(r.fullPath(), " /x/  a.doc ");

    // A line of 120 fields keeps 99 of them, the first being 1.
    std::string many;
    for (int i = 1; i <= 120; ++i) many += std::to_string(i) + "\x1f";
    Record m(many);
    EXPECT_EQ(m.fieldCount(), 99u);
    EXPECT_EQ(m.field(99), "99");
}

// ParseSizeText skips blanks and thousands commas, rounds 12.5 up to 13 and takes a minus sign.
// Empty text, trailing letters, a leading comma or a value too big for 64 bits fail.
TEST(Record, SizeTexts) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {"      1,234", true, 1234}, {"0", true, 0},     {"1,234,567,890,123", true, 1234567890123},
        {"12.5", true, 13},          {"", false, 0},      {"abc", false, 0},
        {"12abc", false, 0},         {",12", false, 0},   {"99999999999999999999999", false, 0},
        {"-5", true, -5},
    };
    for (const Case& c : cases) {
        int64_t v = -1;
        EXPECT_EQ(ParseSizeText(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST_F(SearchTest, LineReaderLineEnds) {
    // The line e plus 3 MiB of x is 3,145,729 bytes. With a 1 MiB cap it arrives as three
    // 1,048,576-byte pieces and then a single x.
    env.write("l.txt", std::string("a\r\nb\nc\rd\r\n\r\ne") + std::string(3 << 20, 'x') + "\nlast");
    LineReader in(env.path("l.txt"), size_t(1) << 20);
    std::vector<std::string> got;
    std::string_view l;
    while (in.next(l)) got.emplace_back(l.size() > 10 ? std::to_string(l.size()) : std::string(l));
    // A line longer than the cap comes in pieces of the cap.
    EXPECT_THAT(got, ElementsAre("a", "b", "c", "d", "", "1048576", "1048576", "1048576", "x", "last"));
    // A missing file gives a reader that is not ok and yields no line.
    LineReader none(env.path("missing"));
    EXPECT_FALSE(none.ok());
    EXPECT_FALSE(none.next(l));
}

// Each damaged list must still finish Done in all four styles, with a closed page.
TEST_F(SearchTest, DamagedListsFinishWithWhatTheyCanRead) {
    std::string good = file("b/good.doc");
    // Three fields give a name and folder but no date, so only the date filter rejects it.
    std::string shortRec = std::string("\x1f") + "short.doc\x1f" + env.path("b") + "/\x1f";
    env.write("b/short.doc", "x");
    // good without its last character, renamed to wide and given 26 junk fields; it still passes.
    std::string wide = good.substr(0, good.size() - 1);
    wide.replace(wide.find("good"), 4, "wide");
    env.write("b/wide.doc", "x");
    for (int i = 0; i < 26; ++i) wide += "\x1fjunk";
    // Size and date that do not parse; the date filter rejects the record.
    std::string badSize = file("b/badsize.doc", "lots", "garbage date");
    std::string binary;
    for (int i = 0; i < 4000; ++i) binary += char(i * 37 % 256);
    // A 1 MiB line without separators. With doc appended it holds the word but names no file on
    // disk.
    std::string huge(1 << 20, 'd');
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> found;
    } cases[] = {
        {"empty file", "", {}},
        {"header only", ";DR\r\n", {}},
        {"binary", binary, {}},
        {"3 and 40 fields", drList({shortRec, wide, good}), {"wide.doc", "good.doc"}},
        {"bad size and date", drList({badSize, good}), {"good.doc"}},
        {"megabyte line", drList({huge, good, huge + "doc"}), {"good.doc"}},
        {"no line end at all", ";DR\x1f" + huge, {}},
    };
    for (const Case& c : cases) {
        env.write("Work.DR", c.text);
        for (int style = 0; style < 4; ++style) {
            SearchRequest r = request("doc");
            r.style = style;
            SearchOutcome o = RunSearch(r);
            EXPECT_EQ(o.status, SearchOutcome::Status::Done) << c.what;
            EXPECT_EQ(names(o), c.found) << c.what;
            EXPECT_THAT(o.page, HasSubstr("</BODY></HTML>")) << c.what;
        }
    }
    // "short.doc" has no date field, so only the date filter keeps it out:
    // with an empty search text too.
    env.write("Work.DR", drList({shortRec}));
    EXPECT_EQ(RunSearch(request("")).count, 0);
}

// 120,000 records in a folder that does not exist. The progress callback cuts the file shorter
// every 50th call and rewrites it every 77th, and the search must still end Done. No file exists,
// so the count is 0.
TEST_F(SearchTest, ListRewrittenWhileItIsRead) {
    std::vector<std::string> recs;
    for (int i = 0; i < 120000; ++i) recs.push_back(drRecord("f" + std::to_string(i) + ".doc", "/nowhere/"));
    list(recs);
    // Every progress step cuts the list shorter or writes it anew.
    int step = 0;
    SearchRequest r = request("doc");
    r.maxResults = 0;
    r.progress = [&](const std::string&) {
        if (++step % 50 == 0) {
            ASSERT_EQ(truncate(env.path("Work.DR").c_str(), 6000000 - step * 1000), 0);
        } else if (step % 77 == 0) {
            list({drRecord("x.doc", "/nowhere/")});
        }
    };
    SearchOutcome o = RunSearch(r);
    EXPECT_EQ(o.status, SearchOutcome::Status::Done);
    EXPECT_EQ(o.count, 0);
}

} // namespace
