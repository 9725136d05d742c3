/*
 * Tests how office documents are prepared for viewing. ConfirmDocumentView decides whether a file
 * is shown at once or only after a Yes/No box. PrepareDocument passes PDFs through unchanged,
 * reports absent or non-regular files as Missing, and otherwise runs the converter named in
 * ConverterSettings into a private cache folder. Later calls reuse a cached result until the
 * source's size or time changes, and a byte limit removes older results. Each converter trouble
 * ends in a status and a note plus a log line, never a box. A last test uses real LibreOffice when
 * it is on the search path.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dirroll/viewers/document_convert.h"
#include "platform/platform.h"
#include "support/test_env.h"

using namespace dr;
using namespace dr::roll;
using drtest::EnvTest;

namespace {

// Runs the body with PATH set to value.
template <typename F>
void withPath(const std::string& value, F body) {
    // The value is copied before setenv, because the pointer getenv returns may not stay valid
    // once the environment changes. An unset PATH is saved as an empty string.
    const char* old = std::getenv("PATH");
    std::string saved = old ? old : "";
    ::setenv("PATH", value.c_str(), 1);
    // The body runs while PATH holds the given value. One test points PATH at a folder that does
    // not exist, so that soffice cannot be found there.
    body();
    ::setenv("PATH", saved.c_str(), 1);
}

} // namespace

// Each test calls converter() first to write the script and fill s. runs() then reads the script's
// own record of how often it ran.
class DocumentTest : public EnvTest {
protected:
    // A stand-in for soffice: notes each run and its arguments, then writes a
    // small "PDF" named after the input into the --outdir folder.
    void converter(const std::string& extra = "") {
        // The script first appends all its arguments as one line to runs.txt. Next come the extra
        // lines, which can exit or sleep before any output. The loop keeps the value after
        // --outdir and stops while the last argument, the input, is still in $1. In the C++
        // literal "%%PDF" is two percent signs, which printf turns into one. So an input copy
        // named report.doc holding "first" becomes report.pdf holding "%PDF-1.4 converted first".
        env.write("soffice.sh", "#!/bin/sh\n"
                                "echo \"$@\" >> \"" + env.path("runs.txt") + "\"\n" + extra +
                                "while [ $# -gt 1 ]; do\n"
                                "  if [ \"$1\" = --outdir ]; then out=\"$2\"; fi\n"
                                "  shift\n"
                                "done\n"
                                "name=$(basename \"$1\")\n"
                                "printf '%%PDF-1.4 converted %s' \"$(cat \"$1\")\" > \"$out/${name%.*}.pdf\"\n");
        ::chmod(env.path("soffice.sh").c_str(), 0755);
        // The cache folder name holds a blank on purpose, so the test can check that the profile
        // address encodes it as %20.
        s.soffice = env.path("soffice.sh");
        s.cacheFolder = env.path("cache dir");
    }
    // Each run of the script adds exactly one newline-ended line, so the newline count is the
    // number of runs.
    int runs() const {
        std::string t = env.read("runs.txt");
        return static_cast<int>(std::count(t.begin(), t.end(), '\n'));
    }
    ConverterSettings s;
};

// The .xls and .doc extensions pass without a box in any letter case, as B.Doc shows. Every other
// extension raises a Yes/No box, and the answer becomes the result. That makes two boxes in all
// here.
TEST_F(DocumentTest, OnlyXlsAndDocAreShownWithoutAQuestion) {
    EXPECT_TRUE(ConfirmDocumentView("/d/a.xls"));
    EXPECT_TRUE(ConfirmDocumentView("/d/B.Doc"));
    env.host.expectBox(Answer::No, "Are you sure you want to view this file as an OLE object?");
    EXPECT_FALSE(ConfirmDocumentView("/d/a.xlsx"));
    env.host.expectBox(Answer::Yes);
    EXPECT_TRUE(ConfirmDocumentView("/d/a.pdf"));
    ASSERT_EQ(env.host.boxes.size(), 2u);
    EXPECT_EQ(env.host.boxes[0].req.title, "View non-OLE file as OLE");
    EXPECT_EQ(env.host.boxes[0].req.buttons, Buttons::YesNo);
}

// A file counts as a PDF by its content, not its name: renamed.dat begins with a PDF header and is
// returned as it is. A FIFO named .doc is reported like an absent file, and neither case starts
// the converter.
TEST_F(DocumentTest, PdfsAreShownAsTheyAreAndMissingFilesNotAtAll) {
    converter();
    env.write("paper.pdf", "%PDF-1.7 body");
    env.write("renamed.dat", "%PDF-1.7 body");
    for (const char* name : {"paper.pdf", "renamed.dat"}) {
        PreparedDocument d = PrepareDocument(env.path(name), s);
        EXPECT_EQ(d.status, PreparedDocument::Ready) << name;
        EXPECT_EQ(d.pdf, env.path(name)) << name;
    }
    ASSERT_EQ(::mkfifo(env.path("pipe.doc").c_str(), 0600), 0);
    for (const char* name : {"gone.doc", "pipe.doc"}) {
        PreparedDocument d = PrepareDocument(env.path(name), s);
        EXPECT_EQ(d.status, PreparedDocument::Missing) << name;
        EXPECT_EQ(d.pdf, "") << name;
    }
    EXPECT_EQ(runs(), 0);
}

// This test walks one cache through a first conversion, a hit, a change of the source and an
// eviction, counting converter runs at each step.
TEST_F(DocumentTest, ConversionsAreCachedByPathSizeAndTime) {
    converter();
    env.write("report.doc", "first");
    PreparedDocument d = PrepareDocument(env.path("report.doc"), s);
    ASSERT_EQ(d.status, PreparedDocument::Ready);
    EXPECT_FALSE(d.fromCache);
    EXPECT_EQ(drtest::readFile(d.pdf), "%PDF-1.4 converted first");
    // rfind with a start position of 0 can only match at the front, so comparing the result with 0
    // is a starts-with check.
    EXPECT_EQ(d.pdf.rfind(s.cacheFolder + "/", 0), 0u);
    struct stat st{};
    ASSERT_EQ(::stat(s.cacheFolder.c_str(), &st), 0);
    // The cache folder must be readable by its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A private profile, its address encoded, and a fresh output folder.
    const std::string args = env.read("runs.txt");
    // The test folder's own name holds characters an address encodes ("@", "+").
    const size_t at = args.find("-env:UserInstallation=file:///");
    ASSERT_NE(at, std::string::npos);
    // The argument is cut at the next blank or line end. This works because the encoded address
    // can hold no raw blank.
    const std::string arg = args.substr(at, args.find_first_of(" \r\n", at) - at); // one argument
    EXPECT_NE(arg.find("/cache%20dir/profile"), std::string::npos) << arg;
    EXPECT_EQ(arg.find_first_of("@+"), std::string::npos) << arg;
    EXPECT_NE(args.find("--headless"), std::string::npos);
    // The converter is never handed the user's path. The input path it receives must differ from
    // the path of report.doc.
    EXPECT_EQ(args.find(env.path("report.doc")), std::string::npos); // it reads our copy

    // The same unchanged file comes from the cache, with the same PDF path and no second run.
    PreparedDocument again = PrepareDocument(env.path("report.doc"), s);
    EXPECT_EQ(again.status, PreparedDocument::Ready);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.pdf, d.pdf);
    EXPECT_EQ(runs(), 1);

    // The rewrite changes both the size (6 bytes instead of 5) and the time (60 seconds on). That
    // is enough to miss the cache, so the converter runs a second time.
    env.write("report.doc", "second", drtest::kTestNow.addSeconds(60));
    PreparedDocument changed = PrepareDocument(env.path("report.doc"), s);
    EXPECT_FALSE(changed.fromCache);
    EXPECT_EQ(drtest::readFile(changed.pdf), "%PDF-1.4 converted second");
    EXPECT_EQ(runs(), 2);

    // Beyond the limit the older conversion goes, never the one just made.
    s.cacheLimitBytes = 10;
    // A limit of 10 bytes is below any single result here; "%PDF-1.4 converted third" alone is 24
    // bytes. So adding other.doc evicts the older report PDF, while the new result stays readable.
    env.write("other.doc", "third");
    PreparedDocument third = PrepareDocument(env.path("other.doc"), s);
    EXPECT_EQ(third.status, PreparedDocument::Ready);
    EXPECT_EQ(drtest::readFile(third.pdf), "%PDF-1.4 converted third");
    EXPECT_NE(::access(changed.pdf.c_str(), F_OK), 0);
}

// Each case rewrites the script with its own extra lines and timeout. Every case must end with its
// expected status, an empty pdf, a non-empty note and the halt flag cleared, and no case may raise
// a box.
TEST_F(DocumentTest, ConverterTroublesLeaveANoteAndALogLine) {
    env.write("sheet.xls", "x");
    struct Case {
        const char* what;
        std::string extra; // script lines run before the conversion
        int64_t timeoutMs;
        bool halt;
        PreparedDocument::Status status;
    } cases[] = {
        {"no output", "exit 1\n", 10000, false, PreparedDocument::Failed},
        {"hangs", "exec sleep 300\n", 300, false, PreparedDocument::TimedOut},
        {"halted", "exec sleep 300\n", 60000, true, PreparedDocument::Halted},
    };
    for (const Case& c : cases) {
        converter(c.extra);
        s.timeoutMs = c.timeoutMs;
        // The host's event pump calls this hook while PrepareDocument waits for the converter. In
        // the halt case it sets the host's halt flag, which is how the wait is cut short.
        env.host.onDoEvents = [this, &c] {
            if (c.halt) env.host.setHalt(true);
        };
        // A script that sleeps 300 seconds can only finish under the 200-second bound if the
        // converter is stopped on timeout or halt, rather than waited for.
        const auto t0 = std::chrono::steady_clock::now();
        PreparedDocument d = PrepareDocument(env.path("sheet.xls"), s);
        // Only a converter left to run to its end takes this long.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(200)) << c.what;
        EXPECT_EQ(d.status, c.status) << c.what;
        EXPECT_EQ(d.pdf, "") << c.what;
        EXPECT_FALSE(d.note.empty()) << c.what;
        // After obeying a halt, PrepareDocument leaves the halt flag cleared again.
        EXPECT_FALSE(env.host.halted()) << c.what;
    }
    EXPECT_TRUE(env.host.boxes.empty());
    // The failure line in dirroll.log names the caller SelectDisplayMode.
    EXPECT_NE(env.read("dirroll.log").find("OLE Error in SelectDisplayMode : LibreOffice did not convert"),
              std::string::npos);

    // The settings name no soffice path and PATH finds nothing. PrepareDocument then reports
    // NoConverter with a note naming the package to install, and logs it without a box.
    withPath(env.path("empty"), [&] {
        ConverterSettings none;
        none.cacheFolder = env.path("cache");
        PreparedDocument d = PrepareDocument(env.path("sheet.xls"), none);
        EXPECT_EQ(d.status, PreparedDocument::NoConverter);
        EXPECT_NE(d.note.find("libreoffice-writer-nogui"), std::string::npos);
    });
    EXPECT_NE(env.read("dirroll.log").find("LibreOffice (soffice) is not installed"), std::string::npos);
    EXPECT_TRUE(env.host.boxes.empty());
}

// The real converter, on documents it makes itself.
TEST_F(DocumentTest, LibreOfficeConvertsOfficeDocuments) {
    // An empty result means soffice is not on the search path, and the test is skipped instead of
    // failing.
    const std::string soffice = findOnSearchPath("soffice");
    if (soffice.empty()) GTEST_SKIP() << "soffice is not installed (make deps installs LibreOffice for the tests)";
    env.write("letter.txt", "Dear reader,\nthis letter is made by the test.\n");
    env.write("table.csv", "name,amount\napples,3\npears,5\n");
    // An address: the test folder's name may hold blanks and letters beyond ASCII.
    std::string url = "file://";
    // This percent-encodes every byte except letters, digits and "/._-~". A blank (0x20), for
    // example, becomes "%20". The hex buffer holds "%XX" plus the terminating zero.
    for (unsigned char c : env.folder() + "/maker-profile") {
        if (std::isalnum(c) || std::strchr("/._-~", c)) {
            url += static_cast<char>(c);
        } else {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            url += hex;
        }
    }
    // The user profile is placed inside the test folder, so these runs do not use the profile in
    // the home folder.
    const std::string profile = "-env:UserInstallation=" + url;
    struct Make {
        const char* from;
        const char* to;
    } makes[] = {{"letter.txt", "odt"}, {"letter.txt", "docx"}, {"table.csv", "xlsx"}};
    for (const Make& m : makes) {
        RunLimits l;
        l.timeoutMs = 120000;
        l.quiet = true;
        // Real odt, docx and xlsx files are made from plain text and CSV. Each run is limited to
        // two minutes and must exit normally.
        RunOutcome r = platform().runProgramLimited(
            {soffice, profile, "--headless", "--convert-to", m.to, "--outdir", env.folder(), env.path(m.from)}, {}, l);
        ASSERT_EQ(r.kind, RunOutcome::Exited) << m.to;
    }
    s.cacheFolder = env.path("cache");
    // Each real document must become output that starts with "%PDF-", and asking again must hit
    // the cache. A failure prints the log so the cause is visible.
    for (const char* name : {"letter.odt", "letter.docx", "table.xlsx"}) {
        ASSERT_TRUE(env.exists(name)) << name;
        PreparedDocument d = PrepareDocument(env.path(name), s);
        ASSERT_EQ(d.status, PreparedDocument::Ready) << name << ": " << env.read("dirroll.log");
        EXPECT_EQ(drtest::readFile(d.pdf).substr(0, 5), "%PDF-") << name;
        PreparedDocument again = PrepareDocument(env.path(name), s);
        EXPECT_TRUE(again.fromCache) << name;
    }
}
