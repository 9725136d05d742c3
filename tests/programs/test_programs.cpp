// The built programs themselves: dirroll, dr-server (its link name) and
// dr-client started as a user or a scheduler starts them, in a temporary
// program folder and without a display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "support/saved_list_record.h"
#include "support/test_env.h"

// Declared so that run() can copy this process's environment into the child's.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// One finished run: its status plus everything it wrote to standard output and standard error,
// read back from files after it ended.
struct Outcome {
    // Stays -1 when the program could not be started at all.
    int status = -1; // exit status; 128 + signal when killed
    std::string out, err;
};

// Words the client tests search for; the folders' paths must not hold them.
const std::vector<std::string> kWords = {"REPORT", "NOTES", "ZZZZ"};

// Each test gets a fresh temporary environment: prog holds both executables and the server link,
// and io serves as the child's home and holds the captured output.
class ProgramTest : public ::testing::Test {
protected:
    ProgramTest() {
        env.mkdir("prog");
        env.mkdir("io");
        install(DR_DIRROLL_EXE, "dirroll");
        install(DR_CLIENT_EXE, "dr-client");
        // The link target is the bare name, so it resolves inside the program folder wherever that
        // folder lies.
        fs::create_symlink("dirroll", prog("dr-server")); // as the install makes it
    }

    // The program folder: the executables' own folder.
    std::string prog(const std::string& name = "") const {
        // With no name gives the folder itself; prog("Docs.pro") is env.path("prog/Docs.pro").
        return name.empty() ? env.path("prog") : env.path("prog/" + name);
    }

    // Runs a program of the program folder from the root folder, with no
    // display, no $DIRROLL_HOME and a home of its own. A run that does not end
    // within a minute is stopped: a program waiting for an answer nobody gives.
    Outcome run(const std::string& program, const std::vector<std::string>& args) {
        // These four come first, and the loop below skips any variable of ours with the same name,
        // so each name appears once; dropping LC_ALL leaves LANG=C in charge.
        std::vector<std::string> envText = {"PATH=/usr/bin:/bin", "HOME=" + env.path("io"), "TZ=UTC", "LANG=C"};
        // Everything else of ours goes on (a preload library and its settings,
        // the sanitizers' options, TMPDIR), less what names a display, a home
        // or a locale.
        static const std::set<std::string> own = {"PATH", "HOME", "TZ", "LANG", "LC_ALL", "DISPLAY",
                                                  "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "DIRROLL_HOME",
                                                  "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"};
        for (char** e = environ; *e; ++e) {
            const std::string kv = *e;
            // The name is what comes before the first '='; an entry without '=' is compared whole,
            // because find gives npos and substr then takes everything.
            if (!own.count(kv.substr(0, kv.find('=')))) envText.push_back(kv);
        }
        // argv[0] is the full path in the program folder, so no PATH search is needed and the
        // program sees the name it was started by (dr-server for the link).
        std::vector<std::string> argvText{prog(program)};
        argvText.insert(argvText.end(), args.begin(), args.end());
        // The pointers point into v's strings and end with the nullptr that argv and envp need; v
        // must stay unchanged until the spawn.
        auto pointers = [](std::vector<std::string>& v) {
            std::vector<char*> p;
            for (std::string& s : v) p.push_back(s.data());
            p.push_back(nullptr);
            return p;
        };
        std::vector<char*> argv = pointers(argvText), envp = pointers(envText);

        // Output goes to files rather than pipes, so a child can never block on a full pipe while
        // the loop below only polls.
        const std::string outPath = env.path("io/out"), errPath = env.path("io/err");
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        // A program that reads its input sees end of file at once instead of waiting.
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Starting in the root folder means no program can count on running from its own folder.
        posix_spawn_file_actions_addchdir_np(&fa, "/");
        pid_t pid = 0;
        Outcome r;
        // posix_spawn returns its error number instead of setting errno, hence strerror(spawned).
        const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&fa);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << argv[0] << ": " << std::strerror(spawned);
            return r;
        }
        int st = 0;
        // waitpid is polled with WNOHANG every 10 ms so the deadline can be checked; a blocking
        // wait could never time out.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            pid_t w = ::waitpid(pid, &st, WNOHANG);
            if (w == pid) break;
            // EINTR keeps polling; any other error ends the wait with st unchanged.
            if (w < 0 && errno != EINTR) break;
            // SIGKILL cannot be caught; the blocking waitpid then reaps the child, whose status
            // reads 128 + 9 = 137.
            if (std::chrono::steady_clock::now() > deadline) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &st, 0);
                ADD_FAILURE() << program << " did not end";
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // exit(2) gives 2, death by SIGKILL gives 137, and a status that is neither gives 128.
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
        r.out = drtest::readFile(outPath);
        r.err = drtest::readFile(errPath);
        return r;
    }

    // A profile of the program folder that lists folder `data` with every file.
    void profile(const std::string& name) {
        // Written as <name>.pro in the program folder, where dirroll looks for a bare profile
        // name, as the Nope.pro test shows.
        env.write("prog/" + name + ".pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("data") + "\r\nX*.*\r\n");
    }
    // Two files with fixed sizes and times that the list test checks, one with a space in its
    // name.
    void dataFiles() {
        env.write("data/report 2026.doc", std::string(1234, 'r'), dr::DateTime{2026, 12, 9, 17, 5, 0});
        env.write("data/notes.txt", "notes", dr::DateTime{2025, 6, 1, 8, 0, 0});
    }
    // Splits on '\n' only: "a\nb\n" gives {"a","b"} with no empty last element, "" gives nothing,
    // and any '\r' stays in its line.
    std::vector<std::string> lines(const std::string& text) const {
        std::vector<std::string> v;
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            v.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        return v;
    }

    // As a member it is built before the constructor body, whose mkdir and install calls act on
    // it.
    drtest::TestEnv env{drtest::kTestNow, "test_programs", kWords};

private:
    // A hard link is tried first; when the build tree is on another file system the link fails and
    // the file is copied, which clears ec on success. ASSERT_FALSE returns only from this helper,
    // but the test is still marked failed.
    void install(const std::string& from, const std::string& name) {
        std::error_code ec;
        fs::create_hard_link(from, prog(name), ec);
        if (ec) fs::copy_file(from, prog(name), ec);
        ASSERT_FALSE(ec) << "cannot put " << from << " into the program folder: " << ec.message();
    }
};

