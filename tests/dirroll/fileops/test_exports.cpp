/*
 * Tests the exports built from the model's file list: each byte producer writes through a ByteSink
 * that collect gathers into one string, and the save commands wrap the producers with a file
 * dialog, boxes and the write itself. Rows with commas, quotes, shell characters, a leading =, and
 * folders differing only in case check quoting and ordering; a long list checks that a details
 * table made in several runs keeps its order. BatchTest creates real files and runs the generated
 * sh scripts, and the printout tests check each line's text, point size and placement.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/shell_quote.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/exports.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;

namespace {

// Names a spreadsheet or a shell would trip over.
struct Row {
    std::string path, name, size, modified;
    bool tagged = false;
};
// Rows 1 and 4 are tagged; /data/Music/ and /data/music/ differ only in letter case.
const std::vector<Row> kAwkward = {
    {"/data/a,b/", "say \"hi\".mp3", "     1,234", "2026-12-01 10:00", true},
    {"/data/a,b/", "it's $(echo pwned) `id`.txt", "          5", "2026-12-02 11:00"},
    {"/data/Music/", "=SUM(A1).mp3", "          0", "2026-12-03 12:00"},
    {"/data/music/", "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt", "12,345,678", "2026-12-04 13:00", true},
};

// Clears the list and totals, appends each row with its tag, and adds every row's size text to the
// byte total before the list's own texts are synced with a copy of those totals.
void fill(FileList& f, const std::vector<Row>& rows) {
    f.clear();
    f.totals = {};
    for (const Row& r : rows) {
        FileList::Fields fields{};
        fields[Filename] = r.name;
        fields[Path] = r.path;
        fields[Size] = r.size;
        fields[Modified] = r.modified;
        f.append(fields, 0, r.tagged);
        f.totals.files += 1;
        f.totals.bytes += SizeTextValue(r.size);
    }
    dr::roll::Totals t = f.totals;
    f.syncOwnTexts(t);
}

// Chunks are appended in the order the producer hands them over, so the string is exactly the
// bytes a file would get.
std::string collect(const std::function<void(const ByteSink&)>& produce) {
    std::string out;
    produce([&](std::string_view b) { out.append(b); });
    return out;
}

class ExportsTest : public drtest::EnvTest {
protected:
    ExportsTest() { fill(m.files, kAwkward); }
    MainModel m;
};

// A date line first, then each row's folder and name joined as they are, with no quoting, each
// line ended by CR LF.
TEST_F(ExportsTest, FileNameListHasTheDateLineAndEveryFullPath) {
    EXPECT_EQ(collect([&](const ByteSink& s) { FileNameListBytes(m.files, drtest::kTestNow, s); }),
              "; Dirroll saved on 2026-12-11\r\n"
              "/data/a,b/say \"hi\".mp3\r\n"
              "/data/a,b/it's $(echo pwned) `id`.txt\r\n"
              "/data/Music/=SUM(A1).mp3\r\n"
              "/data/music/\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt\r\n");
}

TEST_F(ExportsTest, FolderListKeepsEachPathOnceCaseSensitive) {
    // Two folders differing only in case are two folders.
    EXPECT_EQ(collect([&](const ByteSink& s) { FolderListBytes(m.files, s); }),
              "/data/a,b/\r\n/data/Music/\r\n/data/music/\r\n");
    // A row with an empty folder adds no line, and a folder seen again later is listed once: only
    // /one/.
    fill(m.files, {{"/one/", "a", "1", ""}, {"", "b", "1", ""}, {"/one/", "c", "1", ""}});
    EXPECT_EQ(collect([&](const ByteSink& s) { FolderListBytes(m.files, s); }), "/one/\r\n");
}

// A field holding a comma or a quote is quoted with inner quotes doubled, a leading = gets a '
// prefix and quotes, shell characters pass untouched, and tagged rows begin with one blank.
TEST_F(ExportsTest, DetailsTableQuotesWhatWouldBreakARowAndDefusesFormulas) {
    const std::string header =
        "FullFilename,Filename,Path,Size,Type,Modified,Created,Accessed,Width,Height,Artist,Title,Album,Owner,\r\n";
    EXPECT_EQ(collect([&](const ByteSink& s) { DetailsTableBytes(m.files, s); }),
              header +
                  // tagged: own text one blank; the size's comma stays inside its field
                  " ,\"say \"\"hi\"\".mp3\",\"/data/a,b/\",\"     1,234\",,2026-12-01 10:00,,,,,,,,,\r\n"
                  ",it's $(echo pwned) `id`.txt,\"/data/a,b/\",          5,,2026-12-02 11:00,,,,,,,,,\r\n"
                  ",\"'=SUM(A1).mp3\",/data/Music/,          0,,2026-12-03 12:00,,,,,,,,,\r\n"
                  " ,\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt,/data/music/,\"12,345,678\",,2026-12-04 13:00,,,,,,,,,\r\n");
    // An empty list still gives the header line.
    fill(m.files, {});
    EXPECT_EQ(collect([&](const ByteSink& s) { DetailsTableBytes(m.files, s); }), header);
}

TEST_F(ExportsTest, DetailsTableOfALongListKeepsEveryRowInListOrder) {
    // Long enough to be made in several runs, on both cores where there are
    // two; one row's name is far longer than the rest.
    std::vector<Row> rows;
    // 70000 rows in 70 folders of 1000; row 40000 gets a 5000-character name so that one row is
    // much longer than the rest.
    for (int i = 0; i < 70000; ++i)
        rows.push_back({"/data/f" + std::to_string(i / 1000) + "/", "file " + std::to_string(i) + ".txt",
                        std::to_string(i), "2026-12-01 10:00"});
    rows[40000].name = std::string(5000, 'x') + ".txt";
    fill(m.files, rows);
    std::string expected =
        "FullFilename,Filename,Path,Size,Type,Modified,Created,Accessed,Width,Height,Artist,Title,Album,Owner,\r\n";
    for (const Row& r : rows) expected += "," + r.name + "," + r.path + "," + r.size + ",,2026-12-01 10:00,,,,,,,,,\r\n";
    const std::string made = collect([&](const ByteSink& s) { DetailsTableBytes(m.files, s); });
    // With both ranges given, std::mismatch stops at the shorter end, so the reported byte is
    // where the texts first part or where one runs out.
    const auto differ = std::mismatch(made.begin(), made.end(), expected.begin(), expected.end());
    EXPECT_EQ(made.size(), expected.size());
    EXPECT_TRUE(made == expected) << "first difference at byte " << (differ.first - made.begin()) << ": "
                                  << made.substr(size_t(differ.first - made.begin()), 80);
}

// The returned count is the number of rows written: the two tagged rows, or all four.
TEST_F(ExportsTest, PlaylistOfTaggedOrAllRows) {
    size_t n = 0;
    EXPECT_EQ(collect([&](const ByteSink& s) { n = PlaylistBytes(m.files, true, s); }),
              "/data/a,b/say \"hi\".mp3\r\n/data/music/\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt\r\n");
    EXPECT_EQ(n, 2u);
    collect([&](const ByteSink& s) { n = PlaylistBytes(m.files, false, s); });
    EXPECT_EQ(n, 4u);
}

// With argument 2 and no row tagged, the command still writes the chosen file, empty, and the Done
// box shows a blank count between "containing" and "files".
TEST_F(ExportsTest, PlaylistWithNoTaggedRowsIsAnEmptyFileAndAnEmptyCount) {
    m.files.setAllTagged(false);
    env.host.expectSaveFile(env.path("none.M3U"));
    env.host.expectBox(Answer::OK, "containing  files\r\ninto the file " + env.path("none.M3U"));
    CreateMP3List(m, 2);
    EXPECT_TRUE(env.exists("none.M3U"));
    EXPECT_EQ(env.read("none.M3U"), "");
    EXPECT_EQ(env.host.boxes.at(0).req.title, "Done");
}

// A name ending in .*.txt, in any letter case, is saved as the name with .txt; only that exact
// ending is changed, so list.*.txt.bak stays as chosen.
TEST_F(ExportsTest, FileListNamedStarDotTxtIsWrittenAsDotTxt) {
    const struct {
        std::string chosen, target;
    } cases[] = {
        {"/x/list.*.txt", "/x/list.txt"},
        {"/x/LIST.*.TXT", "/x/LIST.txt"},
        {"/x/list.txt", "/x/list.txt"},
        {"/x/list.*.txt.bak", "/x/list.*.txt.bak"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileListTarget(c.chosen), c.target) << c.chosen;

    env.host.expectSaveFile(env.path("list.*.txt"));
    SaveListOfFilenames(m);
    EXPECT_TRUE(env.exists("list.txt"));
    EXPECT_FALSE(env.exists("list.*.txt"));
    EXPECT_EQ(env.host.dialogs.at(0).title, "Saving File List");
    EXPECT_EQ(env.host.dialogs.at(0).fileName, "*.txt");
}

// A bare pattern, a pattern inside a folder, an empty answer and a cancelled dialog all name no
// file: nothing is written and no box appears.
TEST_F(ExportsTest, ThePatternOrNothingFromTheDialogWritesNothing) {
    // The pattern given back with a folder names no file either.
    for (auto answer : {std::optional<std::string>("*.DIR"), std::optional<std::string>(env.path("*.DIR")),
                        std::optional<std::string>(""), std::optional<std::string>()}) {
        env.host.expectSaveFile(answer);
        SaveListOfDirectories(m);
    }
    env.host.expectSaveFile(env.path("*.M3U"));
    CreateMP3List(m, 1);
    EXPECT_FALSE(env.exists("*.DIR"));
    EXPECT_FALSE(env.exists("*.M3U"));
    EXPECT_TRUE(env.host.boxes.empty());
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// Every dialog starts in the test folder with its pattern as both name and filter; only the file
// name list has no default extension, so a name typed without one is kept as typed.
TEST_F(ExportsTest, OnlyTheFileNameListKeepsANameTypedWithoutExtension) {
    const struct {
        std::function<void()> run;
        std::string fileName, defaultExt;
    } cases[] = {
        {[&] { SaveListOfFilenames(m); }, "*.txt", ""},
        {[&] { SaveListOfDirectories(m); }, "*.DIR", "DIR"},
        {[&] { SaveListWithDetails(m); }, "*.CSV", "CSV"},
        {[&] { CreateMP3List(m, 1); }, "*.M3U", "M3U"},
    };
    for (const auto& c : cases) {
        env.host.expectSaveFile(std::nullopt);
        c.run();
        const dr::FileDialogRequest& d = env.host.dialogs.back();
        EXPECT_EQ(d.startFolder, env.folder()) << c.fileName;
        EXPECT_EQ(d.fileName, c.fileName);
        EXPECT_EQ(d.filter, c.fileName);
        EXPECT_EQ(d.defaultExt, c.defaultExt) << c.fileName;
    }
}

// Each command is aimed at a folder that does not exist; each must show a box with the system's
// reason and must not create that folder.
TEST_F(ExportsTest, AFailedSaveIsReportedWithItsReasonAndLeavesNothing) {
    // Each command, aimed at a folder that does not exist.
    const std::string target = env.path("missing/out.csv");
    const std::vector<std::function<void()>> commands = {
        [&] { SaveListOfFilenames(m); }, [&] { SaveListOfDirectories(m); }, [&] { SaveListWithDetails(m); }};
    for (const auto& run : commands) {
        env.host.expectSaveFile(target);
        env.host.expectBox(Answer::OK, "could not be saved to " + target + "\r\n");
        run();
    }
    env.host.expectSaveFile(target);
    env.host.expectBox(Answer::OK, "There was a problem creating the MP3 dirroll");
    CreateMP3List(m, 1);
    EXPECT_EQ(env.host.boxes.size(), 4u);
    for (const auto& b : env.host.boxes) EXPECT_NE(b.req.text.find("No such file"), std::string::npos) << b.req.text;
    EXPECT_FALSE(env.exists("missing"));
}

// The old file is 100000 bytes, far longer than the new table, so equality shows nothing of the
// old content remains.
TEST_F(ExportsTest, SavingOverAFileTheUserChoseReplacesItWhole) {
    env.write("old.CSV", std::string(100000, 'x'));
    env.host.expectSaveFile(env.path("old.CSV"));
    SaveListWithDetails(m);
    EXPECT_EQ(env.read("old.CSV"), collect([&](const ByteSink& s) { DetailsTableBytes(m.files, s); }));
}

// ---- Batch scripts --------------------------------------------------------------------

class BatchTest : public drtest::EnvTest {
protected:
    // Real files with awkward names under src/, listed in m.
    void makeFiles() {
        // Each file holds "content of " and its own name, so a copy can be traced back to its
        // source.
        std::vector<Row> rows;
        for (const std::string& name : names) {
            env.write("src/" + name, "content of " + name);
            rows.push_back({env.path("src") + "/", name, "1", ""});
        }
        fill(m.files, rows);
    }
    // Names with commas, quotes, an apostrophe, command substitutions, dollar signs, a leading =
    // or -, a backslash, a tab, a newline and a multi-byte letter.
    const std::vector<std::string> names = {
        "a,b.txt",        "say \"hi\".txt",       "it's.txt",     "$(touch PWNED1).txt",
        "`touch PWNED2`.txt", "$HOME and $1.txt", "=1+1.txt",     "\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9.txt",
        "-n.txt",         "back\\slash.txt",      "tab\there.txt", "new\nline.txt"};
    MainModel m;
};

TEST_F(BatchTest, ScriptRunBySh_DoesExactlyWhatWasAsked) {
    makeFiles();
    env.mkdir("dest");
    const std::string script = env.path("copy all.sh");
    // Each script line is the command, the quoted full path and the quoted destination folder with
    // a trailing slash.
    ASSERT_TRUE(CreateBatchFile(m.files, script, "cp --", dr::ShellQuote(env.path("dest")) + "/"));

    const std::string bytes = env.read("copy all.sh");
    // The script starts with the sh line, has no CR bytes, and is executable by its owner.
    EXPECT_EQ(bytes.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_EQ(bytes.find('\r'), std::string::npos);
    struct stat st{};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    // Run from the program folder, where a command substitution would leave its file.
    const std::string cmd = "cd " + dr::ShellQuote(env.folder()) + " && sh " + dr::ShellQuote(script);
    // Run from the test folder, so a command substitution in a file name that ran would leave its
    // marker file there.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << bytes;
    for (const std::string& name : names) EXPECT_EQ(env.read("dest/" + name), "content of " + name) << name;
    EXPECT_FALSE(env.exists("PWNED1"));
    EXPECT_FALSE(env.exists("PWNED2"));
}

TEST_F(BatchTest, LinesWithEmptyCommandsAreABlankTheQuotedPathAndABlank) {
    fill(m.files, {{"/d/", "it's.txt", "1", ""}, {"/d/", "plain", "1", ""}});
    // With no command and no suffix, a line is a blank, the quoted path and a blank; the
    // apostrophe in it's.txt is written as '\'' inside the single-quoted path.
    EXPECT_EQ(BatchLine(m.files, 0, "", ""), " '/d/it'\\''s.txt' ");
    EXPECT_EQ(collect([&](const ByteSink& s) { BatchScriptBytes(m.files, "", "", s); }),
              "#!/bin/sh\n '/d/it'\\''s.txt' \n '/d/plain' \n");
}

// The overwrite box answered No leaves the old content; answered Yes, the script replaces it, and
// that second box has its own title.
TEST_F(BatchTest, AnExistingFileIsReplacedOnlyAfterYes) {
    fill(m.files, {{"/d/", "x", "1", ""}});
    env.write("b.sh", "keep me");
    env.host.expectBox(Answer::No, env.path("b.sh") + " already exists - overwrite ?");
    EXPECT_FALSE(CreateBatchFile(m.files, env.path("b.sh"), "ls", ""));
    EXPECT_EQ(env.read("b.sh"), "keep me");
    env.host.expectBox(Answer::Yes);
    EXPECT_TRUE(CreateBatchFile(m.files, env.path("b.sh"), "ls", ""));
    EXPECT_EQ(env.read("b.sh"), "#!/bin/sh\nls '/d/x' \n");
    EXPECT_EQ(env.host.boxes.at(1).req.title, "Batch File already exists");
}

TEST_F(BatchTest, AFailedWriteIsReportedWithItsReasonAndLeavesWhatWasThere) {
    fill(m.files, {{"/d/", "x", "1", ""}});
    // A folder that does not exist.
    env.host.expectBox(Answer::OK, "ErrorCreatingBatchFile - " + env.path("missing/b.sh") + "\r\n");
    EXPECT_FALSE(CreateBatchFile(m.files, env.path("missing/b.sh"), "ls", ""));
    EXPECT_FALSE(env.exists("missing"));
    // A folder of that name, with the user's file in it: replacing it is refused.
    env.write("b.sh/keep.txt", "keep me");
    env.host.expectBox(Answer::Yes, env.path("b.sh") + " already exists - overwrite ?");
    env.host.expectBox(Answer::OK, "ErrorCreatingBatchFile - " + env.path("b.sh") + "\r\n");
    EXPECT_FALSE(CreateBatchFile(m.files, env.path("b.sh"), "ls", ""));
    EXPECT_EQ(env.read("b.sh/keep.txt"), "keep me");
    ASSERT_EQ(env.host.boxes.size(), 3u);
    EXPECT_NE(env.host.boxes[0].req.text.find("No such file"), std::string::npos) << env.host.boxes[0].req.text;
    EXPECT_EQ(env.host.boxes[2].req.title, "Batch File Creator");
    EXPECT_NE(env.host.boxes[2].req.text.find("directory"), std::string::npos) << env.host.boxes[2].req.text;
    // Nothing of the failed script is left beside it.
    for (const auto& e : std::filesystem::directory_iterator(env.folder()))
        EXPECT_EQ(e.path().filename().string().find("drtmp"), std::string::npos) << e.path();
}

TEST_F(BatchTest, RunningWithoutATerminalLogsBesideTheScript) {
    makeFiles();
    const std::string script = env.path("run me.sh");
    ASSERT_TRUE(CreateBatchFile(m.files, script, "cat", ""));
    // The command with no terminal, run here and waited for.
    std::vector<std::string> argv = BatchRunCommand(script, "");
    ASSERT_EQ(argv.at(0), "/bin/sh");
    std::string cmd;
    for (const std::string& a : argv) cmd += dr::ShellQuote(a) + " ";
    // The command with no terminal runs the script under /bin/sh and writes its output to the
    // script's name plus .log beside it, here the cat output of every file.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string log = env.read("run me.sh.log");
    for (const std::string& name : names) EXPECT_NE(log.find("content of " + name), std::string::npos) << name;

    // With a terminal program, the same command is handed to it through -e, and the script path
    // stays the last argument.
    std::vector<std::string> term = BatchRunCommand(script, "/usr/bin/x-terminal-emulator");
    EXPECT_EQ(std::vector<std::string>(term.begin(), term.begin() + 3),
              (std::vector<std::string>{"/usr/bin/x-terminal-emulator", "-e", "/bin/sh"}));
    EXPECT_EQ(term.back(), script);
}

// ---- Printout --------------------------------------------------------------------------

std::vector<std::string> texts(const std::vector<PrintLine>& lines) {
    std::vector<std::string> out;
    for (const PrintLine& l : lines) {
        std::string t;
        // Runs of one line are joined with |, so a heading with a title run and a second run reads
        // "title|second".
        for (const PrintRun& r : l) t += (t.empty() ? "" : "|") + r.text;
        out.push_back(t);
    }
    return out;
}

TEST_F(ExportsTest, PrintoutHeadingRowsAndTotals) {
    fill(m.files, {{"/d/", "a.txt", "     1,234", "2026-12-01 10:00"}, {"/d/", "b.txt", "          0", "2026-12-02 11:00"}});
    // The heading line holds the title padded to 24 characters at 13 points on the left plus a
    // 7-point run in the middle; file lines are 8 points, and totals follow after a blank line.
    Printout plain(m.files, "My Files", false, drtest::kTestNow);
    std::vector<PrintLine> lines = plain.allLines();
    EXPECT_EQ(texts(lines), (std::vector<std::string>{
                                "",
                                "My Files                |Printed by Quendal Vidazidev Dirroll",
                                "on Fri, 11-Dec-2026 10:30:00",
                                "",
                                " /d/a.txt      ",
                                " /d/b.txt      ",
                                "",
                                "         Total Files = 2",
                                "         Total Bytes = 1,234",
                            }));
    EXPECT_EQ(lines[1][0], (PrintRun{"My Files" + std::string(16, ' '), 13, PrintPlace::Left}));
    EXPECT_EQ(lines[1][1].pointSize, 7);
    EXPECT_EQ(lines[1][1].place, PrintPlace::Middle);
    EXPECT_EQ(lines[2][0].place, PrintPlace::Middle);
    EXPECT_EQ(lines[4][0].pointSize, 8);

    // With details, each line adds the size in parentheses and the modified date after the path.
    Printout details(m.files, "My Files", true, drtest::kTestNow);
    EXPECT_EQ(texts(details.allLines())[5], " /d/b.txt           (0 bytes)   2026-12-02 11:00");
    EXPECT_EQ(texts(details.allLines())[4], " /d/a.txt           (1,234 bytes)   2026-12-01 10:00");
}

TEST_F(ExportsTest, PrintoutWrapsLongPathsAt120CharactersNeverInsideALetter) {
    const std::string folder = "/" + std::string(100, 'x') + "/";
    std::string name;
    for (int i = 0; i < 30; ++i) name += "\xc3\xa9"; // 30 letters, 60 bytes
    fill(m.files, {{folder, name, "1", ""}});
    std::vector<PrintLine> lines;
    // The line breaks after 18 of the 30 two-byte letters, at byte 36, so no letter is split; the
    // other 12 letters and 6 padding blanks continue on a line starting with a tab and two blanks.
    Printout(m.files, "", false, drtest::kTestNow).item(Printout::kHead, lines);
    ASSERT_EQ(lines.size(), 2u);
    // 102 + 30 + 6 = 138 letters: 120, then 18.
    EXPECT_EQ(lines[0][0].text, " " + folder + std::string(name, 0, 36));
    EXPECT_EQ(lines[1][0].text, "\t  " + std::string(name, 36) + std::string(6, ' '));
}

// Cancel gives no answer, No gives false and Yes gives true; the box is titled "Printing List of
// Files".
TEST_F(ExportsTest, PrintQuestionCancelStops) {
    env.host.expectBox(Answer::Cancel, "Do you want to print the file size and dates as well as the Filename?");
    EXPECT_FALSE(AskPrintDetails().has_value());
    env.host.expectBox(Answer::No);
    EXPECT_EQ(AskPrintDetails(), std::optional<bool>(false));
    env.host.expectBox(Answer::Yes);
    EXPECT_EQ(AskPrintDetails(), std::optional<bool>(true));
    EXPECT_EQ(env.host.boxes[0].req.title, "Printing List of Files");
}

} // namespace
