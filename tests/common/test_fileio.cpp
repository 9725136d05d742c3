/*
 * Tests cFileIO together with clsArray and RegularFileReader. cFileIO is opened with a mode word
 * (INPUT, OUTPUT or append, in any letter case) and read with moreData and getLine. It is written
 * with printLine, appendLine and dumpArray. It reports failures through message boxes that the
 * fixture's scripted host answers, and through dirroll.log lines. clsArray is a 1-based list with
 * parsing, lookup, and loading from and saving to disk. RegularFileReader reads only regular
 * files, and only up to the size they had when opened.
 */
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "common/fileio.h"
#include "common/runtime.h"
#include "support/test_env.h"

using namespace dr;
using drtest::EnvTest;

namespace {

using V = std::vector<std::string>;

// Appends through stdio, so the change is made outside a reader that already has the file open.
void writeFileAppend(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}
// The prefix the fixture's log lines begin with; expected log text is built from it.
const std::string kStamp = "2026-12-11, 10:30:00, testpc, tester, ";

// The lines the usual loop sees: while moreData, getLine.
V readLoop(const std::string& path) {
    cFileIO f(path);
    V lines;
    // An open failure returns no lines at all, unlike an empty file, which still yields one empty
    // line.
    if (!f.openFile("INPUT")) return lines;
    while (f.moreData()) lines.push_back(f.getLine());
    return lines;
}

} // namespace