// For --help only the start of the output is compared, and for --version all of it; dr-server
// prints dirroll's usage because it is the same executable under another name.
TEST_F(ProgramTest, HelpAndVersion) {
    struct Case {
        const char* program;
        const char* option;
        std::string outStart;
    } cases[] = {
        {"dirroll", "--help", "Usage: dirroll [PROFILE]\n\nWithout a profile the window opens.\n"},
        {"dr-server", "--help", "Usage: dirroll [PROFILE]\n"},
        {"dr-client", "--help", "Usage: dr-client                       open the window\n"},
        {"dirroll", "--version", "dirroll " DR_VERSION "\n"},
        {"dr-client", "--version", "dr-client " DR_VERSION "\n"},
    };
    for (const Case& c : cases) {
        Outcome r = run(c.program, {c.option});
        EXPECT_EQ(r.status, 0) << c.program << " " << c.option;
        EXPECT_EQ(r.out.substr(0, c.outStart.size()), c.outStart) << c.program << " " << c.option;
        EXPECT_EQ(r.err, "") << c.program << " " << c.option;
        if (std::string(c.option) == "--version") {
            EXPECT_EQ(r.out, c.outStart);
        }
    }
    // Neither reads nor writes anything in the program folder.
    EXPECT_FALSE(env.exists("prog/dirroll.INI"));
    // After all five runs, no log exists under either program's name.
    EXPECT_FALSE(env.exists("prog/dirroll.log"));
    EXPECT_FALSE(env.exists("prog/dr-client.log"));
}

