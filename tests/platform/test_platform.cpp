/*
 * Exercises the native Platform from makeNativePlatform, and the free functions beside it, on
 * Linux. The areas covered are the program folder, user and machine names, display detection,
 * special and recent folders, file status, owners, volumes, folder listing, opening documents and
 * starting programs. Most tests set environment variables or permissions for one scope through
 * ScopedEnv and Locked, build files in the EnvTest folder, and compare the result with the C
 * library or with a fake program placed first on PATH. Checks that depend on permissions or on a
 * missing account go through runUnprivileged and runWithoutAccount, whose result is the lambda's
 * return value.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <thread>

#include "platform/platform.h"
#include "platform/platform_linux.h"
#include "support/system_fixtures.h"
#include "support/child_process.h"
#include "support/test_env.h"

namespace {

using drtest::EnvTest;
using drtest::runUnprivileged;
using drtest::unusedUid;
using drtest::readFile;
using drtest::writeFile;

// Sets (or clears) an environment variable for one scope.
class ScopedEnv {
public:
    // Saves any current value so the destructor can restore exactly the earlier state, whether
    // that was a value or no variable at all; a nullopt unsets the variable for the scope, while
    // an empty string leaves it set but empty.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    // Restores in reverse: the old text when there was one, otherwise the variable is removed
    // again.
    ~ScopedEnv() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // Copying is deleted so that two objects can never restore the same variable.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the caller's pointer is kept, so the name must outlive the object; every use in this
    // file passes a string literal.
    const char* name_;
    std::optional<std::string> old_;
};

// The 0755 mode lets PATH lookup and exec accept the file; the chmod result is not checked.
void makeExecutable(const std::string& path, const std::string& content) {
    writeFile(path, content);
    ::chmod(path.c_str(), 0755);
}

// Takes every permission from a path for one scope (the temporary folder must stay removable).
class Locked {
public:
    // Mode 0 removes read, write and search for everyone; the destructor sets 0755 whatever the
    // mode was before, so the temporary folder can still be emptied and removed.
    explicit Locked(std::string path) : path_(std::move(path)) { ::chmod(path_.c_str(), 0); }
    ~Locked() { ::chmod(path_.c_str(), 0755); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    std::string path_;
};

// Waits for a file a detached program writes; the minute is only a guard
// against waiting for ever, however loaded the machine.
bool waitForFile(const std::string& path) {
    // A steady clock, so changes to the wall clock can neither cut the wait short nor stretch it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        if (::access(path.c_str(), F_OK) == 0) return true;
        // Polls every 10 ms; the file counts as soon as it exists, so the detached programs write
        // to a temporary name and move it into place once the content is complete.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class PlatformTest : public EnvTest {
protected:
    // Each test gets its own native platform object, built before the test body runs.
    std::unique_ptr<dr::Platform> plat = dr::makeNativePlatform();
};

// ---- program folder, names ----------------------------------------------

TEST_F(PlatformTest, ProgramFolderIsTheExecutablesFolderUnlessDirrollHomeIsSet) {
    // executablePath must name this test binary itself; the folder part, up to the last slash, is
    // what a portable setup uses.
    const std::string exe = plat->executablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(exe.substr(exe.rfind('/') + 1), "test_platform");
    const std::string exeFolder = exe.substr(0, exe.rfind('/'));
    char cwd[PATH_MAX];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);

    // Run as another user (CI does), the build folder is not writable: the
    // program then keeps its files in the user's data folder instead.
    const bool portable = ::access(exeFolder.c_str(), W_OK) == 0;
    // An unset DIRROLL_HOME and an empty one are handled alike; both leave the choice to whether
    // the executable's folder is writable.
    for (const char* unset : {static_cast<const char*>(nullptr), ""}) {
        ScopedEnv e("DIRROLL_HOME", unset ? std::optional<std::string>(unset) : std::nullopt);
        const std::string got = plat->programFolder();
        if (portable) {
            EXPECT_EQ(got, exeFolder);
        } else {
            EXPECT_NE(got, exeFolder);
            // When that folder is not writable, the program folder is another one, ending in
            // dirroll.
            EXPECT_EQ(got.substr(got.rfind('/') + 1), "dirroll") << got;
        }
    }

    // A run of trailing slashes is dropped, and a relative value is joined to the working folder;
    // when that folder is the root, the join gives /rel/dir rather than //rel/dir.
    struct Case {
        std::optional<std::string> home;
        std::string expected;
    } cases[] = {
        {env.folder(), env.folder()},
        {env.folder() + "//", env.folder()},
        {"rel/dir", (std::string(cwd) == "/" ? "" : std::string(cwd)) + "/rel/dir"},
    };
    for (const Case& c : cases) {
        ScopedEnv e("DIRROLL_HOME", c.home);
        EXPECT_EQ(plat->programFolder(), c.expected) << (c.home ? *c.home : "(unset)");
    }
}

// chooseProgramFolder decides from plain facts, so each branch can be checked without changing the
// machine. The first flag says the executable's folder is writable, and the second marks the
// installed layouts named in the cases. A set DIRROLL_HOME wins. Otherwise a writable folder
// outside an installed layout is used as is. Otherwise the choice is an absolute XDG_DATA_HOME,
// else HOME/.local/share, with dirroll appended, and with no home at all the executable's folder.
TEST(ProgramFolderRule, PortableThenDirrollHomeThenTheUsersDataFolder) {
    struct Case {
        const char* what;
        dr::ProgramFolderFacts facts;
        std::string expected;
    } cases[] = {
        {"portable: the build folder or an unpacked copy",
         {"", "/work", "/opt/dr", true, false, "/data", "/home/u"}, "/opt/dr"},
        {"DIRROLL_HOME wins over a writable folder",
         {"/srv/dr//", "/work", "/opt/dr", true, false, "", "/home/u"}, "/srv/dr"},
        {"a relative DIRROLL_HOME is taken from the working folder",
         {"rel/dr", "/work/", "/usr/bin", false, true, "", "/home/u"}, "/work/rel/dr"},
        {"installed, not writable: XDG_DATA_HOME",
         {"", "/work", "/usr/bin", false, true, "/home/u/data/", "/home/u"}, "/home/u/data/dirroll"},
        {"installed and writable (root): still the data folder",
         {"", "/work", "/usr/local/bin", true, true, "", "/root"}, "/root/.local/share/dirroll"},
        {"not writable, no XDG_DATA_HOME", {"", "/work", "/opt/dr", false, false, "", "/home/u/"},
         "/home/u/.local/share/dirroll"},
        {"a relative XDG_DATA_HOME is ignored", {"", "/work", "/opt/dr", false, false, "data", "/home/u"},
         "/home/u/.local/share/dirroll"},
        {"no home at all: the executable's folder", {"", "/work", "/opt/dr", false, false, "", ""}, "/opt/dr"},
    };
    // The case's description is printed with any mismatch so the failing branch can be told apart.
    for (const Case& c : cases) EXPECT_EQ(dr::chooseProgramFolder(c.facts), c.expected) << c.what;
}

// Runs copies of this binary as the program: the copy in prefix/bin beside prefix/share/dirroll
// counts as installed and uses HOME's data folder, while the copy in a writable loose folder is
// portable.
TEST_F(PlatformTest, InstalledLayoutLeadsToTheDataFolderAndWritableOneIsPortable) {
    // Copies of this executable: in <prefix>/bin beside <prefix>/share/dirroll, and loose.
    env.mkdir("prefix/bin");
    env.mkdir("prefix/share/dirroll");
    env.mkdir("loose");
    const std::string self = plat->executablePath();
    for (const char* at : {"prefix/bin/probe", "loose/probe"})
        makeExecutable(env.path(at), readFile(self));
    // HOME points into the test folder and both XDG_DATA_HOME and DIRROLL_HOME are unset, and
    // std::system passes this environment to the copy, so its answer depends only on where it
    // sits.
    ScopedEnv home("HOME", env.path("home")), data("XDG_DATA_HOME", std::nullopt), dh("DIRROLL_HOME", std::nullopt);
    // The copy prints the program folder it finds for itself.
    auto folderOf = [&](const std::string& exe) {
        const std::string out = env.path("out.txt");
        // Runs only the disabled printer test in the copy, sending its output to a file that is
        // read after std::system returns.
        std::string cmd = "'" + exe + "' --gtest_also_run_disabled_tests --gtest_filter=ProgramFolderRule.DISABLED_PrintForParent > '" + out + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::string text = readFile(out);
        const size_t at = text.find("FOLDER=");
        // The folder is the text after FOLDER= up to the line end; when that marker is missing,
        // the whole output is returned, so the failure message shows what the copy printed.
        return at == std::string::npos ? text : text.substr(at + 7, text.find('\n', at) - at - 7);
    };
    EXPECT_EQ(folderOf(env.path("prefix/bin/probe")), env.path("home/.local/share/dirroll"));
    EXPECT_EQ(folderOf(env.path("loose/probe")), env.path("loose"));
}

// Run by the test above in a copy of this executable; no test of its own.
TEST(ProgramFolderRule, DISABLED_PrintForParent) {
    // The DISABLED_ prefix keeps this out of normal runs; it exists only to print the copy's
    // answer for the parent.
    std::printf("FOLDER=%s\n", dr::makeNativePlatform()->programFolder().c_str());
}

TEST_F(PlatformTest, MakeFolderTreeCreatesEveryLevelOrSaysWhy) {
    std::string why;
    // A trailing slash is accepted, every missing level is created, and an already existing folder
    // counts as success.
    EXPECT_TRUE(dr::makeFolderTree(env.path("a/b/c/"), &why)) << why;
    EXPECT_TRUE(drtest::isDirectory(env.path("a/b/c")));
    EXPECT_TRUE(dr::makeFolderTree(env.path("a/b"), &why)) << "an existing folder is fine";

    writeFile(env.path("file"), "x");
    // The reason names the level that is in the way.
    EXPECT_FALSE(dr::makeFolderTree(env.path("file/sub/deeper"), &why));
    EXPECT_EQ(why, env.path("file") + ": " + std::strerror(ENOTDIR));
    EXPECT_FALSE(dr::makeFolderTree(env.path("file"), &why));
    EXPECT_EQ(why, env.path("file") + ": " + std::strerror(ENOTDIR));

    env.mkdir("locked");
    Locked lock(env.path("locked"));
    // Without search rights on locked, nothing below it can be made; the lambda returns 1 only if
    // makeFolderTree claims success.
    EXPECT_EQ(runUnprivileged([&] { return dr::makeFolderTree(env.path("locked/new/deeper"), &why) ? 1 : 0; }), 0);
}

// Lookup walks PATH in order and skips p1/tool, which lacks the executable bit. A name found
// nowhere gives an empty string, and a name containing a slash is returned unchanged without any
// check that it exists.
TEST_F(PlatformTest, FindOnSearchPathTakesTheFirstExecutable) {
    env.mkdir("p1");
    env.mkdir("p2");
    writeFile(env.path("p1/tool"), "not executable");
    makeExecutable(env.path("p2/tool"), "#!/bin/sh\n");
    ScopedEnv path("PATH", env.path("p1") + ":" + env.path("p2"));
    EXPECT_EQ(dr::findOnSearchPath("tool"), env.path("p2/tool"));
    EXPECT_EQ(dr::findOnSearchPath("absent"), "");
    EXPECT_EQ(dr::findOnSearchPath("/some/where/tool"), "/some/where/tool");
}

TEST_F(PlatformTest, UserNameComesFromTheAccountAndFallsBackToUserVariable) {
    // The account of the effective user id wins over USER; USER is read only when that id has no
    // account.
    const std::string me = drtest::accountOf(::geteuid());
    ASSERT_FALSE(me.empty());
    {
        ScopedEnv user("USER", "someone-else");
        EXPECT_EQ(plat->userName(), me);
    }
    // A user id without an account takes $USER.
    int r = drtest::runWithoutAccount([] {
        ::setenv("USER", "fallback-user", 1);
        return dr::makeNativePlatform()->userName() == "fallback-user" ? 0 : 1;
    });
    // kNoUserNamespace means an id without an account could not be set up on this machine, so the
    // check is skipped rather than failed.
    if (r == drtest::kNoUserNamespace) GTEST_SKIP() << "this system allows no user namespace";
    EXPECT_EQ(r, 0);
}

TEST_F(PlatformTest, ComputerNameIsTheHostNameUpToTheFirstDot) {
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if
    // gethostname truncates it.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    std::string expected(host);
    // Everything from the first dot on is cut, so a fully qualified name keeps only its first
    // label.
    expected = expected.substr(0, expected.find('.'));
    EXPECT_EQ(plat->computerName(), expected);
    EXPECT_EQ(plat->computerName().find('.'), std::string::npos);
}

// An empty variable counts as not set; DISPLAY or WAYLAND_DISPLAY alone is enough, and neither
// socket is contacted here.
TEST_F(PlatformTest, HasDisplayFollowsDisplayVariables) {
    struct Case {
        std::optional<std::string> display, wayland;
        bool expected;
    } cases[] = {
        {std::nullopt, std::nullopt, false},
        {"", "", false},
        {":0", std::nullopt, true},
        {std::nullopt, "wayland-0", true},
    };
    for (const Case& c : cases) {
        ScopedEnv d("DISPLAY", c.display), w("WAYLAND_DISPLAY", c.wayland);
        EXPECT_EQ(plat->hasDisplay(), c.expected);
    }
}

// A bare or unix: display number maps to /tmp/.X11-unix/X<n>. A host maps to TCP port 6000 plus
// the display number, so localhost:10.0 gives 6010. The screen after the dot is dropped, and a
// name starting with / is a socket path as it stands. Empty names, names with no colon, a
// non-numeric display and a host with no number all give None.
TEST(DisplayEndpoints, XAndWaylandNamesToSockets) {
    using E = dr::DisplayEndpoint;
    struct Case {
        std::string display;
        E::Kind kind;
        std::string path, host;
        int port;
    } cases[] = {
        {":0", E::UnixSocket, "/tmp/.X11-unix/X0", "", 0},
        {":1.0", E::UnixSocket, "/tmp/.X11-unix/X1", "", 0},
        {"unix:2", E::UnixSocket, "/tmp/.X11-unix/X2", "", 0},
        {"localhost:10.0", E::Tcp, "", "localhost", 6010},
        {"10.1.2.3:0", E::Tcp, "", "10.1.2.3", 6000},
        {"/tmp/launch-x/org.x:0", E::UnixSocket, "/tmp/launch-x/org.x:0", "", 0},
        {"", E::None, "", "", 0},
        {"garbage", E::None, "", "", 0},
        {":x", E::None, "", "", 0},
        {"host:", E::None, "", "", 0},
    };
    for (const Case& c : cases) {
        E e = dr::xDisplayEndpoint(c.display);
        EXPECT_EQ(e.kind, c.kind) << c.display;
        EXPECT_EQ(e.path, c.path) << c.display;
        EXPECT_EQ(e.host, c.host) << c.display;
        EXPECT_EQ(e.port, c.port) << c.display;
    }
    // A relative Wayland name is joined to the runtime folder without doubling the slash, and an
    // absolute one is kept as it is. With no runtime folder, a relative name gives None.
    EXPECT_EQ(dr::waylandEndpoint("wayland-0", "/run/user/1000/").path, "/run/user/1000/wayland-0");
    EXPECT_EQ(dr::waylandEndpoint("/abs/sock", "").path, "/abs/sock");
    EXPECT_EQ(dr::waylandEndpoint("wayland-0", "").kind, E::None);
}

// A listening socket for one scope: a Unix one at a path, or TCP on the loopback.
class Listener {
public:
    // strncpy leaves the last byte of sun_path as the terminator; ok_ is false if either bind or
    // listen fails.
    explicit Listener(const std::string& unixPath) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::strncpy(a.sun_path, unixPath.c_str(), sizeof a.sun_path - 1);
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0;
    }
    // Binding to port 0 on the loopback lets the system pick a free port, which getsockname then
    // reads back into a.
    Listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        ok_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 1) == 0 &&
              ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0;
        port_ = ntohs(a.sin_port);
    }
    ~Listener() { close(); }
    // close may be called early to stop answering connections; setting fd_ to -1 stops the
    // destructor from closing the descriptor again.
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    bool ok() const { return ok_; }
    int port() const { return port_; }

private:
    int fd_ = -1;
    bool ok_ = false;
    int port_ = 0;
};

// displayAnswers tries to connect instead of only reading the variables. A socket name with no
// listener makes it false, and it turns true once something listens at that path.
TEST_F(PlatformTest, DisplayAnswersOnlyWhenSomethingListens) {
    ScopedEnv d("DISPLAY", std::nullopt), w("WAYLAND_DISPLAY", std::nullopt);
    EXPECT_FALSE(plat->displayAnswers()) << "nothing named";
    {
        ScopedEnv stale("WAYLAND_DISPLAY", env.path("gone.sock"));
        EXPECT_TRUE(plat->hasDisplay());
        EXPECT_FALSE(plat->displayAnswers()) << "a stale socket name";
        Listener l(env.path("gone.sock"));
        ASSERT_TRUE(l.ok());
        EXPECT_TRUE(plat->displayAnswers());
    }
    Listener tcp;
    ASSERT_TRUE(tcp.ok());
    // The display number is the port minus 6000, so a port below 6000 cannot be written as an X
    // display.
    if (tcp.port() < 6000) GTEST_SKIP() << "port below the X range";
    ScopedEnv x("DISPLAY", "127.0.0.1:" + std::to_string(tcp.port() - 6000) + ".0");
    EXPECT_TRUE(plat->displayAnswers()) << "an ssh forward that is up";
    // After close, the port refuses connections, so displayAnswers must turn false again.
    tcp.close();
    EXPECT_FALSE(plat->displayAnswers()) << "an ssh forward whose session has ended";
}

// ---- special folders ----------------------------------------------------

TEST_F(PlatformTest, SpecialFoldersFromXdgUserDirsElsePlainFolders) {
    // specialFolder reads user-dirs.dirs from XDG_CONFIG_HOME when that is set, else from
    // HOME/.config. It takes the last valid assignment of the wanted key, accepting only
    // $HOME-relative or absolute quoted values whose folder exists. Otherwise it falls back to the
    // plain folder under HOME, and only if that exists, so Videos gives an empty string here.
    const std::string home = env.path("home");
    const std::string abs = env.path("elsewhere/My Docs");
    env.mkdir("home/Docs");
    env.mkdir("home/Documents");
    env.mkdir("home/Pictures");
    env.mkdir("home/Dl");
    env.mkdir("home/My \"Music\"");
    env.mkdir("elsewhere/My Docs");
    env.mkdir("altconfig");

    struct Case {
        const char* what;
        std::string userDirs;    // content of $HOME/.config/user-dirs.dirs ("" = no file)
        bool altConfig;          // file lives in $XDG_CONFIG_HOME instead
        dr::SpecialFolder folder;
        std::string expected;
    } cases[] = {
        {"home-relative", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", false, dr::SpecialFolder::Documents, home + "/Docs"},
        {"absolute, spaces, CR LF, comment", "# written by xdg-user-dirs-update\r\n  XDG_DOCUMENTS_DIR = \"" + abs + "/\"\r\n",
         false, dr::SpecialFolder::Documents, abs},
        {"last assignment wins", "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", false,
         dr::SpecialFolder::Documents, home + "/Docs"},
        {"missing XDG folder falls back", "XDG_DOCUMENTS_DIR=\"$HOME/Gone\"\n", false, dr::SpecialFolder::Documents,
         home + "/Documents"},
        {"no file falls back", "", false, dr::SpecialFolder::Documents, home + "/Documents"},
        {"relative value ignored", "XDG_DOCUMENTS_DIR=\"Docs\"\n", false, dr::SpecialFolder::Documents,
         home + "/Documents"},
        {"unclosed quote ignored", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\n", false, dr::SpecialFolder::Documents,
         home + "/Documents"},
        {"other key not taken", "XDG_DOCUMENTS_DIRX=\"$HOME/Docs\"\n", false, dr::SpecialFolder::Documents,
         home + "/Documents"},
        {"download key", "XDG_DOWNLOAD_DIR=\"$HOME/Dl\"\n", false, dr::SpecialFolder::Downloads, home + "/Dl"},
        {"escaped quote", "XDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"\"\n", false, dr::SpecialFolder::Music,
         home + "/My \"Music\""},
        {"XDG_CONFIG_HOME honoured", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", true, dr::SpecialFolder::Documents,
         home + "/Docs"},
        {"no folder at all", "", false, dr::SpecialFolder::Videos, ""},
        {"plain pictures", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", false, dr::SpecialFolder::Pictures,
         home + "/Pictures"},
        {"home", "", false, dr::SpecialFolder::Home, home},
    };
    // Both possible files are removed first so that no case sees a file left by the previous one.
    for (const Case& c : cases) {
        std::remove((home + "/.config/user-dirs.dirs").c_str());
        std::remove(env.path("altconfig/user-dirs.dirs").c_str());
        // An empty userDirs means no file at all, which leaves only the plain fallback.
        if (!c.userDirs.empty()) env.write(c.altConfig ? "altconfig/user-dirs.dirs" : "home/.config/user-dirs.dirs", c.userDirs);
        ScopedEnv h("HOME", home);
        ScopedEnv x("XDG_CONFIG_HOME", c.altConfig ? std::optional<std::string>(env.path("altconfig")) : std::nullopt);
        EXPECT_EQ(plat->specialFolder(c.folder), c.expected) << c.what;
    }
}

// A missing home gives empty results both for Home itself and for folders that would lie below it.
TEST_F(PlatformTest, SpecialFolderIsEmptyWhenHomeIsMissing) {
    ScopedEnv h("HOME", env.path("no-such-home"));
    ScopedEnv x("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(plat->specialFolder(dr::SpecialFolder::Home), "");
    EXPECT_EQ(plat->specialFolder(dr::SpecialFolder::Documents), "");
}

// ---- recent documents ---------------------------------------------------

std::string bookmark(const std::string& href, const std::string& attrs = "") {
    // One bookmark element with the given attributes in its start tag, followed by nested
    // application metadata that the parser must step over.
    return "  <bookmark href=\"" + href + "\" " + attrs + ">\n    <info><metadata owner=\"http://freedesktop.org\">"
           "<bookmark:applications><bookmark:application name=\"x\" exec=\"&apos;x %u&apos;\"/>"
           "</bookmark:applications></metadata></info>\n  </bookmark>\n";
}

std::string xbel(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xbel version=\"1.0\" "
           "xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\">\n" +
           body + "</xbel>\n";
}

// recentDocuments reads XDG_DATA_HOME/recently-used.xbel and returns local file paths, newest
// first. Percent escapes and entities are decoded, and a % not followed by two hex digits stays as
// it is. Order follows the later of modified and visited, fractional seconds included, with
// undated bookmarks last. Other schemes, other hosts and an encoded NUL are skipped, while
// localhost counts as local. Each path appears once, and files cut short or full of binary bytes
// still give the bookmarks that can be read.
TEST_F(PlatformTest, RecentDocumentsFromXbel) {
    using V = std::vector<std::string>;
    struct Case {
        const char* what;
        std::string content; // "" = no file
        V expected;
    } cases[] = {
        {"no file", "", {}},
        {"percent and entity decoding",
         xbel(bookmark("file:///home/u/My%20File%2B1.txt") + bookmark("file:///home/u/caf%C3%A9&amp;bar.odt") +
              bookmark("file:///home/u/50%.txt")),
         {"/home/u/My File+1.txt", "/home/u/caf\xC3\xA9&bar.odt", "/home/u/50%.txt"}},
        {"newest first by modified or visited",
         xbel(bookmark("file:///a", "added=\"2024-01-01T00:00:00Z\" modified=\"2024-01-02T00:00:00Z\"") +
              bookmark("file:///b", "modified=\"2024-01-01T00:00:00Z\" visited=\"2024-03-01T00:00:00.5Z\"") +
              bookmark("file:///c", "modified=\"2024-03-01T00:00:00.25Z\"") +
              bookmark("file:///d")),
         {"/b", "/c", "/a", "/d"}},
        {"non-file and remote URLs skipped",
         xbel(bookmark("https://example.com/x") + bookmark("file://otherhost/etc/x") +
              bookmark("file://localhost/ok") + bookmark("trash:///gone") + bookmark("file:///nul%00byte")),
         {"/ok"}},
        {"duplicates kept once",
         xbel(bookmark("file:///same", "modified=\"2024-01-02T00:00:00Z\"") +
              bookmark("file:///same", "modified=\"2024-01-01T00:00:00Z\"")),
         {"/same"}},
        {"single quotes and odd spacing", "<xbel><bookmark\n  visited = '2024-01-01T00:00:00Z'\thref='file:///q'/></xbel>",
         {"/q"}},
        {"truncated in a tag", xbel(bookmark("file:///first")) + "<bookmark href=\"file:///cut", {"/first"}},
        {"not a bookmark tag", "<bookmarks href=\"file:///no\"><bookmark:x href=\"file:///no2\"/>", {}},
        {"binary garbage", std::string("\x00\xff<bookmark \x01=\"\"\x02 href=\"file:///g\" >\x00<", 38), {"/g"}},
        {"no href", "<bookmark modified=\"2024-01-01T00:00:00Z\"></bookmark>", {}},
    };
    // XDG_DATA_HOME is set for the whole test, so HOME plays no part here.
    const std::string data = env.path("data");
    env.mkdir("data");
    ScopedEnv x("XDG_DATA_HOME", data);
    for (const Case& c : cases) {
        std::remove((data + "/recently-used.xbel").c_str());
        if (!c.content.empty()) writeFile(data + "/recently-used.xbel", c.content);
        EXPECT_EQ(plat->recentDocuments(), c.expected) << c.what;
    }
}

// Without XDG_DATA_HOME the file is looked for under HOME/.local/share.
TEST_F(PlatformTest, RecentDocumentsUseHomeWithoutXdgDataHome) {
    env.write("home/.local/share/recently-used.xbel", xbel(bookmark("file:///from/home")));
    ScopedEnv h("HOME", env.path("home"));
    ScopedEnv x("XDG_DATA_HOME", std::nullopt);
    EXPECT_EQ(plat->recentDocuments(), std::vector<std::string>{"/from/home"});
}

// ---- file status --------------------------------------------------------

TEST_F(PlatformTest, FileStatOnFileFolderLinkAndMissing) {
    // fileStat follows links by default, so link reports the target's regular file and size, while
    // passing true as the third argument reports the link itself. A dangling link fails when
    // followed but succeeds when not. A missing path, a path below a file and an empty path all
    // fail with exists false.
    env.write("f.txt", "12345");
    env.mkdir("d");
    drtest::setFileTime(env.path("f.txt"), dr::DateTime{2020, 5, 6, 7, 8, 9});
    ASSERT_EQ(::symlink("f.txt", env.path("link").c_str()), 0);
    ASSERT_EQ(::symlink("nowhere", env.path("dangling").c_str()), 0);

    dr::FileStat st;
    ASSERT_TRUE(plat->fileStat(env.path("f.txt"), st));
    EXPECT_TRUE(st.exists && st.isRegular);
    EXPECT_FALSE(st.isDir || st.isLink);
    EXPECT_EQ(st.size, 5u);
    EXPECT_EQ(st.uid, ::geteuid());
    // The file time was set as a local DateTime, so the expected value is converted with
    // toTimeT(true).
    EXPECT_EQ(st.modified, (dr::DateTime{2020, 5, 6, 7, 8, 9}.toTimeT(true)));
    EXPECT_TRUE(st.writable);
    // Creation time is checked only where the file system reports one.
    if (st.hasCreated) {
        EXPECT_GT(st.created, 1600000000);
    }
    struct stat raw;
    ::stat(env.path("f.txt").c_str(), &raw);
    // Device and inode must agree with a plain stat of the same file.
    EXPECT_EQ(st.ino, raw.st_ino);
    EXPECT_EQ(st.dev, raw.st_dev);

    ASSERT_TRUE(plat->fileStat(env.path("d"), st));
    EXPECT_TRUE(st.isDir);
    EXPECT_FALSE(st.isRegular);

    ASSERT_TRUE(plat->fileStat(env.path("link"), st));
    EXPECT_TRUE(st.isRegular);
    EXPECT_FALSE(st.isLink);
    EXPECT_EQ(st.size, 5u);
    ASSERT_TRUE(plat->fileStat(env.path("link"), st, true));
    EXPECT_TRUE(st.isLink);
    EXPECT_FALSE(st.isRegular);

    EXPECT_FALSE(plat->fileStat(env.path("dangling"), st));
    EXPECT_FALSE(st.exists);
    EXPECT_TRUE(plat->fileStat(env.path("dangling"), st, true));
    for (const std::string& p : {env.path("missing"), env.path("f.txt/below"), std::string()}) {
        EXPECT_FALSE(plat->fileStat(p, st)) << p;
        EXPECT_FALSE(st.exists);
    }
}

TEST_F(PlatformTest, WritableIsFalseForReadOnlyFilesOfOthers) {
    ::chmod(env.folder().c_str(), 0755);
    // The test folder was opened to 0755 first so that the unprivileged run can reach these files.
    env.write("ro.txt", "x");
    env.write("rw.txt", "x");
    ::chmod(env.path("ro.txt").c_str(), 0444);
    ::chmod(env.path("rw.txt").c_str(), 0666);
    const std::string folder = env.folder();
    int r = runUnprivileged([&] {
        auto p = dr::makeNativePlatform();
        dr::FileStat ro, rw;
        if (!p->fileStat(folder + "/ro.txt", ro) || !p->fileStat(folder + "/rw.txt", rw)) return 1;
        // Each flag starts at the wrong answer, so a file missing from the listing also fails the
        // check.
        bool listedRo = true, listedRw = false;
        p->listFolder(folder, true, [&](const dr::Platform::DirEntry& e) {
            std::string n(e.name, e.nameLen);
            if (n == "ro.txt") listedRo = e.stat->writable;
            if (n == "rw.txt") listedRw = e.stat->writable;
            return true;
        });
        return (!ro.writable && rw.writable && !listedRo && listedRw) ? 0 : 2;
    });
    EXPECT_EQ(r, 0);
}

// ---- owners -------------------------------------------------------------

TEST_F(PlatformTest, AccountNamesAndFileOwner) {
    // Repeated calls give the same answer, for root and for an id without an account alike; an id
    // with no account gives unknown.
    EXPECT_EQ(plat->accountName(0), "root");
    const uint32_t stray = unusedUid();
    EXPECT_EQ(plat->accountName(stray), "unknown");
    EXPECT_EQ(plat->accountName(stray), "unknown");
    EXPECT_EQ(plat->accountName(0), "root");

    env.write("mine.txt", "x");
    // fileOwner sets ok only when the file's status could be read: a missing or empty path gives
    // an empty name with ok false.
    bool ok = false;
    EXPECT_EQ(plat->fileOwner(env.path("mine.txt"), ok), drtest::accountOf(::geteuid()));
    EXPECT_TRUE(ok);
    EXPECT_EQ(plat->fileOwner(env.path("missing.txt"), ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(plat->fileOwner("", ok), "");
    EXPECT_FALSE(ok);

    // A file whose owner has no account.
    const std::string mine = env.path("mine.txt");
    // Under runWithoutAccount the file's owner id has no account, so the name is unknown, yet
    // found is true because the file was read.
    int r = drtest::runWithoutAccount([&] {
        bool found = false;
        return dr::makeNativePlatform()->fileOwner(mine, found) == "unknown" && found ? 0 : 1;
    });
    if (r == drtest::kNoUserNamespace) GTEST_SKIP() << "this system allows no user namespace";
    EXPECT_EQ(r, 0);
}

// ---- volumes ------------------------------------------------------------

TEST_F(PlatformTest, VolumesListTheRootAndNoPseudoFileSystems) {
    // Each volume root appears once, ends in a slash, and is neither a pseudo file system nor
    // under /proc, /sys or /dev. tmpfs counts as a RAM disk, and ext4, xfs and btrfs as fixed or
    // removable.
    std::vector<dr::Volume> vols = plat->volumes();
    ASSERT_FALSE(vols.empty());
    std::set<std::string> roots;
    for (const dr::Volume& v : vols) {
        // The trailing slash is part of every root, including "/".
        EXPECT_EQ(v.root.back(), '/') << v.root;
        EXPECT_TRUE(roots.insert(v.root).second) << "twice: " << v.root;
        for (const char* pseudo : {"/proc/", "/sys/", "/dev/"})
            EXPECT_NE(v.root.rfind(pseudo, 0), 0u) << v.root;
        for (const char* fs : {"proc", "sysfs", "cgroup", "cgroup2", "devpts", "devtmpfs", "mqueue"})
            EXPECT_NE(v.fsType, fs) << v.root;
        if (v.fsType == "tmpfs") {
            EXPECT_EQ(v.type, dr::DriveType::RamDisk) << v.root;
        }
        if (v.fsType == "ext4" || v.fsType == "xfs" || v.fsType == "btrfs") {
            EXPECT_TRUE(v.type == dr::DriveType::Fixed || v.type == dr::DriveType::Removable) << v.root;
        }
    }
    auto root = std::find_if(vols.begin(), vols.end(), [](const dr::Volume& v) { return v.root == "/"; });
    ASSERT_NE(root, vols.end());
    EXPECT_FALSE(root->fsType.empty());
    // The mount id of the table is the one statx gives for the mount point.
    dr::FileStat st;
    ASSERT_TRUE(plat->fileStat("/", st, true));
    // A mountId of 0 skips the comparison; /proc is a different mount and must not share root's
    // id.
    if (st.mountId != 0) EXPECT_EQ(root->mountId, st.mountId);
    ASSERT_TRUE(plat->fileStat("/proc", st, true));
    if (st.mountId != 0) EXPECT_NE(root->mountId, st.mountId);
}

// With true, the input is read as mountinfo: the first field is the mount id, the fifth the mount
// point with octal escapes such as \040 for a space, and the type and device follow the lone dash.
// Lines without that dash and garbage lines give nothing, and several pseudo or system mounts are
// left out, as the list of wants shows. When two entries share a mount point, as /data does, the
// later one is kept.
TEST(MountTable, DriveTypesFromMountinfo) {
    using dr::DriveType;
    const std::string info =
        "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
        "22 27 0:21 / /sys rw,relatime shared:7 - sysfs sysfs rw\n"
        "23 27 0:6 / /dev rw - devtmpfs devtmpfs rw\n"
        "25 23 0:23 / /dev/shm rw - tmpfs tmpfs rw\n"
        "27 1 254:0 / / rw,relatime shared:1 master:2 - ext4 /dev/vda rw\n"
        "28 27 0:25 / /tmp rw - tmpfs tmpfs rw\n"
        "29 27 0:26 / /run rw - tmpfs tmpfs rw\n"
        "30 29 0:27 / /run/user/1000 rw - tmpfs tmpfs rw\n"
        "31 27 8:17 / /media/u/USB\\040STICK rw - vfat /dev/sdb1 rw\n"
        "32 27 8:33 / /run/media/u/Backup rw - exfat /dev/sdc1 rw\n"
        "33 27 11:0 / /media/cdrom ro - iso9660 /dev/sr0 ro\n"
        "34 27 0:40 / /mnt/share rw - cifs //server/share rw\n"
        "35 27 0:41 / /mnt/nfs rw - nfs4 server:/export rw\n"
        "36 27 0:42 / /home/u/remote rw - fuse.sshfs u@host: rw\n"
        "37 27 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
        "38 27 0:43 / /mnt/odd rw - weirdfs something rw\n"
        "39 27 254:1 / /data rw - xfs /dev/vdb rw\n"
        "40 27 254:2 / /data rw - btrfs /dev/vdc rw\n"
        "41 27 0:44 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
        "garbage line\n"
        "42 27 0:45 / /mnt/nodash rw ext4 /dev/x\n"
        "\n";
    struct Want {
        std::string root, fs;
        DriveType type;
        uint64_t mountId;
    } wants[] = {
        {"/", "ext4", DriveType::Fixed, 27},
        {"/tmp/", "tmpfs", DriveType::RamDisk, 28},
        {"/media/u/USB STICK/", "vfat", DriveType::Removable, 31},
        {"/run/media/u/Backup/", "exfat", DriveType::Removable, 32},
        {"/media/cdrom/", "iso9660", DriveType::CdRom, 33},
        {"/mnt/share/", "cifs", DriveType::Remote, 34},
        {"/mnt/nfs/", "nfs4", DriveType::Remote, 35},
        {"/home/u/remote/", "fuse.sshfs", DriveType::Remote, 36},
        {"/mnt/odd/", "weirdfs", DriveType::Unknown, 38},
        {"/data/", "btrfs", DriveType::Fixed, 40},
    };
    std::vector<dr::Volume> got = dr::parseMountTable(info, true);
    ASSERT_EQ(got.size(), std::size(wants));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].root, wants[i].root);
        EXPECT_EQ(got[i].fsType, wants[i].fs) << wants[i].root;
        EXPECT_EQ(got[i].type, wants[i].type) << wants[i].root;
        EXPECT_EQ(got[i].mountId, wants[i].mountId) << wants[i].root;
    }
    // device is the mount source as written, even when it is a share rather than a device path.
    EXPECT_EQ(got[0].device, "/dev/vda");
    EXPECT_EQ(got[5].device, "//server/share");
}

// With false, the simpler /proc/mounts form of device, mount point and type is read; proc is
// dropped and a line of control bytes yields nothing.
TEST(MountTable, ProcMountsFormatAndGarbage) {
    std::vector<dr::Volume> got = dr::parseMountTable(
        "/dev/vda / ext4 rw 0 0\nproc /proc proc rw 0 0\n//srv/x /mnt/x cifs rw 0 0\n\x01\x02\n", false);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].root, "/");
    EXPECT_EQ(got[1].type, dr::DriveType::Remote);
    // NUL and other bytes forming no complete mountinfo line give an empty list, as does empty
    // input.
    EXPECT_TRUE(dr::parseMountTable(std::string("\0\xff - - -\n  \n-", 14), true).empty());
    EXPECT_TRUE(dr::parseMountTable("", false).empty());
}

// ---- folder listing -----------------------------------------------------

struct Listed {
    // The entry's kind flags, copied so they can be checked after the listing ends.
    bool isDir, isRegular, isLink;
    bool hasStat;
    dr::FileStat stat;
};

// Collects a listing into a map by name. On the way it checks that nameLen matches the
// NUL-terminated name and that no name comes twice. When ok is given, it receives listFolder's
// result.
std::map<std::string, Listed> listAll(dr::Platform& p, const std::string& folder, bool withStat, bool* ok = nullptr) {
    std::map<std::string, Listed> out;
    bool r = p.listFolder(folder, withStat, [&](const dr::Platform::DirEntry& e) {
        Listed l{e.isDir, e.isRegular, e.isLink, e.stat != nullptr, e.stat ? *e.stat : dr::FileStat{}};
        EXPECT_EQ(std::strlen(e.name), e.nameLen);
        EXPECT_TRUE(out.emplace(std::string(e.name, e.nameLen), l).second);
        return true;
    });
    if (ok) *ok = r;
    return out;
}

// Kinds come from the entries without following links: links to a folder and to a file show only
// as links, a pipe as neither folder nor regular file, and dot names are listed; with stat, the
// stat describes the link itself.
TEST_F(PlatformTest, ListFolderGivesKindsWithoutFollowingLinks) {
    env.write("top/a.txt", "abc");
    env.write("top/.hidden", "h");
    env.write("top/sub/inner.txt", "inner");
    ASSERT_EQ(::symlink("sub", env.path("top/linkdir").c_str()), 0);
    ASSERT_EQ(::symlink("a.txt", env.path("top/linkfile").c_str()), 0);
    ASSERT_EQ(::mkfifo(env.path("top/pipe").c_str(), 0600), 0);

    for (bool withStat : {false, true}) {
        bool ok = false;
        auto got = listAll(*plat, env.path("top"), withStat, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(got.size(), 6u);
        struct Want {
            const char* name;
            bool isDir, isRegular, isLink;
        } wants[] = {{"a.txt", false, true, false},    {".hidden", false, true, false},
                     {"sub", true, false, false},      {"linkdir", false, false, true},
                     {"linkfile", false, false, true}, {"pipe", false, false, false}};
        for (const Want& w : wants) {
            ASSERT_TRUE(got.count(w.name)) << w.name;
            const Listed& l = got[w.name];
            EXPECT_EQ(l.isDir, w.isDir) << w.name;
            EXPECT_EQ(l.isRegular, w.isRegular) << w.name;
            EXPECT_EQ(l.isLink, w.isLink) << w.name;
            EXPECT_EQ(l.hasStat, withStat) << w.name;
            if (withStat) {
                EXPECT_TRUE(l.stat.exists);
                EXPECT_EQ(l.stat.isLink, w.isLink) << w.name;
            }
        }
        if (withStat) {
            EXPECT_EQ(got["a.txt"].stat.size, 3u);
            EXPECT_EQ(got["linkfile"].stat.size, 5u); // the link's own length, "a.txt"
            EXPECT_EQ(got["a.txt"].stat.uid, ::geteuid());
        }
    }
}

// listFolder returns false without calling back for a missing path, a plain file and a folder the
// caller may not read; listFolderWhy also gives the system's message for the failure.
TEST_F(PlatformTest, ListFolderFailsOnMissingFileAndUnreadableFolders) {
    env.write("plain.txt", "x");
    bool ok = true;
    EXPECT_TRUE(listAll(*plat, env.path("missing"), true, &ok).empty());
    EXPECT_FALSE(ok);
    EXPECT_TRUE(listAll(*plat, env.path("plain.txt"), false, &ok).empty());
    EXPECT_FALSE(ok);

    ::chmod(env.folder().c_str(), 0755);
    env.mkdir("locked");
    env.write("locked/secret.txt", "s");
    Locked lock(env.path("locked"));
    const std::string locked = env.path("locked");
    EXPECT_EQ(runUnprivileged([&] {
                  auto p = dr::makeNativePlatform();
                  bool called = false;
                  bool r = p->listFolder(locked, false, [&](const dr::Platform::DirEntry&) { return called = true; });
                  return !r && !called ? 0 : 1;
              }),
              0);

    // Why a folder cannot be listed: the system's reason.
    auto why = [&](const std::string& folder) {
        std::string reason;
        EXPECT_FALSE(plat->listFolderWhy(folder, false, [](const dr::Platform::DirEntry&) { return true; }, reason));
        return reason;
    };
    EXPECT_EQ(why(env.path("missing")), std::strerror(ENOENT));
    EXPECT_EQ(why(env.path("plain.txt")), std::strerror(ENOTDIR));
    // A single 4096-byte component is far over the name limit, so opening fails with ENAMETOOLONG.
    EXPECT_EQ(why(env.path("x") + "/" + std::string(4096, 'y')), std::strerror(ENAMETOOLONG));
    EXPECT_EQ(runUnprivileged([&] {
                  auto p = dr::makeNativePlatform();
                  std::string reason;
                  bool r = p->listFolderWhy(locked, false, [](const dr::Platform::DirEntry&) { return true; }, reason);
                  return !r && reason == std::strerror(EACCES) ? 0 : 1;
              }),
              0);
}

// Returning false from the callback stops the listing at once, and listFolder still reports
// success.
TEST_F(PlatformTest, ListFolderStopsWhenAskedAndNestsSafely) {
    for (int i = 0; i < 5; ++i) env.write("t/f" + std::to_string(i), "");
    for (int i = 0; i < 3; ++i) env.write("t/d" + std::to_string(i) + "/x", "");
    int seen = 0;
    // The first call returns true and the second false, so exactly two entries are seen.
    EXPECT_TRUE(plat->listFolder(env.path("t"), false, [&](const dr::Platform::DirEntry&) { return ++seen < 2; }));
    EXPECT_EQ(seen, 2);

    // listing a subfolder from inside the callback must not disturb the outer listing
    std::set<std::string> outer, inner;
    plat->listFolder(env.path("t"), true, [&](const dr::Platform::DirEntry& e) {
        std::string name(e.name, e.nameLen);
        outer.insert(name);
        if (e.isDir)
            plat->listFolder(env.path("t/" + name), true, [&](const dr::Platform::DirEntry& in) {
                inner.insert(name + "/" + std::string(in.name, in.nameLen));
                return true;
            });
        return true;
    });
    // Five files and three folders, each folder listed in full from inside the outer callback.
    EXPECT_EQ(outer.size(), 8u);
    EXPECT_EQ(inner, (std::set<std::string>{"d0/x", "d1/x", "d2/x"}));
}

// The callback returns true only while entries are regular and carry a stat, so an early stop or a
// bad entry would leave names out of the count.
TEST_F(PlatformTest, ListFolderReadsFoldersLargerThanOneBuffer) {
    const std::string pad(120, 'n');
    const int count = 2000; // well over 64 KiB of directory entries
    env.mkdir("big");
    for (int i = 0; i < count; ++i) writeFile(env.path("big/" + pad + std::to_string(i)), "");
    std::set<std::string> names;
    plat->listFolder(env.path("big"), true, [&](const dr::Platform::DirEntry& e) {
        names.insert(std::string(e.name, e.nameLen));
        return e.isRegular && e.stat && e.stat->exists;
    });
    EXPECT_EQ(names.size(), static_cast<size_t>(count));
}

// Looking entries up by name gives what a listing with stat gives for them.
// A thread's time asleep grows while it sleeps, not while it works.
TEST_F(PlatformTest, ThreadBlockedTimeCountsSleepNotWork) {
    // Only differences between readings count; each reading is the calling thread's total blocked
    // time in nanoseconds.
    uint64_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(plat->threadBlockedNs(a));
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    ASSERT_TRUE(plat->threadBlockedNs(b));
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(60);
    // volatile keeps the loop from being optimised away, so the thread really works for the whole
    // 60 ms.
    volatile uint64_t spin = 0;
    while (std::chrono::steady_clock::now() < until) spin = spin + 1;
    ASSERT_TRUE(plat->threadBlockedNs(c));
    // 60 ms of sleep must add at least 50 ms, which leaves room for timer slack.
    EXPECT_GE(int64_t(b - a), 50000000);
    EXPECT_LT(int64_t(c - b), 30000000); // a few nanoseconds either way
}

// statFolderEntries looks up the given names in one folder and calls back with each name's index
// and status, leaving out names that do not exist. The base Platform version, called by qualified
// name as byListing, must give the same fields for every entry as the native override.
TEST_F(PlatformTest, StatFolderEntriesAnswersAsAListingWithStatDoes) {
    env.write("s/a.txt", "abc");
    env.write("s/sub/x", "");
    ASSERT_EQ(::symlink("a.txt", env.path("s/link").c_str()), 0);
    const std::vector<std::string_view> names = {"sub", "gone", "a.txt", "link"};
    auto collect = [&](bool byListing) {
        std::vector<std::string> out;
        std::string why;
        auto fn = [&](size_t i, const dr::FileStat& st) {
            // Size is compared only for regular files, and creation time only where there is one.
            const char* kind = st.isRegular ? "file" : st.isDir ? "dir" : st.isLink ? "link" : "?";
            out.push_back(std::string(names[i]) + " " + kind + " " + std::to_string(st.isRegular ? st.size : 0) +
                          " " + std::to_string(st.modified) + " " + std::to_string(st.accessed) + " " +
                          std::to_string(st.uid) + " " + (st.hasCreated ? std::to_string(st.created) : "-"));
            return true;
        };
        EXPECT_TRUE(byListing ? plat->Platform::statFolderEntries(env.path("s"), names, fn, why)
                              : plat->statFolderEntries(env.path("s"), names, fn, why));
        return out;
    };
    const std::vector<std::string> native = collect(false);
    EXPECT_EQ(native, collect(true));
    // The vanished name is left out; the others come in the order asked, links not followed.
    ASSERT_EQ(native.size(), 3u);
    EXPECT_EQ(native[0].substr(0, 8), "sub dir ");
    EXPECT_EQ(native[1].substr(0, 13), "a.txt file 3 ");
    EXPECT_EQ(native[2].substr(0, 10), "link link ");

    int calls = 0;
    std::string why;
    // As with listings, returning false stops the lookups and the result is still true.
    EXPECT_TRUE(plat->statFolderEntries(env.path("s"), names, [&](size_t, const dr::FileStat&) { return ++calls < 2; },
                                        why));
    EXPECT_EQ(calls, 2);
    // A missing folder fails and leaves the system's reason in why.
    EXPECT_FALSE(plat->statFolderEntries(env.path("missing"), names,
                                         [](size_t, const dr::FileStat&) { return true; }, why));
    EXPECT_EQ(why, std::strerror(ENOENT));

    // The listing that also gives the folder's own status, from the open folder.
    dr::FileStat self, st;
    // listFolderSelf also fills self with the folder's own status, which must match a separate
    // fileStat on device and inode; on failure, self.exists is false.
    EXPECT_TRUE(plat->listFolderSelf(env.path("s"), false, [](const dr::Platform::DirEntry&) { return true; }, why,
                                     self));
    ASSERT_TRUE(plat->fileStat(env.path("s"), st));
    EXPECT_TRUE(self.exists && self.isDir);
    EXPECT_EQ(self.dev, st.dev);
    EXPECT_EQ(self.ino, st.ino);
    EXPECT_FALSE(plat->listFolderSelf(env.path("missing"), false, [](const dr::Platform::DirEntry&) { return true; },
                                      why, self));
    EXPECT_FALSE(self.exists);
}

// ---- opening documents --------------------------------------------------

// A fake desktop opener first on PATH: records its argument and exits with a chosen status.
class OpenDocumentTest : public PlatformTest {
protected:
    // The fake bin folder comes first on PATH, with /usr/bin and /bin after it so the fake scripts
    // can still run the usual tools.
    void SetUp() override {
        env.mkdir("bin");
        // Held in an optional because the value is only known in SetUp; PATH is restored when the
        // fixture is destroyed.
        path_.emplace("PATH", env.path("bin") + ":/usr/bin:/bin");
    }
    void installOpener(int exitStatus) {
        // The fake opener writes its first argument, with no newline, to opened and exits with the
        // chosen status, so a test sees both what was opened and how that status is mapped.
        makeExecutable(env.path("bin/xdg-open"), "#!/bin/sh\nprintf '%s' \"$1\" > \"" + env.path("opened") +
                                                     "\"\nexit " + std::to_string(exitStatus) + "\n");
    }
    // "(nothing)" marks that no opener ran, in a form that compares with an expected target.
    std::string opened() { return env.exists("opened") ? env.read("opened") : "(nothing)"; }
    void forget() { std::remove(env.path("opened").c_str()); }

    std::optional<ScopedEnv> path_;
};

// All these cases are decided before any opener runs, so nothing is recorded. An empty target
// gives kOk. A missing file, even with a trailing slash, gives kFileNotFound. A missing folder or
// a path below a file gives kPathNotFound, and an executable that is no valid program gives
// kBadExe.
TEST_F(OpenDocumentTest, FailuresBeforeTheOpenerAreMapped) {
    installOpener(0);
    env.write("file.txt", "x");
    env.write("bad-exe", "\x7f" "ELF this is no program");
    ::chmod(env.path("bad-exe").c_str(), 0755);
    struct Case {
        std::string target;
        int expected;
    } cases[] = {
        {"", dr::launch::kOk},
        {env.path("missing.txt"), dr::launch::kFileNotFound},
        {env.path("missing.txt/"), dr::launch::kFileNotFound},
        {env.path("nofolder/missing.txt"), dr::launch::kPathNotFound},
        {env.path("file.txt/below.txt"), dr::launch::kPathNotFound},
        {env.path("bad-exe"), dr::launch::kBadExe},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat->openDocument(c.target, ""), c.expected) << c.target;
        EXPECT_EQ(opened(), "(nothing)") << c.target;
    }
}

// Run without privileges, a locked file, a file inside a locked folder and the locked folder
// itself all give kAccessDenied before the opener is tried.
TEST_F(OpenDocumentTest, UnreadableFileIsAccessDenied) {
    installOpener(0);
    ::chmod(env.folder().c_str(), 0755);
    env.write("secret.txt", "x");
    env.mkdir("closed");
    env.write("closed/inside.txt", "x");
    Locked lockFile(env.path("secret.txt")), lockFolder(env.path("closed"));
    const std::string secret = env.path("secret.txt"), inside = env.path("closed/inside.txt"),
                      closed = env.path("closed");
    EXPECT_EQ(runUnprivileged([&] { return dr::makeNativePlatform()->openDocument(secret, ""); }),
              dr::launch::kAccessDenied);
    EXPECT_EQ(runUnprivileged([&] { return dr::makeNativePlatform()->openDocument(inside, ""); }),
              dr::launch::kAccessDenied);
    EXPECT_EQ(runUnprivileged([&] { return dr::makeNativePlatform()->openDocument(closed, ""); }),
              dr::launch::kAccessDenied);
    EXPECT_EQ(opened(), "(nothing)");
}

// Documents, folders and addresses go to xdg-open as its one argument, with the parameters dropped
// and URLs passed untouched, spaces included. The opener's status maps to a code: 0 to kOk, 3 and
// 4 to kNoAssociation, 2 to kFileNotFound and 1 to kUnknown.
TEST_F(OpenDocumentTest, DocumentsFoldersAndAddressesGoThroughTheOpener) {
    env.write("doc.pdf", "%PDF");
    env.write("flagged.pdf", "%PDF"); // the executable bit alone does not make a program
    ::chmod(env.path("flagged.pdf").c_str(), 0755);
    env.mkdir("folder");
    struct Case {
        int openerExit;
        std::string target;
        int expected;
    } cases[] = {
        {0, env.path("doc.pdf"), dr::launch::kOk},
        {0, env.path("flagged.pdf"), dr::launch::kOk},
        {0, env.path("folder"), dr::launch::kOk},
        {0, "https://example.com/a b", dr::launch::kOk},
        {0, "mailto:someone@example.com", dr::launch::kOk},
        {3, env.path("doc.pdf"), dr::launch::kNoAssociation},
        {4, env.path("doc.pdf"), dr::launch::kNoAssociation},
        {2, "https://example.com", dr::launch::kFileNotFound},
        {1, env.path("doc.pdf"), dr::launch::kUnknown},
    };
    for (const Case& c : cases) {
        installOpener(c.openerExit);
        forget();
        EXPECT_EQ(plat->openDocument(c.target, "ignored params"), c.expected) << c.target << " exit " << c.openerExit;
        EXPECT_EQ(opened(), c.target);
    }
}

// Without any opener the file type is not to blame: the code says so.
TEST_F(OpenDocumentTest, MissingOpenerIsNoOpener) {
    // PATH holds only the empty bin folder, so no xdg-open can be found for any kind of target.
    env.write("doc.txt", "x");
    env.mkdir("folder");
    ScopedEnv p("PATH", env.path("bin"));
    for (const std::string& target : {env.path("doc.txt"), env.path("folder"), std::string("https://example.com")})
        EXPECT_EQ(plat->openDocument(target, ""), dr::launch::kNoOpener) << target;
}

// An executable script is run itself, with the parameter string split on spaces, double quotes
// keeping two words together, and no empty arguments from extra spaces. The run is detached, so
// the test waits for the file the script moves into place when done.
TEST_F(OpenDocumentTest, ProgramsAreStartedDirectlyWithTheirParameters) {
    installOpener(0);
    makeExecutable(env.path("prog.sh"), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done > \"" +
                                            env.path("ran.tmp") + "\"\nmv \"" + env.path("ran.tmp") + "\" \"" +
                                            env.path("ran") + "\"\n");
    EXPECT_EQ(plat->openDocument(env.path("prog.sh"), " one  \"two words\" three"), dr::launch::kOk);
    ASSERT_TRUE(waitForFile(env.path("ran")));
    EXPECT_EQ(env.read("ran"), "[one][two words][three]");
    EXPECT_EQ(opened(), "(nothing)");
}

// "View this Directory": the freedesktop file-manager call on the session bus,
// through a fake dbus-send that records its arguments; the folder opener when
// that call fails or there is no bus.
TEST_F(OpenDocumentTest, ShowInFileManagerAsksTheFileManagerElseOpensTheFolder) {
    installOpener(0);
    const std::string folder = env.path("a b");
    const std::string file = folder + "/\xC3\xA4 \xC3\xB6,x#1%.txt";
    env.write("a b/\xC3\xA4 \xC3\xB6,x#1%.txt", "x");
    // The test folder's own name holds odd characters too.
    std::string base;
    // Percent-encodes each byte of the test folder's path: letters, digits and /-._~ stay, and
    // every other byte becomes %XX in upper-case hex.
    for (unsigned char c : env.folder()) {
        char esc[4];
        std::snprintf(esc, sizeof esc, "%%%02X", c);
        base += std::isalnum(c) || std::strchr("/-._~", c) ? std::string(1, static_cast<char>(c)) : esc;
    }
    // The file part follows the same rule: the space, each UTF-8 byte, the comma, the hash and the
    // percent sign are all escaped.
    const std::string url = "file://" + base + "/a%20b/%C3%A4%20%C3%B6%2Cx%231%25.txt";
    // The exact dbus-send arguments: the session bus, a 3 second reply timeout, ShowItems with the
    // file's URL as a one-element array, and an empty second string.
    const std::vector<std::string> call{"--session",
                                        "--print-reply",
                                        "--reply-timeout=3000",
                                        "--dest=org.freedesktop.FileManager1",
                                        "/org/freedesktop/FileManager1",
                                        "org.freedesktop.FileManager1.ShowItems",
                                        "array:string:" + url,
                                        "string:"};
    env.mkdir("run");
    // A bus is known from DBUS_SESSION_BUS_ADDRESS or from a bus file in XDG_RUNTIME_DIR; without
    // either, dbus-send is not tried. A failing dbus-send or a missing bus leads to opening the
    // file's folder through xdg-open instead, and the result is kOk in every case.
    struct Case {
        const char* what;
        std::optional<std::string> busAddress;
        bool busSocket; // $XDG_RUNTIME_DIR/bus exists
        int senderExit;
        bool asked;     // dbus-send was called
        bool folderOpened;
    } cases[] = {
        {"file manager answers", "unix:path=/nowhere", false, 0, true, false},
        {"file manager fails", "unix:path=/nowhere", false, 1, true, true},
        {"bus found through the runtime folder", std::nullopt, true, 0, true, false},
        {"no session bus", std::nullopt, false, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake dbus-send writes each argument on its own line and exits with the case's
        // status.
        makeExecutable(env.path("bin/dbus-send"), "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                                      env.path("asked") + "\"\nexit " +
                                                      std::to_string(c.senderExit) + "\n");
        std::remove(env.path("asked").c_str());
        std::remove(env.path("run/bus").c_str());
        // The bus file only has to exist, not be a real socket, for the lookup to find it.
        if (c.busSocket) env.write("run/bus", "");
        forget();
        ScopedEnv address("DBUS_SESSION_BUS_ADDRESS", c.busAddress);
        ScopedEnv runtime("XDG_RUNTIME_DIR", env.path("run"));

        EXPECT_EQ(plat->showInFileManager(file), dr::launch::kOk);
        if (c.asked) {
            ASSERT_TRUE(env.exists("asked"));
            std::vector<std::string> args;
            const std::string text = env.read("asked");
            for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
                args.push_back(text.substr(at, nl - at));
            EXPECT_EQ(args, call);
        } else {
            EXPECT_FALSE(env.exists("asked"));
        }
        EXPECT_EQ(opened(), c.folderOpened ? folder : "(nothing)");
    }
}

// ---- starting programs --------------------------------------------------

TEST_F(PlatformTest, StartProgramRunsDetachedWithoutShell) {
    // startProgram runs the argument vector without a shell and without waiting. It returns false
    // for an empty vector and for a program that cannot be found, whether searched on PATH or
    // given as a path.
    const std::string out = env.path("started");
    // sh gets a;b as $0 and the output path as $1; the semicolon reaches it intact instead of
    // splitting the command.
    EXPECT_TRUE(plat->startProgram({"sh", "-c", "echo \"$0\" > \"$1.tmp\" && mv \"$1.tmp\" \"$1\"", "a;b", out}));
    ASSERT_TRUE(waitForFile(out));
    EXPECT_EQ(env.read("started"), "a;b\n");
    EXPECT_FALSE(plat->startProgram({}));
    EXPECT_FALSE(plat->startProgram({"no-such-program-anywhere"}));
    EXPECT_FALSE(plat->startProgram({env.path("no-such-file")}));
}

// runProgramAndWait returns the exit status, or 128 plus the signal number for a killed child (137
// for kill -9). It returns -1 when there is nothing to run or the program is not found, and while
// waiting it calls the pump between short waits.
TEST_F(PlatformTest, RunProgramAndWaitReturnsTheStatusAndPumps) {
    struct Case {
        std::vector<std::string> argv;
        int expected;
        bool pumps; // still running at the first look
    } cases[] = {
        {{"/bin/sh", "-c", "exit 3"}, 3, false},
        {{"sh", "-c", "sleep 0.2; exit 0"}, 0, true},
        {{"sh", "-c", "kill -9 $$"}, 128 + 9, false},
        {{"no-such-program-anywhere"}, -1, false},
        {{}, -1, false},
    };
    for (const Case& c : cases) {
        int pumps = 0;
        const auto t0 = std::chrono::steady_clock::now();
        EXPECT_EQ(plat->runProgramAndWait(c.argv, [&] { ++pumps; }), c.expected) << testing::PrintToString(c.argv);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // Only the case that sleeps is surely still running at the first look, so only it must
        // have pumped.
        if (c.pumps) {
            EXPECT_GE(pumps, 1);
        }
        // It waits in slices of some milliseconds, not in a busy loop, however
        // long a loaded machine takes.
        EXPECT_LE(pumps, ms / 5 + 1) << testing::PrintToString(c.argv);
    }
    // A null pump is accepted and the status still comes back.
    EXPECT_EQ(plat->runProgramAndWait({"/bin/sh", "-c", "exit 7"}, nullptr), 7);
}

// ---- the process-wide platform -----------------------------------------

TEST(PlatformSwitch, SetPlatformReplacesAndRestoresTheNativeOne) {
    // Taken before the switch; after setPlatform(nullptr) the process-wide platform must again be
    // this same object.
    dr::Platform& native = dr::platform();
    auto other = dr::makeNativePlatform();
    dr::setPlatform(other.get());
    EXPECT_EQ(&dr::platform(), other.get());
    dr::setPlatform(nullptr);
    EXPECT_EQ(&dr::platform(), &native);
}

} // namespace