// The plain loop always ends with one empty line, whether or not the file ends with a line end; an
// empty file yields only that line.
TEST_F(EnvTest, FileReadLoopEndsWithOneEmptyLine) {
    const std::string longLine(200000, 'L');
    const std::string atBoundary(64 * 1024 - 1, 'x'); // CR ends one read chunk, LF starts the next
    struct Case {
        const char* what;
        std::string content;
        V want;
    } cases[] = {
        {"CR LF lines", "a\r\nb\r\nc\r\n", {"a", "b", "c", ""}},
        {"empty file", "", {""}},
        {"mixed line ends, no final one", "a\nb\rc\r\nd", {"a", "b", "c", "d", ""}},
        {"blank lines stay", "a\r\n\r\n\nb", {"a", "", "", "b", ""}},
        {"CR LF split between reads", atBoundary + "\r\ny", {atBoundary, "y", ""}},
        {"a line longer than a read", longLine, {longLine, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        env.write("lines.txt", c.content);
        EXPECT_EQ(readLoop(env.path("lines.txt")), c.want);
    }

    // The reusing form reports the final empty line as the end.
    env.write("lines.txt", "a\r\nb");
    cFileIO f(env.path("lines.txt"));
    ASSERT_TRUE(f.openFile("input"));
    std::string line;
    V got;
    while (f.getLine(line)) got.push_back(line);
    EXPECT_EQ(got, (V{"a", "b"}));
    EXPECT_FALSE(f.moreData());

    env.write("lines.txt", "a\r\nb\r\n");
    // Each line read, the final empty one included, is followed by the separator: a, b and the
    // empty line give a CR LF b CR LF CR LF.
    EXPECT_EQ(cFileIO(env.path("lines.txt")).LoadFileToString("\r\n"), "a\r\nb\r\n\r\n");
}

TEST_F(EnvTest, FileOpenModesAndFailures) {
    const std::string path = env.path("out.txt");
    {
        cFileIO f(path);
        ASSERT_TRUE(f.openFile("OUTPUT"));
        f.printLine("one");
        f.closeFile();
        ASSERT_TRUE(f.openFile("append")); // the mode in small letters
        f.printLine("two");
    } // the destructor closes (and writes out) the file
    // printLine ends each line with CR LF, and reopening in append mode keeps the first line.
    EXPECT_EQ(env.read("out.txt"), "one\r\ntwo\r\n");
    {
        cFileIO f(path);
        ASSERT_TRUE(f.openFile("Output"));
        std::string big(1000, 'b');
        for (int i = 0; i < 300; ++i) f.printLine(big); // more than one buffer
    }
    // 300 lines of 1000 bytes plus CR LF give 300600 bytes, all written out when the destructor
    // closes the file.
    EXPECT_EQ(env.read("out.txt").size(), 300u * 1002u);

    // An unknown mode opens nothing.
    env.host.expectBox(Answer::OK, "Invalid method of opening file");
    cFileIO bad(path);
    EXPECT_FALSE(bad.openFile("BINARY"));
    EXPECT_FALSE(bad.isOpen());
    EXPECT_FALSE(bad.moreData());
    EXPECT_EQ(bad.getLine(), "");

    // A failed open is logged at level 0, unless errors are ignored.
    cFileIO missing(env.path("missing.txt"));
    // With errors ignored, the failed open writes no log; the folder case below also fails
    // quietly.
    EXPECT_FALSE(missing.openFile("INPUT", true));
    EXPECT_FALSE(env.exists("dirroll.log"));
    EXPECT_FALSE(missing.openFile("INPUT"));
    // Without that flag the failure is logged, with the strerror text after Err =.
    EXPECT_EQ(env.read("dirroll.log"), kStamp + "cFileIO - An error occurred opening the file " +
                                           env.path("missing.txt") + "\r\nErr = No such file or directory\r\n");
    env.mkdir("folder");
    EXPECT_FALSE(cFileIO(env.path("folder")).openFile("INPUT", true));
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(EnvTest, FileWriteErrorsShowTheirBoxUnlessSilent) {
    cFileIO closed(env.path("x.txt"));
    // Printing to a file never opened shows one box; the call with true is silent, so one queued
    // box covers both calls.
    env.host.expectBox(Answer::OK, "An error occurred printing to file " + env.path("x.txt") + "\r\nErr = ");
    closed.printLine("nowhere");
    closed.printLine("nowhere", true);
    EXPECT_FALSE(env.exists("x.txt"));

    env.mkdir("folder");
    cFileIO folder(env.path("folder"));
    env.host.expectBox(Answer::OK, "An error occurred appending to file " + env.path("folder") + "\r\nErr = ");
    folder.appendLine("line");
    folder.appendLine("line", true);
    // dumpArray appends as well and shows the appending box once, making three boxes in all.
    env.host.expectBox(Answer::OK, "An error occurred appending to file ");
    folder.dumpArray(V{"", "a"});
    EXPECT_TRUE(env.host.scriptUsedUp());
    EXPECT_EQ(env.host.boxes.size(), 3u);
}

TEST_F(EnvTest, AFullDiskIsReportedWhenTheLinesReachTheFile) {
    cFileIO full("/dev/full");
    ASSERT_TRUE(full.openFile("OUTPUT"));
    // The line is buffered, so /dev/full reports ENOSPC only when closeFile writes it out, and the
    // box is expected there.
    full.printLine("lost");
    env.host.expectBox(Answer::OK, "An error occurred printing to file /dev/full\r\nErr = No space left on device");
    full.closeFile();
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(EnvTest, FileAppendAndDumpOpenWhenNeeded) {
    cFileIO f(env.path("a.txt"));
    f.appendLine("first");
    f.appendLine("second");
    // appendLine opens, appends and closes each time, leaving the object closed.
    EXPECT_FALSE(f.isOpen());
    // dumpArray skips the first element, as item 0 of a 1-based list, and items that are empty or
    // only spaces; the rest get the prefix.
    f.dumpArray(V{"never", "a", "  ", "", "b"}, false, "> ");
    EXPECT_EQ(env.read("a.txt"), "first\r\nsecond\r\n> a\r\n> b\r\n");

    ASSERT_TRUE(f.openFile("OUTPUT"));
    // With the file open in OUTPUT mode, appendLine and dumpArray write into it; OUTPUT truncated
    // the file, so the earlier lines are gone.
    f.appendLine("into the open file");
    f.dumpArray(V{"never", "c"});
    EXPECT_TRUE(f.isOpen());
    f.closeFile();
    EXPECT_EQ(env.read("a.txt"), "into the open file\r\nc\r\n");

    EXPECT_TRUE(f.Exists());
    f.Clear();
    EXPECT_FALSE(f.Exists());
    f.Clear(); // a missing file is no error
    env.write(".hidden", "h");
    EXPECT_TRUE(cFileIO(env.path(".hidden")).Exists());
    env.mkdir("dir");
    // Exists is true for a hidden file and false for a folder.
    EXPECT_FALSE(cFileIO(env.path("dir")).Exists());
}

TEST_F(EnvTest, FileReadErrorOffersRetryAndIgnore) {
    // Reading this process's memory from address 0 fails with an I/O error.
    cFileIO f("/proc/self/mem");
    ASSERT_TRUE(f.openFile("INPUT"));
    // The first box is answered Retry and the next one Ignore; after that getLine gives an empty
    // line.
    env.host.expectBox(Answer::Retry, "An error occurred reading from the file /proc/self/mem\r\nErr = ");
    env.host.expectBox(Answer::Ignore, "Click OK to resume");
    EXPECT_EQ(f.getLine(), "");
    EXPECT_FALSE(f.moreData()); // an ignored error ends the read loop
    EXPECT_EQ(env.host.boxes.size(), 2u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Error reading from File");
    EXPECT_EQ(env.host.boxes[0].req.buttons, Buttons::AbortRetryIgnore);
    EXPECT_EQ(defaultAnswer(env.host.boxes[0].req), Answer::Ignore); // unattended runs go on
}

TEST_F(EnvTest, FileWaitPausesAndTimesOut) {
    // Level 1 is set so the wait's outcome lines are logged; they are checked at the end.
    rt().logLevel = 1;
    const std::string path = env.path("late.txt");
    // Each wait step lets events run; the test's clock moves a second per step.
    int steps = 0;
    env.host.onDoEvents = [&] {
        ++steps;
        env.clock.advanceMillis(1000);
    };
    cFileIO f(path);
    // Each of the five attempts pumps events once, so the hook runs five times and the clock moves
    // five seconds; busy is cleared again on return.
    EXPECT_FALSE(f.waitUntilFileCanBeOpened(5));
    EXPECT_EQ(steps, 5);
    EXPECT_FALSE(env.host.busy);

    env.host.onDoEvents = [&] {
        // The counter goes on from 5, so the file appears on the second step of the next wait,
        // logged as 2 attempts; the third wait finds it at once, with 0 attempts.
        if (++steps == 7) drtest::writeFile(path, "now");
    };
    EXPECT_TRUE(f.waitUntilFileCanBeOpened(5));
    EXPECT_TRUE(f.waitUntilFileCanBeOpened(5));
    EXPECT_EQ(env.read("dirroll.log"),
              kStamp + "FAIL - waitUntilFileCanOpened Timed out waiting for file to be opened after 5 attempts for file " +
                  path + "\r\n" + kStamp + "SUCCESS - waitUntilFileCanOpened took 2 attempts for " + path + "\r\n" +
                  kStamp + "SUCCESS - waitUntilFileCanOpened took 0 attempts for " + path + "\r\n");
}

// With blanks kept, empty fields count, and Count reports 99 with the items past the text empty.
// Without blanks, empty and space-only fields are dropped, items are trimmed, and Count is the
// number kept.
TEST_F(EnvTest, ArrayParsesRecordLines) {
    struct Case {
        const char* text;
        bool blanks;
        V first; // the leading items
        size_t count;
    } cases[] = {
        {"a;;b", true, {"a", "", "b", ""}, 99},
        {"a;;b", false, {"a", "b"}, 2},
        {"a;;b;", true, {"a", "", "b", ""}, 99},
        {"a;;b;", false, {"a", "b"}, 2},
        {" x ; y ;  ", false, {"x", "y"}, 2},
        {"", false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        clsArray a;
        a.CreateByParsingText(c.text, ";", c.blanks);
        EXPECT_EQ(a.Count(), c.count);
        for (size_t i = 0; i < c.first.size(); ++i) EXPECT_EQ(a.Item(i + 1), c.first[i]) << i;
    }
    // More than 99 fields: the first 99 stay, no box.
    std::string many;
    // 120 fields each ending in |, of which only 1 to 99 are kept.
    for (int i = 1; i <= 120; ++i) many += std::to_string(i) + "|";
    clsArray a;
    a.CreateByParsingText(many, "|", false);
    EXPECT_EQ(a.Count(), 99u);
    EXPECT_EQ(a.Item(99), "99");
    EXPECT_TRUE(env.host.boxes.empty());
}

TEST_F(EnvTest, ArrayItemsAndLookup) {
    clsArray a;
    a.Add("Alpha");
    a.Add("beta");
    // Add with a position shows this box and still appends, so Gamma becomes item 3.
    env.host.expectBox(Answer::OK, "ndx isnt setup to add at specific point yet");
    a.Add("Gamma", 5);
    EXPECT_EQ(a.Count(), 3u);
    EXPECT_EQ(a.Item(3), "Gamma");
    // Items are 1-based: 0 and positions past the count read as empty, while setItem throws
    // out_of_range for them.
    EXPECT_EQ(a.Item(0), "");
    EXPECT_EQ(a.Item(4), "");
    a.setItem(2, "BETA");
    EXPECT_THROW(a.setItem(4, "x"), std::out_of_range);
    EXPECT_THROW(a.setItem(0, "x"), std::out_of_range);

    struct Case {
        const char* text;
        bool caseSensitive;
        size_t want;
    } cases[] = {{"beta", false, 2}, {"beta", true, 0}, {"BETA", true, 2}, {"alph", false, 0}, {"", false, 0}};
    // The search runs up to item 3 and gives 0 when nothing matches; alph does not match Alpha, so
    // only whole items count, and an empty text matches nothing.
    for (const Case& c : cases) EXPECT_EQ(a.GetIndexByText(c.text, 3, c.caseSensitive), c.want) << c.text;
    // init empties the list; the 10 does not show in Count.
    a.init(10);
    EXPECT_EQ(a.Count(), 0u);
}

TEST_F(EnvTest, ArrayDiskRoundTrip) {
    env.write("in.txt", "one\r\ntwo\nthree\r\n");
    clsArray a;
    a.Add("kept");
    env.host.expectBox(Answer::OK, "Read in 4 lines \r\n from file " + env.path("in.txt"));
    // Loading appends to what is held: three lines plus the final empty line give 4, and the box
    // reports that count.
    EXPECT_EQ(a.LoadFromDisk(env.path("in.txt"), true), 4); // the final empty line counts
    EXPECT_EQ(a.items(), (V{"kept", "one", "two", "three", ""}));

    a.SaveToDisk(env.path("out.txt"));
    // Each item, the empty last one included, is saved with CR LF.
    EXPECT_EQ(env.read("out.txt"), "kept\r\none\r\ntwo\r\nthree\r\n\r\n");

    env.host.expectBox(Answer::OK, "Error loading file from disk to Array\r\nNo such file");
    // A failed load returns -1, shows a box and keeps the five items.
    EXPECT_EQ(a.LoadFromDisk(env.path("missing.txt")), -1);
    EXPECT_EQ(a.Count(), 5u);
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(EnvTest, RegularFileReaderReadsRegularFilesUpToTheirSizeOnly) {
    env.write("a.bin", "0123456789");
    RegularFileReader r(env.path("a.bin"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.size(), 10u);
    char buf[16] = {};
    EXPECT_TRUE(r.readAt(6, buf, 4));
    EXPECT_EQ(std::string(buf, 4), "6789");
    // readAt fails rather than returning fewer bytes when the range passes the size: 7 plus 4 is
    // 11, past 10.
    EXPECT_FALSE(r.readAt(7, buf, 4)) << "past the size";
    // Bytes added after opening are not read.
    writeFileAppend(env.path("a.bin"), "more");
    std::string all;
    // read starts from the beginning in pieces of 3 and stops at the size taken at open, so the
    // appended bytes are not seen.
    for (ssize_t n; (n = r.read(buf, 3)) > 0;) all.append(buf, size_t(n));
    EXPECT_EQ(all, "0123456789");

    env.mkdir("folder");
    // A folder, a device, a missing path and an empty path each fail to open, give a reason and
    // allow no reads.
    for (const std::string& p : {env.path("folder"), std::string("/dev/null"), env.path("missing"), std::string()}) {
        RegularFileReader no(p);
        EXPECT_FALSE(no.ok()) << p;
        EXPECT_FALSE(no.error().empty()) << p;
        EXPECT_FALSE(no.readAt(0, buf, 1)) << p;
    }
}