// run strips every display variable, so both window programs must refuse; two messages are
// accepted because a build may have no window at all.
TEST_F(ProgramTest, WithoutADisplayTheWindowsSayWhatToDo) {
    Outcome roll = run("dirroll", {});
    EXPECT_EQ(roll.status, 1);
    EXPECT_EQ(roll.out, "");
    const std::string rollMessages[] = {
        "dirroll: no display; name a profile to run it unattended (see --help)\n",
        "dirroll: this build has no window; name a profile to run it unattended (see --help)\n"};
    EXPECT_TRUE(roll.err == rollMessages[0] || roll.err == rollMessages[1]) << roll.err;
    // The first start wrote the settings file and the default profiles all the same.
    EXPECT_TRUE(env.exists("prog/dirroll.INI"));
    EXPECT_TRUE(env.exists("prog/Recent Files.pro"));

    Outcome client = run("dr-client", {});
    // The client ends with 2 here, where dirroll ends with 1.
    EXPECT_EQ(client.status, 2);
    EXPECT_EQ(client.out, "");
    const std::string clientMessages[] = {
        "dr-client: no display; search from the command line instead (see dr-client --help)\n",
        "dr-client: this build has no window; see dr-client --help\n"};
    EXPECT_TRUE(client.err == clientMessages[0] || client.err == clientMessages[1]) << client.err;
}

TEST_F(ProgramTest, AutomodeWritesTheListAndTheClientSearchesIt) {
    dataFiles();
    profile("Docs");
    Outcome roll = run("dirroll", {"Docs"});
    ASSERT_EQ(roll.status, 0) << roll.err;
    // A header line, then one line per data file.
    std::vector<std::string> list = drtest::crlfLines(env.read("prog/Docs.DR"));
    ASSERT_EQ(list.size(), 3u);
    // rfind(x, 0) == 0 is a starts-with test: it looks for x only at position 0.
    EXPECT_EQ(list[0].rfind(";DR formatted list of files created by Dirroller - ", 0), 0u) << list[0];
    const std::string data = env.path("data") + "/";
    // Sorted because listing order is not fixed; after the shared leading separator, "n" sorts
    // before "r".
    std::sort(list.begin() + 1, list.end());
    // Fields are separated by 0x1f; the size is right-aligned in 11 characters with thousands
    // commas (5 gives ten spaces then "5", 1234 gives "      1,234"), and the extension is upper
    // case.
    EXPECT_EQ(list[1].rfind("\x1fnotes.txt\x1f" + data + "\x1f          5\x1fTXT\x1f" "2025-06-01 08:00\x1f", 0), 0u)
        << list[1];
    EXPECT_EQ(list[2].rfind("\x1freport 2026.doc\x1f" + data + "\x1f      1,234\x1f" "DOC\x1f" "2026-12-09 17:05\x1f", 0),
              0u)
        << list[2];

    // Found, nothing found, an error.
    Outcome found = run("dr-client", {"--search", "report", "--list", "Docs"});
    // The client's status works like grep's: 0 when found, 1 when nothing is found, 2 on an error.
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(lines(found.out), (std::vector<std::string>{data + "report 2026.doc"}));
    Outcome none = run("dr-client", {"--search", "zzzz", "--list", "Docs"});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(none.out, "");
    Outcome missing = run("dr-client", {"--search", "report", "--list", "Nope"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err.rfind("dr-client: no list named 'Nope'", 0), 0u) << missing.err;
    // A non-numeric --limit is a usage error: status 2 and a pointer to --help on standard error.
    Outcome wrong = run("dr-client", {"--search", "report", "--limit", "many"});
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find("Try 'dr-client --help'."), std::string::npos) << wrong.err;
}

