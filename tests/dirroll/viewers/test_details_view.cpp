/*
 * Tests the file details report: its header, the type section chosen from the extension, ELF facts
 * for shared libraries and executables, and the optional history section. The history section
 * comes from an external tool named in the settings. Small files are built byte by byte here, and
 * DetailsReport or ReadElfFacts are called on them. The history tests replace the tool with a
 * shell script and drive the view gate through the host's onDoEvents callback, which runs while a
 * report waits on the tool. They check cancellation, superseded requests and the private output
 * file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/pe_fixture.h"
#include "common/versioninfo.h"
#include "dirroll/core/startup.h"
#include "dirroll/viewers/chronal.h"
#include "dirroll/viewers/details_view.h"
#include "dirroll/viewers/elf_info.h"
#include "dirroll/viewers/view_gate.h"
#include "support/test_env.h"

using namespace dr;
using namespace dr::roll;
using drtest::EnvTest;

namespace {

// Writes the low `bytes` bytes of v at offset at, least significant first, zero-filling the string
// if it is too short. For example, put(b, 16, 3, 2) stores 03 00.
void put(std::string& b, size_t at, uint64_t v, int bytes) {
    if (b.size() < at + bytes) b.resize(at + bytes, '\0');
    for (int i = 0; i < bytes; ++i) b[at + i] = char((v >> (8 * i)) & 0xff);
}

// A small 64-bit little-endian shared library: one loaded segment over the
// whole file, a dynamic section naming its soname, and a GNU build-id note.
std::string elfLibrary(bool withInterp = false) {
    // The image is 0x200 bytes of zeros, filled in at fixed offsets.
    std::string b(0x200, '\0');
    b.replace(0, 4, "\x7f" "ELF");
    b[4] = 2, b[5] = 1, b[6] = 1;
    put(b, 16, 3, 2);    // shared object
    put(b, 18, 62, 2);   // x86-64
    put(b, 32, 64, 8);   // program headers
    put(b, 54, 56, 2);
    // With a fourth program header, ReadElfFacts reports the file as a position-independent
    // executable, as checked by the ElfFacts test.
    const int n = withInterp ? 4 : 3;
    put(b, 56, n, 2);
    // Fills program header i: the type, the same value at two offset fields, and a size.
    auto ph = [&b](int i, uint32_t type, uint64_t off, uint64_t size) {
        size_t at = 64 + 56 * i;
        put(b, at, type, 4);
        put(b, at + 8, off, 8);
        put(b, at + 16, off, 8);
        put(b, at + 32, size, 8);
    };
    ph(0, 1, 0, 0x200);
    ph(1, 2, 0x100, 48);
    ph(2, 4, 0x180, 20);
    if (withInterp) ph(3, 3, 0x1c0, 16);
    put(b, 0x100, 5, 8), put(b, 0x108, 0x140, 8);  // DT_STRTAB
    put(b, 0x110, 14, 8), put(b, 0x118, 1, 8);     // DT_SONAME
    b.replace(0x141, 13, "libdemo.so.1");
    put(b, 0x180, 4, 4), put(b, 0x184, 4, 4), put(b, 0x188, 3, 4);
    b.replace(0x18c, 4, std::string("GNU\0", 4));
    // The Details test expects these four bytes as the build ID, written in lowercase hex.
    b.replace(0x190, 4, "\xde\xad\xbe\xef");
    return b;
}

// Turns a fixture byte vector into the string that env.write takes.
std::string bytes(const drtest::Bytes& v) { return std::string(v.begin(), v.end()); }

// Builds only a PNG signature and header chunk. Width and height are stored most significant byte
// first, so 1024 becomes 00 00 04 00.
std::string pngHeader(int w, int h) {
    std::string p = "\x89PNG\r\n\x1a\n";
    p += std::string("\0\0\0\x0dIHDR", 8);
    for (int v : {w, h})
        for (int s = 24; s >= 0; s -= 8) p += char((v >> s) & 0xff);
    p += std::string("\x08\x02\0\0\0", 5) + std::string(4, '\0');
    return p;
}

// Returns everything after the FileDate line, or "" if the report has no FileDate line.
std::string afterFileDate(const std::string& report) {
    size_t at = report.find("FileDate = ");
    return at == std::string::npos ? "" : report.substr(report.find("\r\n", at) + 2);
}

} // namespace

class DetailsTest : public EnvTest {
protected:
    // Maps a missing report to "<nothing>", so a nullopt shows up as an inequality rather than a
    // crash.
    std::string report(const std::string& name, DetailsOptions o = {}) {
        return DetailsReport(env.path(name), o).value_or("<nothing>");
    }
};

TEST_F(DetailsTest, TheHeaderNamesTheFile) {
    env.write("notes.txt", std::string(1234567, 'x'));
    const std::string r = report("notes.txt");
    // The file size is grouped with commas, and the path ends with a slash.
    EXPECT_EQ(r.substr(0, r.find("FileDate")),
              "  File Details\r\n\r\nFilename = notes.txt\r\nPath     = " + env.folder() +
                  "/\r\nFilesize = 1,234,567\r\n");
    EXPECT_NE(r.find("FileDate = 2026/12/11 10:30:00\r\n"), std::string::npos);
    // An empty path gives no report at all.
    EXPECT_EQ(DetailsReport(""), std::nullopt); // the pane keeps what it had
}

TEST_F(DetailsTest, TheTypeSectionFollowsTheExtension) {
    // A 128-byte block appended to the file: "TAG", three NUL-padded 30-byte fields, a 4-byte
    // year, a 30-byte field and one final byte.
    std::string tag = "TAG" + std::string("Song") + std::string(26, '\0') + "Band" + std::string(26, '\0') +
                      "Album" + std::string(25, '\0') + "2004" + "Note" + std::string(26, '\0') + "\x0c";
    env.write("song.mp3", std::string(200, '\0') + tag);
    env.write("song.ogg", std::string(200, '\0') + tag);
    env.write("page.html", "<html></html>");
    env.write("pic.png", pngHeader(1024, 768));
    env.write("bad.png", "not a picture");
    env.write("ver.exe", bytes(drtest::peImage(drtest::versionBlock({drtest::fullTable()}))));
    env.write("nover.dll", bytes(drtest::peImage({})));
    env.write("libdemo.so.1", elfLibrary());
    env.write("README", "plain text");
    const std::string dash(37, '-');
    // Builds a section heading: three CRLFs, a rule of 37 dashes, the title indented three spaces,
    // and another rule.
    auto section = [&dash](const std::string& t) { return "\r\n\r\n\r\n" + dash + "\r\n   " + t + "\r\n" + dash + "\r\n\r\n"; };
    const std::string extra = "\r\n\r\n---------- Extra File Information -------\r\n";
    struct Case {
        const char* name;
        std::string starts; // what follows the FileDate line
    } cases[] = {
        {"song.mp3", section("MP3 Information") + "Title    = Song\r\nArtist   = Band\r\n"},
        {"song.ogg", section("OGG Music File Information") + "Title    = Song\r\n"},
        {"page.html", "\r\n" + extra},
        {"pic.png", section("Picture Information") + "Width    = 1,024\r\nHeight   = 768\r\n" + extra},
        {"ver.exe", section("Application Information") + "Company Name:      Acme Ltd\r\n"},
        {"nover.dll", section("Application Information") + "No version info" + extra},
        {"libdemo.so.1", section("Application Information") + "File Class:        ELF 64-bit LSB\r\n"
                                                              "File Type:         shared library\r\n"
                                                              "Machine:           x86-64\r\n"
                                                              "Soname:            libdemo.so.1\r\n"
                                                              "Build ID:          deadbeef\r\n" + extra},
        {"README", "\r\n" + extra}, // three empty lines, then the properties
        {"bad.png", ""},            // an unreadable picture drops the whole block
    };
    // Each case compares only the start of the text after FileDate. Every non-empty case must also
    // reach the "Last Written on" line.
    for (const Case& c : cases) {
        const std::string rest = afterFileDate(report(c.name));
        EXPECT_EQ(rest.substr(0, c.starts.size()), c.starts) << c.name;
        if (c.starts.empty()) EXPECT_EQ(rest, "") << c.name;
        else EXPECT_NE(rest.find("Last Written on = "), std::string::npos) << c.name;
    }
    // Text files with no type section still begin with three blank line ends.
    EXPECT_EQ(afterFileDate(report("README")).substr(0, 6), "\r\n\r\n\r\n");
}

TEST(ElfFacts, ExecutablesAndBrokenHeaders) {
    drtest::TestEnv env;
    env.write("app", elfLibrary(true));
    auto f = ReadElfFacts(env.path("app"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->type, "position-independent executable");
    // Cut short, the header's offsets point past the end: what can be read is shown.
    env.write("cut", elfLibrary().substr(0, 0x120));
    // Cut at 0x120, the header still reads, but the soname and build ID lie past the end and come
    // back empty.
    f = ReadElfFacts(env.path("cut"));
    ASSERT_TRUE(f);
    EXPECT_EQ(f->soname, "");
    EXPECT_EQ(f->buildId, "");
    // Four magic bytes alone are too short for a header, so no facts are returned. A missing file
    // gives the same.
    env.write("tiny", "\x7f" "ELF");
    EXPECT_FALSE(ReadElfFacts(env.path("tiny")));
    EXPECT_FALSE(ReadElfFacts(env.path("missing")));
    // The running test program itself.
    f = ReadElfFacts("/proc/self/exe");
    ASSERT_TRUE(f);
    // Assumes the test binary itself is a 64-bit build.
    EXPECT_EQ(f->bits, 64);
}

class HistoryTest : public EnvTest {
protected:
    // A stand-in for Chronal's tool: writes its arguments, one a line, to the
    // file named by its third argument.
    void tool(const std::string& body) {
        // The script is made executable and registered as the history tool in the settings file.
        env.write("tool.sh", "#!/bin/sh\n" + body);
        ::chmod(env.path("tool.sh").c_str(), 0755);
        WriteIniValue("chronal", "fileExtractionEXE", env.path("tool.sh"), SettingsPath());
    }
    // Returns the report from the history heading on, or the whole report if the heading is
    // absent.
    std::string history(const std::string& name, int64_t timeoutMs = 10000) {
        DetailsOptions o;
        o.withHistory = true;
        o.historyTimeoutMs = timeoutMs;
        std::string r = report(name, o);
        size_t at = r.find("\r\nExtracting File History from Chronal...\r\n");
        return at == std::string::npos ? r : r.substr(at);
    }
    std::string report(const std::string& name, DetailsOptions o) {
        return DetailsReport(env.path(name), o).value_or("<nothing>");
    }
};

TEST_F(HistoryTest, TheToolsLinesFollowTheReport) {
    WriteIniValue("chronal", "dataPath", env.path("my data"), SettingsPath());
    // The script writes its first two arguments and then a fixed line into the file named by its
    // third argument. This shows which arguments the report passes and that the lines come back in
    // order.
    tool("printf '%s\\n' \"$1\" \"$2\" > \"$3\"\necho 'last line' >> \"$3\"\n");
    env.write("a file.doc", "x");
    env.write("victim.txt", "precious");
    // A symlink placed at the fixed work-file name would redirect a write there into victim.txt.
    ASSERT_EQ(::symlink(env.path("victim.txt").c_str(), env.path("~temp01.str").c_str()), 0);
    // The data path and the file name reach the tool as single arguments, spaces included.
    const std::string h = history("a file.doc");
    EXPECT_EQ(h, "\r\nExtracting File History from Chronal...\r\n" + env.path("my data") +
                     "\r\na file.doc\r\nlast line\r\n");
    EXPECT_EQ(env.read("victim.txt"), "precious"); // the old fixed work file's place is not used
}

TEST_F(HistoryTest, ATroubledToolGivesTheErrorLine) {
    WriteIniValue("chronal", "dataPath", env.path("data"), SettingsPath());
    env.write("a.txt", "x");
    const std::string prefix = "\r\nExtracting File History from Chronal...\r\nError running ";
    struct Case {
        const char* what;
        std::string body; // "" for no tool at all
        int64_t timeoutMs;
    } cases[] = {
        {"absent", "", 10000},
        {"writes nothing", "exit 0\n", 10000},
        {"hangs", "echo partial > \"$3\"\nexec sleep 30\n", 300},
    };
    // The three cases are a tool path that does not exist, a tool that writes no output, and a
    // tool still running after the 300 ms timeout.
    for (const Case& c : cases) {
        if (c.body.empty()) WriteIniValue("chronal", "fileExtractionEXE", env.path("none.sh"), SettingsPath());
        else tool(c.body);
        const std::string exe = c.body.empty() ? env.path("none.sh") : env.path("tool.sh");
        const std::string h = history("a.txt", c.timeoutMs);
        // The error line names the tool, then a space, then its arguments.
        EXPECT_EQ(h.substr(0, prefix.size() + exe.size() + 1), prefix + exe + " ") << c.what;
        EXPECT_NE(h.find(env.path("data") + ", a.txt, "), std::string::npos) << c.what;
        // The output file is a private one, not in the program folder.
        EXPECT_EQ(h.find(env.path("~temp01.str")), std::string::npos) << c.what;
        // The arguments include an output file named ~temp01.str, but in a folder other than the
        // test folder.
        EXPECT_NE(h.find("/~temp01.str"), std::string::npos) << c.what;
    }
    // A timed-out tool is recorded in the log.
    EXPECT_NE(env.read("dirroll.log").find("did not end within"), std::string::npos);
}

TEST_F(HistoryTest, HaltAndALaterClickEndTheWait) {
    WriteIniValue("chronal", "dataPath", env.path("data"), SettingsPath());
    tool("echo old > \"$3\"\nexec sleep 30\n");
    env.write("one.txt", "1");
    env.write("two.txt", "2");

    // Setting halt while the report waits ends the wait with an error line. Afterwards the halt
    // flag is found cleared.
    env.host.onDoEvents = [this] { env.host.setHalt(true); };
    EXPECT_NE(history("one.txt").find("Error running "), std::string::npos);
    EXPECT_FALSE(env.host.halted());

    std::vector<std::string> shown;
    bool clicked = false;
    DetailsOptions o;
    o.withHistory = true;
    // Shows the header up to the Path line, or "<stale>" when DetailsReport returns nothing
    // because a newer request has replaced this one.
    std::function<void(const std::string&)> show = [&](const std::string& path) {
        auto r = DetailsReport(path, o);
        shown.push_back(r ? r->substr(0, r->find("\r\nPath")) : "<stale>");
    };
    // The first wait swaps in a tool that finishes at once and requests two.txt. The waiting
    // one.txt request then ends stale, and two.txt is shown after it.
    env.host.onDoEvents = [&] {
        if (clicked) return;
        clicked = true;
        tool("echo fresh > \"$3\"\n");
        viewGate().request(env.path("two.txt"), show);
    };
    viewGate().request(env.path("one.txt"), show);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], "<stale>");
    EXPECT_EQ(shown[1], "  File Details\r\n\r\nFilename = two.txt");

    // A click that asks for another view is made with its own show, the last one winning.
    shown.clear();
    int clicks = 0;
    tool("echo old > \"$3\"\nexec sleep 30\n");
    env.host.onDoEvents = [&] {
        // Only the first wait queues requests, so the queued ones cannot re-trigger themselves.
        if (clicks++ > 0) return;
        viewGate().request(env.path("one.txt"), show);
        viewGate().request(env.path("two.txt"), [&](const std::string& path) { shown.push_back("text of " + path); });
    };
    viewGate().request(env.path("one.txt"), show);
    // The queued one.txt request is replaced by the two.txt request before it runs. Only the outer
    // stale result and the last request's own show function appear.
    EXPECT_EQ(shown, (std::vector<std::string>{"<stale>", "text of " + env.path("two.txt")}));
    EXPECT_FALSE(viewGate().running());
}

TEST_F(HistoryTest, TheOptionLooksForChronalsDataFolder) {
    const std::string config = env.path("config");
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // Reads the data path stored in the program's own settings.
    auto stored = [] { return ReadIniValue(SettingsPath(), "chronal", "dataPath"); };

    // Passing true means the option was ticked: it is turned off and nothing is asked.
    EXPECT_FALSE(ToggleShowHistory(true)); // ticked: unticks, asks nothing

    // With no Chronal settings found, the user is asked. Both Cancel and a blank answer leave the
    // option off and store nothing.
    env.host.expectInput(std::nullopt); // nothing anywhere, and Cancel
    EXPECT_FALSE(ToggleShowHistory(false));
    env.host.expectInput(std::string("  "));
    EXPECT_FALSE(ToggleShowHistory(false));
    EXPECT_EQ(stored(), "");

    // Chronal's settings under the config home are found, and their data path is stored.
    env.write("config/chronal/chronal.ini", "[chronal]\r\ndataPath=/srv/chronal home\r\n");
    EXPECT_TRUE(ToggleShowHistory(false));
    EXPECT_EQ(stored(), "/srv/chronal home");

    WriteIniValue("chronal", "dataPath", "", SettingsPath());
    // With the stored path cleared, a chronal.ini in the test folder is used next.
    env.write("chronal.ini", "[chronal]\r\ndataPath=/beside/the/program\r\n");
    EXPECT_TRUE(ToggleShowHistory(false));
    EXPECT_EQ(stored(), "/beside/the/program");

    // A path already stored is used without looking further or asking.
    EXPECT_TRUE(ToggleShowHistory(false)); // already stored: taken as it is
    EXPECT_EQ(stored(), "/beside/the/program");
    // Only the two scripted prompts were asked in the whole test.
    EXPECT_TRUE(env.host.scriptUsedUp());
    ::unsetenv("XDG_CONFIG_HOME");
}
