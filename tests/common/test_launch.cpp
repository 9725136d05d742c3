/*
 * Tests of LaunchDocument, RunProgramAndWait and splitCommandLine. Most run against a FakePlatform
 * that records opened targets and waited argument lists and returns the codes a test sets; the
 * last test uses the real platform. A failing open becomes an OK message box and a log line. A
 * success is logged only when the routine log level lets it through.
 */
#include <chrono>

#include "common/launch.h"
#include "platform/platform.h"
#include "support/fake_platform.h"
#include "support/test_env.h"

using namespace dr;
using drtest::EnvTest;

namespace {

class LaunchTest : public EnvTest {
protected:
    drtest::FakePlatform fake;
};

} // namespace

// Each code maps to fixed text, and file-not-found adds the target after CRLF. Codes with no entry
// give "Unknown error", and the box title is empty. Every call reaches the platform, and the log
// gets a failure line.
TEST_F(LaunchTest, FailureCodesShowTheirMessage) {
    const std::string target = "/data/report.xyz";
    const std::pair<int, std::string> cases[] = {
        {launch::kFileNotFound, "File not found\r\n" + target},
        {launch::kPathNotFound, "Path not found"},
        {launch::kAccessDenied, "Access denied"},
        {8, "Out of memory"},
        {launch::kBadExe, "Invalid EXE file or error in EXE image"},
        {26, "A sharing violation occurred"},
        {27, "Incomplete or invalid file association"},
        {28, "DDE Time out"},
        {29, "DDE transaction failed"},
        {30, "DDE busy"},
        {launch::kNoAssociation, "No association for file extension"},
        {launch::kNoOpener, "No program to open documents is installed.\r\nInstall xdg-utils (it provides xdg-open)."},
        {32, "DLL not found"},
        {launch::kUnknown, "Unknown error"},
        {1, "Unknown error"},
        {17, "Unknown error"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        fake.openResult = code;
        env.host.expectBox(Answer::OK);
        LaunchDocument(target, false, "--x");
        ASSERT_FALSE(env.host.boxes.empty());
        EXPECT_EQ(env.host.boxes.back().req.text, text);
        EXPECT_EQ(env.host.boxes.back().req.buttons, Buttons::OK);
        EXPECT_EQ(env.host.boxes.back().req.title, ""); // the program's title
    }
    EXPECT_EQ(fake.opened.size(), std::size(cases));
    EXPECT_EQ(fake.opened.front(), target);
    EXPECT_EQ(fake.openParams.front(), "--x");
    std::string log = env.read("dirroll.log");
    EXPECT_NE(log.find(", Failed to ShellExecute '" + target + "'\r\n"), std::string::npos);
}

// An empty target opens nothing. With the default routine level the success line is filtered out;
// setting routineLogLevel to 0 writes it with date, time, host and user.
TEST_F(LaunchTest, SuccessLogsAtTheRoutineLevel) {
    LaunchDocument("", true);
    EXPECT_TRUE(fake.opened.empty()); // an empty target does nothing

    LaunchDocument("https://example.org/", true);
    EXPECT_EQ(fake.opened.size(), 1u);
    EXPECT_FALSE(env.exists("dirroll.log")); // level 3, filtered in the main program
    EXPECT_TRUE(env.host.boxes.empty());

    rt().routineLogLevel = 0; // the client's setting
    LaunchDocument("/data/a.txt");
    EXPECT_EQ(env.read("dirroll.log"), "2026-12-11, 10:30:00, testpc, tester, Successfully ShellExecute '/data/a.txt'\r\n");
}

// The text is split into arguments, with quotes grouping words and punctuation staying attached.
// The ';' and the words after it are passed as arguments rather than run, and the fake's three
// pumps show up as three event runs. A blank command returns -1 without reaching the platform.
TEST_F(LaunchTest, RunProgramAndWaitSplitsWithoutAShell) {
    fake.waitResult = 7;
    fake.waitPumps = 3;
    EXPECT_EQ(RunProgramAndWait(R"(/opt/chronal/extract "/data/my files", a.txt; rm -rf x)"), 7);
    ASSERT_EQ(fake.waited.size(), 1u);
    EXPECT_EQ(fake.waited[0],
              (std::vector<std::string>{"/opt/chronal/extract", "/data/my files,", "a.txt;", "rm", "-rf", "x"}));
    EXPECT_EQ(env.host.doEventsCount, 3); // events run while it waits
    EXPECT_EQ(RunProgramAndWait("   "), -1);
    EXPECT_EQ(fake.waited.size(), 1u);
}

// Blanks and tabs separate arguments, and quotes group text and may join parts. A doubled quote
// inside quotes yields one quote, and backslash-quote yields a quote. Two backslashes before a
// quote yield one, and other backslashes stay. An unclosed quote runs to the end, and an empty
// line gives no arguments.
TEST(CommandLine, SplitsLikeTheOriginalSystem) {
    using V = std::vector<std::string>;
    const std::pair<const char*, V> cases[] = {
        {"a b\tc", {"a", "b", "c"}},
        {"  lead  trail  ", {"lead", "trail"}},
        {R"("a b" c)", {"a b", "c"}},
        {R"(x"y z"w)", {"xy zw"}},
        {R"("" b)", {"", "b"}},
        {R"("say ""hi""")", {R"(say "hi")"}},
        {R"(a\"b)", {R"(a"b)"}},
        {R"(a\\"b c")", {R"(a\b c)"}},
        {R"(C:\dir\file.txt)", {R"(C:\dir\file.txt)"}},
        {R"("unclosed quote)", {"unclosed quote"}},
        {"", {}},
    };
    for (const auto& [line, want] : cases) EXPECT_EQ(splitCommandLine(line), want) << line;
}

// The real platform: the wait sleeps in short slices instead of spinning.
TEST_F(EnvTest, RunProgramAndWaitWaitsInSlices) {
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgramAndWait("sleep 0.3"), 0);
    // The elapsed time bounds the event count: at most one run per five milliseconds, plus one.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_GE(ms, 290);
    EXPECT_GT(env.host.doEventsCount, 0);
    // A busy poll would let events run many thousand times; waits of at least
    // a few milliseconds between them hold however loaded the machine is.
    EXPECT_LE(env.host.doEventsCount, ms / 5 + 1);
    // The child's exit code is returned, and a program that cannot start gives -1.
    EXPECT_EQ(RunProgramAndWait("sh -c \"exit 3\""), 3);
    EXPECT_EQ(RunProgramAndWait(env.path("no-such-program")), -1);
}