// The command line starts without the window libraries: the loader's own
// account of what it loaded names no Qt library.
TEST_F(ProgramTest, TheClientCommandLineLoadsNoWindowLibraries) {
    dataFiles();
    // The list is built with the support helpers instead of dirroll, so only dr-client runs here.
    env.write("prog/Work.DR", drtest::drList({drtest::drRecord("report 2026.doc", env.path("data") + "/")}));
    const char* before = std::getenv("LD_DEBUG");
    // Copied now because the pointer getenv returned may not survive the setenv below.
    const std::string saved = before ? before : "";
    ::setenv("LD_DEBUG", "libs", 1);
    Outcome r = run("dr-client", {"--search", "report", "--list", "Work"});
    if (before)
        ::setenv("LD_DEBUG", saved.c_str(), 1);
    else
        ::unsetenv("LD_DEBUG");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{env.path("data/report 2026.doc")}));
    // This proves the loader's report arrived; without it an empty standard error would also pass
    // the libQt check.
    EXPECT_NE(r.err.find("libstdc++"), std::string::npos) << "the loader said nothing: " << r.err.substr(0, 500);
    EXPECT_EQ(r.err.find("libQt"), std::string::npos) << r.err;
}

TEST_F(ProgramTest, TheClientWritesAPageWithHtml) {
    dataFiles();
    env.write("prog/Work.DR", drtest::drList({drtest::drRecord("report 2026.doc", env.path("data") + "/"),
                                             drtest::drRecord("notes.txt", env.path("data") + "/")}));
    const std::string page = env.path("io/page.htm");
    // With --html the page goes to the named path, and standard output still lists the match.
    Outcome r = run("dr-client", {"--search", "notes", "--list", "Work", "--html", page});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(lines(r.out), (std::vector<std::string>{env.path("data/notes.txt")}));
    const std::string html = drtest::readFile(page);
    EXPECT_EQ(html.rfind("<HTML><HEAD><TITLE>Search Results</TITLE>\r\n", 0), 0u) << html.substr(0, 200);
    EXPECT_NE(html.find("<H3>Search Result for 'notes'</H3>"), std::string::npos);
    EXPECT_NE(html.find("<B>notes.txt</a></B>"), std::string::npos);
    EXPECT_NE(html.find("Found 1 results which matched all criteria"), std::string::npos);
    // 16 is the length of "</BODY></HTML>\r\n": 7 + 7 + 2.
    EXPECT_EQ(html.substr(html.size() - 16), "</BODY></HTML>\r\n");
    // The window's page is not touched.
    EXPECT_FALSE(env.exists("prog/results.htm"));
}

TEST_F(ProgramTest, AMissingProfileFailsAndWritesNoList) {
    Outcome r = run("dirroll", {"Nope"});
    EXPECT_EQ(r.status, 2);
    // The message names the full path of the .pro file looked for, and the log in the program
    // folder records it with a MSGBOX prefix.
    EXPECT_NE(r.err.find("Cant find the profile    " + prog("Nope.pro")), std::string::npos) << r.err;
    EXPECT_FALSE(env.exists("prog/Nope.DR"));
    EXPECT_NE(env.read("prog/dirroll.log").find("MSGBOX Cant find the profile    " + prog("Nope.pro")),
              std::string::npos);
}

TEST_F(ProgramTest, TheServerRefreshesTheConfiguredProfiles) {
    Outcome none = run("dr-server", {});
    // With no dr-server.cfg the server ends with 5 and logs the missing path under its own name.
    EXPECT_EQ(none.status, 5) << "no dr-server.cfg";
    // It logs under its own name.
    EXPECT_NE(env.read("prog/dr-server.log").find("WARNING - missing Server Config File " + prog("dr-server.cfg")),
              std::string::npos);

    dataFiles();
    profile("Docs");
    env.mkdir("share");
    // The config file holds a ';' comment line, then one profile path per line, with CRLF line
    // ends.
    env.write("prog/dr-server.cfg", "; Server Config File\r\n" + prog("Docs.pro") + "\r\n");
    env.write("prog/dirroll.INI", "[server]\r\nCopyFilesAfterCreation=1\r\nFolderCopyDestination=" +
                                      env.path("share") + "/\r\n");
    Outcome r = run("dr-server", {});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(drtest::crlfLines(env.read("prog/Docs.DR")).size(), 3u);
    // The copy placed in share must match the list byte for byte.
    EXPECT_EQ(env.read("share/Docs.DR"), env.read("prog/Docs.DR"));
}

} // namespace
