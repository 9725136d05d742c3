/*
 * Tests the strings view. StringsScanner picks runs of printable bytes out of binary data and
 * writes runs of four or more bytes each followed by CR LF. A file that is wholly printable comes
 * out whole, with no line end. ExtractStrings feeds a file to the scanner block by block, pumping
 * events between blocks. It asks before files over kStringsLargeFile, stops on a halt, and refuses
 * an empty path or a source it cannot read. ExtractStringsToFile puts the output in a private work
 * folder that goes away with the result, and viewGate runs a request made mid-run after the
 * current one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "dirroll/viewers/strings_view.h"
#include "dirroll/viewers/view_gate.h"
#include "support/test_env.h"

using namespace dr;
using namespace dr::roll;
using drtest::EnvTest;

namespace {

// finish flushes a run still pending at the end of the input, such as "tail" in the last case.
std::string scan(const std::string& bytes) {
    StringsScanner s;
    std::string out;
    s.feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
    s.finish(out);
    return out;
}

// The scanner fed one byte at a time gives what it gives fed whole.
std::string scanByteWise(const std::string& bytes) {
    StringsScanner s;
    std::string out;
    for (char c : bytes) s.feed(reinterpret_cast<const uint8_t*>(&c), 1, out);
    s.finish(out);
    return out;
}

} // namespace

// The cases fix the byte limits: bytes 31 and 127 are printable, while 30, 128, 255, tab, CR and
// LF break a run. In the last case "xy" is too short and the doubled NUL adds nothing. "tail" is
// kept even without a following break.
TEST(StringsScanner, RunRules) {
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string in, out;
    } cases[] = {
        {"all printable and short: whole, no line end", "abc", "abc"},
        {"all printable and long: whole, no line end", "abcdefgh", "abcdefgh"},
        {"empty file", "", ""},
        {"three characters then NUL: too short", "abc" + nul, ""},
        {"four characters then NUL", "abcd" + nul, "abcd\r\n"},
        {"CR LF ends a run", "abcd\r\nefgh", "abcd\r\nefgh\r\n"},
        {"a bare LF ends a run too", "abcd\nefgh", "abcd\r\nefgh\r\n"},
        {"tab ends a run", "abcd\tefgh", "abcd\r\nefgh\r\n"},
        {"byte 128 ends a run", "abcd\x80" "efgh", "abcd\r\nefgh\r\n"},
        {"byte 255 ends a run", "abcd\xff" "efgh", "abcd\r\nefgh\r\n"},
        {"byte 127 is printable", "ab\x7f" "d" + nul, "ab\x7f" "d\r\n"},
        {"byte 31 is printable", "ab\x1f" "d" + nul, "ab\x1f" "d\r\n"},
        {"byte 30 is not", "ab\x1e" "d" + nul, ""},
        {"runs between breaks", nul + "xy" + nul + "long run" + nul + nul + "tail", "long run\r\ntail\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(scan(c.in), c.out) << c.what;
        // Feeding one byte at a time must give the same output, so a run may span any number of
        // feed calls.
        EXPECT_EQ(scanByteWise(c.in), c.out) << c.what << " (byte-wise)";
    }
}

class StringsTest : public EnvTest {
protected:
    // An empty name is passed as an empty path, to reach the no-file branch. The callback appends
    // each piece and returns true to go on, and block sets how many bytes are read per step.
    std::string extract(const std::string& name, StringsEnd* end = nullptr, size_t block = 1 << 20) {
        std::string out;
        StringsOptions o;
        o.blockSize = block;
        StringsEnd e = ExtractStrings(
            name.empty() ? "" : env.path(name),
            [&out](std::string_view piece) {
                out += piece;
                return true;
            },
            o);
        if (end) *end = e;
        return out;
    }
};

// The box text shows that kStringsLargeFile is 950,000. A file of exactly that size runs without a
// box, and one byte more asks first. A wholly printable file gives output as long as itself.
TEST_F(StringsTest, TheLargeFileQuestionStartsAboveTheThreshold) {
    env.write("exact.bin", std::string(kStringsLargeFile, 'a'));
    StringsEnd end{};
    EXPECT_EQ(extract("exact.bin", &end).size(), kStringsLargeFile);
    EXPECT_EQ(end, StringsEnd::Done);
    EXPECT_TRUE(env.host.boxes.empty());

    env.write("over.bin", std::string(kStringsLargeFile + 1, 'a'));
    env.host.expectBox(Answer::Yes,
                       "This file is 950,001 bytes long, and it may take a LONG time to process. Are you sure you "
                       "want to continue?");
    EXPECT_EQ(extract("over.bin", &end).size(), kStringsLargeFile + 1);
    ASSERT_EQ(env.host.boxes.size(), 1u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Strings on Large File Warning");
    EXPECT_EQ(env.host.boxes[0].req.buttons, Buttons::YesNo);

    // Answering No gives empty output and the Declined end.
    env.host.expectBox(Answer::No);
    EXPECT_EQ(extract("over.bin", &end), "");
    EXPECT_EQ(end, StringsEnd::Declined);
}

TEST_F(StringsTest, NoPathSaysSoAndAnUnreadableSourceGivesNothing) {
    // Only the empty path raises a box, with a single OK button. The missing file and the FIFO end
    // as Unreadable, without a box and without waiting on the pipe, and the host is left not busy.
    env.host.expectBox(Answer::OK, "No file selected to view strings on");
    StringsEnd end{};
    EXPECT_EQ(extract("", &end), "");
    EXPECT_EQ(end, StringsEnd::NoFile);

    EXPECT_EQ(extract("missing.bin", &end), "");
    EXPECT_EQ(end, StringsEnd::Unreadable);
    ASSERT_EQ(::mkfifo(env.path("pipe").c_str(), 0600), 0);
    EXPECT_EQ(extract("pipe", &end), ""); // refused, never waited on
    EXPECT_EQ(end, StringsEnd::Unreadable);
    EXPECT_FALSE(env.host.busy);
}

// word0 to word9 take 6 bytes each with their NUL, and word10 to word49 take 7. That is 340 bytes,
// or about 49 blocks of 7, so well over 20 event pumps. The output must match the one-block
// result, which proves runs survive block edges.
TEST_F(StringsTest, RunsAcrossBlockEdgesAndEventsBetweenBlocks) {
    std::string content;
    for (int i = 0; i < 50; ++i) content += "word" + std::to_string(i) + std::string(1, '\0');
    env.write("prog.bin", content);
    std::string whole = extract("prog.bin");
    const int before = env.host.doEventsCount;
    EXPECT_EQ(extract("prog.bin", nullptr, 7), whole);
    EXPECT_GT(env.host.doEventsCount - before, 20);
    EXPECT_EQ(whole.substr(0, 14), "word0\r\nword1\r\n");
}

TEST_F(StringsTest, HaltEndsTheRunWithWhatWasMade) {
    env.write("prog.bin", std::string(4000, 'a') + std::string(1, '\0') + std::string(4000, 'b'));
    // The halt is set at the first event pump, which comes after the first 1000-byte block. The
    // output is that block's unfinished run of "a" with no line end, and the halt flag is cleared
    // again.
    env.host.onDoEvents = [this] { env.host.setHalt(true); };
    StringsEnd end{};
    std::string out = extract("prog.bin", &end, 1000);
    EXPECT_EQ(end, StringsEnd::Halted);
    EXPECT_EQ(out, std::string(1000, 'a'));
    EXPECT_FALSE(env.host.halted());
}

TEST_F(StringsTest, AClickDuringTheRunIsShownAfterItAndTheOldOutputDropped) {
    env.write("one.bin", std::string(3000, 'a') + std::string(1, '\0'));
    env.write("two.bin", "second" + std::string(1, '\0'));
    std::vector<std::pair<std::string, StringsEnd>> shown;
    ViewGate& gate = viewGate();
    std::function<void(const std::string&)> show = [&](const std::string& path) {
        StringsOptions o;
        o.blockSize = 1000;
        StringsFile f = ExtractStringsToFile(path, o);
        shown.emplace_back(f.path.empty() ? "" : drtest::readFile(f.path), f.end);
    };
    bool clicked = false;
    // The first time events are pumped during the first run, a second request arrives through the
    // gate, as a click would.
    env.host.onDoEvents = [&] {
        if (clicked) return;
        clicked = true;
        gate.request(env.path("two.bin"), show); // the click arrives during the first run
    };
    // The first run must end Stale with no file to show. Only after it does the gate run the
    // second request to Done. The gate is idle once both have run.
    gate.request(env.path("one.bin"), show);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].second, StringsEnd::Stale);
    EXPECT_EQ(shown[0].first, "");
    EXPECT_EQ(shown[1].second, StringsEnd::Done);
    EXPECT_EQ(shown[1].first, "second\r\n");
    EXPECT_FALSE(gate.running());
}

TEST_F(StringsTest, OutputGoesToAPrivateWorkFileThatGoesWithIt) {
    env.write("prog.bin", "hello world" + std::string(1, '\0'));
    // A link planted where the old program wrote its work file is left alone.
    env.write("victim.txt", "precious");
    // A symlink named ~temp00.str waits in the test folder. The work file must be written
    // elsewhere so that victim.txt keeps its content.
    ASSERT_EQ(::symlink(env.path("victim.txt").c_str(), env.path("~temp00.str").c_str()), 0);
    std::string path;
    {
        StringsFile f = ExtractStringsToFile(env.path("prog.bin"));
        ASSERT_EQ(f.end, StringsEnd::Done);
        path = f.path;
        EXPECT_EQ(drtest::readFile(path), "hello world\r\n");
        EXPECT_EQ(path.find(env.folder()), std::string::npos); // not in the program folder
        struct stat st{};
        // The work file lies outside the test folder, in a folder only its owner may read.
        ASSERT_EQ(::stat(f.folder->path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
    // When f goes out of scope at the closing brace, the work file is removed with it.
    EXPECT_NE(::access(path.c_str(), F_OK), 0);
    EXPECT_EQ(env.read("victim.txt"), "precious");

    // A large file declined leaves no file, so nothing stale can be shown.
    env.write("big.bin", std::string(kStringsLargeFile + 1, 'x'));
    env.host.expectBox(Answer::No);
    // A declined large file leaves no path and no folder, so nothing stale can be shown.
    StringsFile declined = ExtractStringsToFile(env.path("big.bin"));
    EXPECT_EQ(declined.end, StringsEnd::Declined);
    EXPECT_EQ(declined.path, "");
    EXPECT_EQ(declined.folder, nullptr);
}
