/*
 * Exercises content search at three levels: a FileSearcher with its line or byte reader over one
 * file, the FindInTextFile and FindInFileBytes helpers, and SearchFilesCommand, which asks for a
 * text through the scripted host, visits rows of the model's file list and tags or untags them.
 * The fixture writes files into the test folder, appends list rows that point at them, reads the
 * tags back as a string of T and -, and counts entries in the program log. Scripted inputs and
 * boxes, onDoEvents hooks and the halt flag let a test answer prompts, delete files or press Halt
 * while a command runs.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dirroll/core/file_list.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/content_search.h"
#include "support/test_env.h"

using namespace dr::roll;
using namespace std::string_literals;

namespace {

// Two-byte characters, low byte first, as Windows stores them.
std::string wide(std::string_view s) {
    std::string out;
    // Each byte is followed by a zero byte, so "ab" becomes the four bytes a, 0, b, 0; neither
    // reader then finds the narrow text, as the two-byte case in the reader table expects.
    for (char c : s) {
        out += c;
        out += '\0';
    }
    return out;
}

// Fixture whose model m holds the rows that the command tests search; every row refers to a file
// written through env.
class ContentSearchTest : public drtest::EnvTest {
protected:
    // Runs one reader over a file holding content, with the given block size.
    FileSearchResult search(const std::string& content, const std::string& text, FileSearchOptions o,
                            size_t block = 0) {
        // Every call rewrites the same f.dat, so one case never sees the content of the case
        // before it.
        env.write("f.dat", content);
        FileSearcher s(text, o);
        // A block of 0 keeps the searcher's default size; small blocks such as 3 or 5 make a match
        // straddle one or more block edges.
        if (block) s.setBlockSize(block);
        return s.search(env.path("f.dat"));
    }

    // Appends one untagged or tagged row and raises the list totals by one file and one byte,
    // matching the Size text given to the row.
    void addRow(const std::string& name, bool tagged = false, const std::string& folder = "") {
        FileList::Fields f{};
        // An empty folder means the test folder with a trailing slash, so a row names a file made
        // by env.write; any other folder is used as given and must end in a slash itself, as
        // "/dev/" does.
        std::string path = folder.empty() ? env.folder() + "/" : folder;
        f[Filename] = name;
        f[Path] = path;
        f[Size] = "          1";
        m.files.append(f, 0, tagged);
        m.files.totals.files += 1;
        m.files.totals.bytes += 1;
    }
    // One character per row in list order, T for tagged and - for not: rows 1 and 3 tagged out of
    // four give "T-T-".
    std::string tags() const {
        std::string t;
        for (size_t i = 0; i < m.files.size(); ++i) t += m.files.tagged(i) ? 'T' : '-';
        return t;
    }
    // Reads the whole log on each call, so the count covers everything logged since the test
    // began.
    int logCount(const std::string& what) const {
        const std::string log = env.read("dirroll.log");
        int n = 0;
        // The next search starts one byte past the last hit, so overlapping occurrences are
        // counted too.
        for (size_t at = log.find(what); at != std::string::npos; at = log.find(what, at + 1)) ++n;
        return n;
    }

    MainModel m;
};

// The last field decides whether a search stops at its first hit: with it true the line reader
// gives 1 for any file that holds the text, with it false it counts every line that does, as the
// reader table below checks.
constexpr FileSearchOptions kLines{FileReader::Lines, false, false, true};
constexpr FileSearchOptions kAllLines{FileReader::Lines, false, false, false};
constexpr FileSearchOptions kBytes{FileReader::Bytes, false, false, true};

// What each reader gives for a text in a file: the line reader the number of
// lines holding it, the byte reader the position of the match in its run.
TEST_F(ContentSearchTest, ReadersFollowTheirRules) {
    // lines is what the counting line reader returns; bytes is the 1-based position of the match
    // in its run, 0 when the byte reader finds nothing. Worked case "across a block edge": the
    // text starts at byte 13, so the byte reader reports 14, and with 16-byte blocks the match
    // covers bytes 13 to 24 across the edge at 16. In "run begins blocks before the match" the run
    // starts after the leading control byte, so needle sits at position 41 even though that run
    // began five 8-byte blocks earlier.
    struct Case {
        const char* name;
        std::string content;
        std::string text;
        int64_t lines, bytes; // results of the two readers (lines counted, position in run)
        size_t block = 0;     // 0: the default block
    } cases[] = {
        {"case is ignored both ways", "An INVOICE 2026 here", "invoice 2026", 1, 4},
        {"lower-case file, upper-case text", "xx invoice 2026", "INVOICE 2026", 1, 4},
        {"absent", "An invoice 2025 here", "invoice 2026", 0, 0},
        {"empty file", "", "invoice", 0, 0},
        {"at the very end, no line end", "abc\r\ninvoice", "invoice", 1, 1},
        {"across a block edge", std::string(13, 'x') + "invoice 2026" + std::string(20, 'y'), "invoice 2026", 1, 14, 16},
        {"across several block edges", std::string(5, 'x') + "invoice 2026", "invoice 2026", 1, 6, 3},
        {"run begins blocks before the match", "\x01"s + std::string(40, 'a') + "needle", "needle", 1, 41, 8},
        {"across CR LF", "invoice\r\n2026", "invoice 2026", 0, 0},
        {"across CR LF, text without blank", "invo\r\nice", "invoice", 0, 0},
        {"across CR", "invo\rice", "invoice", 0, 0},
        {"across LF", "invo\nice", "invoice", 0, 0},
        {"across LF at a block edge", "abcinvo\nice", "invoice", 0, 0, 4},
        {"two-byte characters", wide("invoice 2026"), "invoice 2026", 0, 0},
        {"a letter above 128", "Caf\xC3\xA9 au lait", "caf\xC3\xA9", 1, 0},
        {"byte 128 stays in the run", "ab\x80" "cd"s, "b\x80" "c"s, 1, 2},
        {"a tab in the text", "a\tb", "a\tb", 1, 0},
        {"a control byte splits a run", "invo\x01ice"s, "invoice", 0, 0},
        {"inside a program file", "MZ\x90\0\0\xff\xfe"s + "Copyright Invoice 2026" + "\0\x01"s, "invoice 2026", 1, 11},
        {"lines counted, not matches", "foo foo\r\nbar\rFOO\nx foo", "foo", 3, 1},
        {"counted lines across block edges", "afoo\r\nbfoo\r\nfoo", "foo", 3, 2, 5},
        {"a text holding a line end", "ab\r\ncd", "b\r\nc", 0, 0},
    };
    // Every case is run three times: counting all lines, stopping at the first line, and with the
    // byte reader.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileSearchResult l = search(c.content, c.text, kAllLines, c.block);
        EXPECT_FALSE(l.failed) << l.why;
        EXPECT_EQ(l.value, c.lines);
        // The stopping line reader turns any count into 1, so the "lines counted, not matches"
        // case gives 3 from the counting reader and 1 here.
        EXPECT_EQ(search(c.content, c.text, kLines, c.block).value, c.lines > 0 ? 1 : 0);
        FileSearchResult b = search(c.content, c.text, kBytes, c.block);
        EXPECT_FALSE(b.failed) << b.why;
        EXPECT_EQ(b.value, c.bytes);
    }
}

// The lines are abc, ABC, abcd, an empty line between the LF and the CR LF, and x abc.
TEST_F(ContentSearchTest, LineReaderFlagsAsOtherCommandsUseThem) {
    const std::string content = "abc\r\nABC\rabcd\n\r\nx abc\r\n";
    env.write("lines.txt", content);
    const std::string p = env.path("lines.txt");
    // With no flags the case of letters is ignored and a line only has to hold the text: 4 lines.
    EXPECT_EQ(FindInTextFile("abc", p), 4);
    // The first flag true drops the ABC line, so the count falls from 4 to 3: letters must match
    // in case.
    EXPECT_EQ(FindInTextFile("abc", p, true), 3);
    // The second flag true asks for the whole line to equal the text: only abc and ABC qualify,
    // giving 2, and 1 when both flags are true.
    EXPECT_EQ(FindInTextFile("abc", p, false, true), 2);
    EXPECT_EQ(FindInTextFile("abc", p, true, true), 1);
    // The empty text finds only the single empty line when whole lines are compared.
    EXPECT_EQ(FindInTextFile("", p, false, true), 1); // the empty line
    EXPECT_EQ(FindInTextFile("x abc", p, false, true), 1);
    EXPECT_EQ(FindInTextFile("ab", p, false, true), 0);
    // The byte helper ignores case unless its flag is true, in which case ABCD is no longer found.
    EXPECT_EQ(FindInFileBytes(p, "ABCD"), 1);
    EXPECT_EQ(FindInFileBytes(p, "ABCD", true), 0);
}

// A blank path shows a "No file selected" box and counts as no match; scriptUsedUp confirms that
// exactly the scripted box appeared.
TEST_F(ContentSearchTest, BlankPathShowsNoFileSelected) {
    env.host.expectBox(dr::Answer::OK, "No file selected");
    EXPECT_EQ(FindInTextFile("abc", ""), 0);
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// Files that cannot be read count as not matching, with their reason; a pipe,
// a device or a /proc file never blocks or runs on.
TEST_F(ContentSearchTest, FilesThatCannotBeReadFailWithoutBlocking) {
    // Opening a named pipe for reading would normally wait for a writer, so this case shows the
    // searcher fails on it instead of waiting.
    ASSERT_EQ(::mkfifo(env.path("pipe").c_str(), 0600), 0);
    env.mkdir("folder");
    struct Case {
        const char* name;
        std::string path;
        bool failed;
    } cases[] = {
        {"missing", env.path("missing.txt"), true},
        {"folder", env.path("folder"), true},
        {"named pipe", env.path("pipe"), true},
        {"endless device", "/dev/zero", true},
        {"proc file: its size, 0, is all that is read", "/proc/self/status", false},
    };
    // Both readers must give the same outcome for every kind of unreadable path.
    for (FileReader reader : {FileReader::Lines, FileReader::Bytes}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            FileSearcher s("Name", {reader, false, false, true});
            FileSearchResult r = s.search(c.path);
            EXPECT_EQ(r.failed, c.failed);
            // A reason is given exactly when the search failed, and an unreadable file never
            // counts as a match.
            EXPECT_EQ(r.failed, !r.why.empty());
            EXPECT_EQ(r.value, 0);
        }
    }
    // The helper also turns a missing file into 0, and writes exactly one log entry that names the
    // path followed by " - " and its reason.
    EXPECT_EQ(FindInTextFile("abc", env.path("missing.txt")), 0);
    EXPECT_EQ(logCount("Error occurred searching the file " + env.path("missing.txt") + " - "), 1);
}

// The file starts with 106 bytes; with 16-byte blocks the callback, which search calls as it goes,
// cuts it to 20 bytes, so the reads come up short of the size seen at the start and the search
// fails, its reason mentioning that the file is shorter.
TEST_F(ContentSearchTest, FileThatShrinksWhileReadFails) {
    env.write("shrinks.txt", std::string(100, 'a') + "needle");
    FileSearcher s("needle", kBytes);
    s.setBlockSize(16);
    FileSearchResult r = s.search(env.path("shrinks.txt"), [&] {
        if (::truncate(env.path("shrinks.txt").c_str(), 20) != 0) ADD_FAILURE() << "truncate";
        return true;
    });
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.value, 0);
    EXPECT_NE(r.why.find("shorter"), std::string::npos) << r.why;
}

// 1006 bytes in 100-byte blocks give eleven blocks; the callback returns true twice and false on
// its third call, so the search halts long before the needle at byte 1000 and reports no match.
TEST_F(ContentSearchTest, StopsBetweenBlocksWhenAsked) {
    env.write("long.txt", std::string(1000, 'a') + "needle");
    FileSearcher s("needle", kLines);
    s.setBlockSize(100);
    int calls = 0;
    FileSearchResult r = s.search(env.path("long.txt"), [&] { return ++calls < 3; });
    EXPECT_TRUE(r.halted);
    EXPECT_EQ(r.value, 0);
    EXPECT_EQ(calls, 3);
}

// ---- The four commands -----------------------------------------------------------

// Which rows each command visits and what their tags become: files 1 and 3
// hold the text, 2 and 4 do not; rows 1 and 2 start tagged.
TEST_F(ContentSearchTest, CommandsTagByTheirRules) {
    // Per case: tagsAfter is the list's tags after the command, visited the number of rows
    // searched, statuses the 1-based rows named in the "Searching" status texts. m1 and m2 hold
    // the text with different letter case or amid binary bytes; n1 splits it across a CR LF and n2
    // stores it as two-byte characters. AllFiles and TextFiles untag row 2 because it does not
    // match, Tagged searches only rows 1 and 2, and Untagged only rows 3 and 4, leaving rows 1 and
    // 2 tagged.
    struct Case {
        SearchCommand which;
        const char* title;
        const char* tagsAfter;
        int visited;
        std::vector<std::string> statuses;
    } cases[] = {
        {SearchCommand::AllFiles, "Searching Files in List", "T-T-", 4, {"1", "2", "3", "4"}},
        {SearchCommand::TextFiles, "Searching Text Files in List", "T-T-", 4, {"1", "2", "3", "4"}},
        {SearchCommand::Tagged, "Searching Tagged Files in List", "T---", 2, {"1", "2"}},
        {SearchCommand::Untagged, "Searching Untagged Files in List", "TTT-", 2, {"3", "4"}},
    };
    env.write("m1.txt", "Paid: INVOICE 2026 of March");
    env.write("n1.txt", "invoice\r\n2026");
    env.write("m2.bin", "\0\0\xff"s + "Invoice 2026" + "\xfe\0"s);
    env.write("n2.txt", wide("invoice 2026"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case rebuilds the four rows and clears the recorded status texts and prompts so the
        // checks see only this command.
        m.files.clear();
        m.files.totals = {};
        addRow("m1.txt", true);
        addRow("n1.txt", true);
        addRow("m2.bin");
        addRow("n2.txt");
        env.host.status[3].clear();
        env.host.inputs.clear();
        env.host.expectInput("invoice 2026");
        SearchSummary s = SearchFilesCommand(m, c.which);
        EXPECT_EQ(tags(), c.tagsAfter);
        EXPECT_EQ(s.visited, c.visited);
        EXPECT_EQ(s.unreadable, 0);
        ASSERT_EQ(env.host.inputs.size(), 1u);
        std::vector<std::string> searching;
        // Only texts starting with "Searching " are kept; each reads "Searching <row> of <rows in
        // list> ( <name> )", so Untagged shows "Searching 3 of 4 ( m2.bin )".
        for (const std::string& t : env.host.status[3])
            if (t.rfind("Searching ", 0) == 0) searching.push_back(t);
        ASSERT_EQ(searching.size(), c.statuses.size());
        const char* names[] = {"m1.txt", "n1.txt", "m2.bin", "n2.txt"};
        for (size_t i = 0; i < searching.size(); ++i) {
            const int row = std::stoi(c.statuses[i]);
            EXPECT_EQ(searching[i], "Searching " + c.statuses[i] + " of 4 ( " + names[row - 1] + " )");
        }
        // The status bar is recounted at the end.
        const auto tagged = std::count(c.tagsAfter, c.tagsAfter + std::strlen(c.tagsAfter), 'T');
        EXPECT_EQ(m.status(1), "4 files (" + std::to_string(tagged) + " tagged files) ");
        // The busy state set during the search must be cleared when the command ends.
        EXPECT_FALSE(env.host.busy);
    }
}

// A cancelled prompt or an empty text leaves asked false; the three prompts pile up in inputs in
// call order, each command with its own wording.
TEST_F(ContentSearchTest, CommandPromptsAndTitles) {
    env.host.expectInput(std::nullopt);
    EXPECT_FALSE(SearchFilesCommand(m, SearchCommand::AllFiles).asked);
    env.host.expectInput("");
    EXPECT_FALSE(SearchFilesCommand(m, SearchCommand::TextFiles).asked);
    env.host.expectInput(std::nullopt);
    SearchFilesCommand(m, SearchCommand::Untagged);
    ASSERT_EQ(env.host.inputs.size(), 3u);
    EXPECT_EQ(env.host.inputs[0],
              "This will search all files, including Binary files for a matching string.\r\n(this will take slightly "
              "longer than a text search)\r\n\r\nEnter text to search for");
    EXPECT_EQ(env.host.inputs[1],
              "This will search all files, except binary files like Pictures, Spreadsheets, databases and word "
              "documents.\r\n\r\nEnter text to search for");
    EXPECT_EQ(env.host.inputs[2], "Enter text to search for");
    // Nothing was asked of the list after a cancelled box.
    EXPECT_TRUE(env.host.status[1].empty());
}

// The same upper-case text against a file holding a letter above 128: AllFiles leaves the row
// untagged while TextFiles tags it, mirroring the two readers' results for that case in the reader
// table.
TEST_F(ContentSearchTest, ReaderDifferenceShowsInTheCommands) {
    env.write("cafe.txt", "Un caf\xC3\xA9 noir");
    for (auto [which, expect] : {std::pair{SearchCommand::AllFiles, "-"}, std::pair{SearchCommand::TextFiles, "T"}}) {
        m.files.clear();
        addRow("cafe.txt");
        env.host.expectInput("CAF\xC3\xA9");
        SearchFilesCommand(m, which);
        EXPECT_EQ(tags(), expect);
    }
}

// With an empty list the command still asks and refreshes the status bar, whose counts then show
// as blank text before " files" and " bytes".
TEST_F(ContentSearchTest, EmptyListAndTaggedSearchWithoutTagsOnlyRefreshTheStatusBar) {
    env.host.expectInput("abc");
    SearchSummary s = SearchFilesCommand(m, SearchCommand::AllFiles);
    EXPECT_TRUE(s.asked);
    EXPECT_EQ(s.visited, 0);
    EXPECT_EQ(m.status(1), " files (0 tagged files) ");
    EXPECT_EQ(m.status(2), " bytes  (0 tagged bytes) ");

    env.write("a.txt", "abc");
    addRow("a.txt");
    addRow("a.txt");
    env.host.expectInput("abc");
    s = SearchFilesCommand(m, SearchCommand::Tagged);
    EXPECT_EQ(s.visited, 0);
    EXPECT_EQ(tags(), "--");
    m.files.setAllTagged(true);
    env.host.expectInput("abc");
    EXPECT_EQ(SearchFilesCommand(m, SearchCommand::Untagged).visited, 0);
    EXPECT_EQ(tags(), "TT");
}

// A pipe, a device and a file deleted while the search runs count as not
// matching, are logged once each, and are counted in the last status text.
TEST_F(ContentSearchTest, UnreadableRowsAreCountedLoggedAndUntagged) {
    // Rows are a.txt, the pipe, /dev/zero, gone.txt and z.txt; rows 2 to 4 start tagged, and only
    // a.txt and z.txt can be read and hold the word. The onDoEvents hook deletes gone.txt before
    // its row is reached; later calls find nothing to delete. Each unreadable row loses its tag,
    // so the result is "T---T", and running both commands logs each unreadable path twice, once
    // per run.
    ASSERT_EQ(::mkfifo(env.path("pipe").c_str(), 0600), 0);
    env.write("a.txt", "the word");
    env.write("gone.txt", "the word");
    env.write("z.txt", "the word");
    addRow("a.txt");
    addRow("pipe", true);
    addRow("zero", true, "/dev/");
    addRow("gone.txt", true);
    addRow("z.txt");
    env.host.onDoEvents = [&] { std::remove(env.path("gone.txt").c_str()); };
    m.setCaption("Caption");
    for (SearchCommand which : {SearchCommand::AllFiles, SearchCommand::TextFiles}) {
        env.host.expectInput("WORD");
        SearchSummary s = SearchFilesCommand(m, which);
        EXPECT_EQ(s.unreadable, 3);
        EXPECT_EQ(s.matched, 2);
        EXPECT_EQ(tags(), "T---T");
        EXPECT_EQ(m.status(3), "Caption - 3 file(s) could not be searched (see the log)");
    }
    for (const char* p : {"pipe", "gone.txt"})
        EXPECT_EQ(logCount("Error occurred searching the file " + env.path(p) + " - "), 2) << p;
    EXPECT_EQ(logCount("Error occurred searching the file /dev/zero - not a regular file"), 2);
}

// Halt is answered between files and inside one large file; either way the
// tags set so far stay, the rest keep theirs, and the status bar is recounted.
TEST_F(ContentSearchTest, HaltStopsBetweenFilesAndInsideALargeFile) {
    // big.dat is extended to 8 GiB without writing data, so reading it takes many blocks and many
    // doEvents calls.
    env.write("a.txt", "needle");
    env.write("b.txt", "needle");
    env.write("none.txt", "hay");
    env.write("big.dat", "");
    ASSERT_EQ(::truncate(env.path("big.dat").c_str(), int64_t(8) << 30), 0); // sparse, 8 GiB of zeros
    struct Case {
        const char* name;
        std::vector<std::string> rows;
        int haltAtEvent; // the doEvents call that presses Halt
        const char* tagsAfter;
    } cases[] = {
        {"between files", {"a.txt", "none.txt", "a.txt"}, 2, "TTT"},
        {"inside a large file", {"a.txt", "big.dat", "b.txt"}, 10, "TTT"},
    };
    m.setCaption("Caption");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m.files.clear();
        m.files.totals = {};
        for (const std::string& r : c.rows) addRow(r);
        // Rows 2 and 3 start tagged; a halted command must leave them as they were unless it
        // reached them.
        m.files.setTagged(1, true);
        m.files.setTagged(2, true);
        int events = 0;
        // In the first case Halt is pressed at the second doEvents, after row 1 is done; in the
        // second at the tenth, while big.dat is being read. Either way only row 1 counts as
        // visited, and big.dat keeps its tag even though it was partly searched.
        env.host.onDoEvents = [&] {
            if (++events == c.haltAtEvent) env.host.setHalt(true);
        };
        env.host.expectInput("needle");
        SearchSummary s = SearchFilesCommand(m, SearchCommand::AllFiles);
        // The hook captures this loop's events and c, so it is removed before they go out of
        // scope.
        env.host.onDoEvents = nullptr;
        EXPECT_TRUE(s.halted);
        EXPECT_EQ(s.visited, 1);
        EXPECT_EQ(tags(), c.tagsAfter);
        EXPECT_EQ(events, c.haltAtEvent);
        // The halt flag is cleared again once the command has ended.
        EXPECT_FALSE(env.host.halted());
        EXPECT_EQ(m.status(1), "3 files (" + std::to_string(std::count(c.tagsAfter, c.tagsAfter + 3, 'T')) +
                                   " tagged files) ");
        EXPECT_EQ(m.status(3), "Caption - Operation Halted by user");
    }
}

// A halt flag that is already set when the command starts is not taken as a press: both rows are
// searched and tagged.
TEST_F(ContentSearchTest, HaltPressedBeforeTheSearchDoesNotStopIt) {
    env.write("a.txt", "needle");
    addRow("a.txt");
    addRow("a.txt");
    env.host.setHalt(true);
    env.host.expectInput("needle");
    SearchSummary s = SearchFilesCommand(m, SearchCommand::TextFiles);
    EXPECT_FALSE(s.halted);
    EXPECT_EQ(tags(), "TT");
}

// Tags reach the views as ranges, not one notification per row.
TEST_F(ContentSearchTest, TagsAreAnnouncedInBatches) {
    // Counts calls to rowsChanged; 200 matching rows must produce at most 3 range notifications
    // rather than 200.
    struct Counter : FileListListener {
        int changes = 0;
        void rowsChanged(size_t, size_t) override { ++changes; }
    } counter;
    env.write("a.txt", "needle");
    for (int i = 0; i < 200; ++i) addRow("a.txt");
    m.files.addListener(&counter);
    env.host.expectInput("needle");
    SearchFilesCommand(m, SearchCommand::TextFiles);
    // The listener is a local object, so it must be removed from the list before the test returns.
    m.files.removeListener(&counter);
    EXPECT_EQ(tags(), std::string(200, 'T'));
    EXPECT_LE(counter.changes, 3);
}

} // namespace
