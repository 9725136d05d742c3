/*
 * Tests how the client loads dr-client.ini into the shared settings() object: number limits with
 * their fallbacks, flags, the server path, the remembered list, the default file written on first
 * start, and the log setup. It also tests reading users.txt and the load, yes and no actions of
 * ServerPathDialog. The fixture's reset clears settings() and the server-path dialog hook before
 * and after each test. Each test then calls LoadClientSettings or a dialog action and reads either
 * settings() or the stored ini keys.
 */
#include <gtest/gtest.h>

#include "client/client_settings.h"
#include "client_fixture.h"
#include "common/ini.h"
#include "common/log.h"

using namespace dr::client;
using SettingsTest = drtest::ClientFolderTest;

namespace {

// A single key=value line, and the number expected in maxResults or previewSize after loading it.
struct ValueCase {
    const char* key;
    const char* value;
    int64_t expected;
};

class SettingsValues : public drtest::ClientFolderTest, public ::testing::WithParamInterface<ValueCase> {};

// Lets gtest show a failing parameter as key=value.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.key << "=" << c.value; }

// Values such as "" or "2.5" are not valid in gtest test names, so each name is built from the key
// and the case index.
std::string caseName(const ::testing::TestParamInfo<ValueCase>& info) {
    return std::string(info.param.key) + "_" + std::to_string(info.index);
}

TEST_P(SettingsValues, ReadFromTheSettingsFile) {
    const ValueCase& c = GetParam();
    writeIni(std::string(c.key) + "=" + c.value + "\r\n");
    LoadClientSettings();
    const ClientSettings& s = settings();
    // The key chooses the field: maxresults is read from maxResults, and any other key from
    // previewSize.
    int64_t got = std::string(c.key) == "maxresults" ? s.maxResults : s.previewSize;
    EXPECT_EQ(got, c.expected) << c.key << "=" << c.value;
}

// A value of 0, empty, negative or non-numeric falls back to 100, and "2.5" is expected to give 3.
INSTANTIATE_TEST_SUITE_P(Limits, SettingsValues,
                         ::testing::Values(ValueCase{"maxresults", "0", 100}, ValueCase{"maxresults", "", 100},
                                           ValueCase{"maxresults", "5", 5}, ValueCase{"maxresults", "250", 250},
                                           ValueCase{"maxresults", "-4", 100},
                                           ValueCase{"maxresults", "lots", 100},
                                           ValueCase{"maxresults", "2.5", 3}),
                         caseName);
// AUTOSIZE in any letter case gives 1 and an empty value gives 64. A non-numeric value and 99999
// both give 150, while 1 and 100 are kept as they are.
INSTANTIATE_TEST_SUITE_P(PreviewSizes, SettingsValues,
                         ::testing::Values(ValueCase{"picPrevSize", "AUTOSIZE", 1},
                                           ValueCase{"picPrevSize", "Autosize", 1},
                                           ValueCase{"picPrevSize", "autoSIZE", 1}, ValueCase{"picPrevSize", "", 64},
                                           ValueCase{"picPrevSize", "big", 150},
                                           ValueCase{"picPrevSize", "99999", 150},
                                           ValueCase{"picPrevSize", "1", 1}, ValueCase{"picPrevSize", "100", 100}),
                         caseName);

// With no ini file present, loading writes the default file stamped with the fixed clock's time
// and calls the server-path dialog exactly once.
TEST_F(SettingsTest, FirstStartWritesTheDefaultFileAndAsksForAServer) {
    int dialogs = 0;
    setServerPathDialog([&] { ++dialogs; });
    LoadClientSettings();

    EXPECT_EQ(env.read("dr-client.ini"),
              "DR-CLIENT.INI - this INI file was automatically created on 11-Dec-2026 10:30:00\r\n"
              "\r\n"
              "[general]\r\n"
              "title=DR-CLIENT\r\n"
              "version=" + dr::GetVersionNumber() + "\r\n"
              "dirroll=\r\n"
              "maxresults=100\r\n"
              "ShowMissing=1\r\n"
              "picPrevSize=AUTOSIZE\r\n"
              "UpdateServer=0\r\n"
              "ServerUpdatePath=/mnt/dirroller/\r\n");
    EXPECT_EQ(dialogs, 1);
    const ClientSettings& s = settings();
    // USERONLY is expected when no file named dirroll is in the program folder; the FULL-install
    // test adds one and gets FULL.
    EXPECT_EQ(s.installMode, "USERONLY");
    EXPECT_EQ(s.iniPath, env.path("dr-client.ini"));
    EXPECT_EQ(s.maxResults, 100);
    EXPECT_TRUE(s.showMissing);
    // The default picPrevSize=AUTOSIZE is read back as 1.
    EXPECT_EQ(s.previewSize, 1);
    EXPECT_EQ(s.updateServer, "0");
    EXPECT_EQ(s.serverUpdatePath, "/mnt/dirroller/");
    EXPECT_EQ(s.currentListPath, "");
    // Log lines carry the host, the user and the routine name, separated by ", ".
    EXPECT_NE(log().find(", testpc, tester, CreateDefaultIniFile\r\n"), std::string::npos) << log();

    // The file is there now: a reload neither rewrites it nor asks again.
    env.write("dr-client.ini", "[general]\r\nmaxresults=7\r\n");
    LoadClientSettings();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(settings().maxResults, 7);
}

TEST_F(SettingsTest, ADefaultFileThatCannotBeWrittenIsLoggedWithItsReason) {
    // A dirroll file gives a FULL install, as in the test below.
    env.write("dirroll", "#!/bin/sh\n");
    ClientSettings s;
    s.installMode = "FULL";
    s.iniPath = env.path("gone/dr-client.ini");
    CreateDefaultIniFile(s);
    EXPECT_FALSE(env.exists("gone"));
    // The folder is not created. The log line carries the path, followed after ": " by the reason.
    EXPECT_NE(log().find("Could not write " + s.iniPath + ": "), std::string::npos) << log();
}

TEST_F(SettingsTest, FullInstallNeverAsksForAServer) {
    env.write("dirroll", "#!/bin/sh\n");
    int dialogs = 0;
    setServerPathDialog([&] { ++dialogs; });
    LoadClientSettings();
    EXPECT_EQ(settings().installMode, "FULL");
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(env.exists("dr-client.ini"));
}

// Each call to LoadClientSettings writes a separator of 54 dashes, so two loads leave two. The
// test also expects no "Started Program" line and the log and error files in the program folder.
TEST_F(SettingsTest, EveryLoadStartsTheLogWithASeparator) {
    writeIni("");
    LoadClientSettings();
    LoadClientSettings();
    std::string sep = ", testpc, tester, " + std::string(54, '-') + "\r\n";
    std::string l = log();
    size_t first = l.find(sep);
    ASSERT_NE(first, std::string::npos) << l;
    EXPECT_NE(l.find(sep, first + 1), std::string::npos);
    EXPECT_EQ(l.find("Started Program"), std::string::npos);
    EXPECT_EQ(dr::appLog().logFile(), env.path("dr-client.log"));
    EXPECT_EQ(dr::appLog().errorFile(), env.path("dr-error.log"));
}

TEST_F(SettingsTest, FlagsServerFolderAndRememberedList) {
    env.write("Work.DR", drtest::drList({}));
    struct Case {
        std::string lines;
        bool showMissing;
        std::string updateServer, serverPath, list, summary;
    } cases[] = {
        {"ShowMissing=1\r\nUpdateServer=1\r\nServerUpdatePath=/srv/lists\r\ndirroll=" + env.path("Work.DR") + "\r\n",
         true, "1", "/srv/lists/", env.path("Work.DR"), env.path("Work.sum")},
        {"ShowMissing=yes\r\nUpdateServer=\r\nServerUpdatePath=  /srv/lists/  \r\ndirroll=" + env.path("Gone.DR") + "\r\n",
         false, "0", "/srv/lists/", "", ""},
        {"ShowMissing=\r\nServerUpdatePath=\r\n", false, "0", "", "", ""},
    };
    for (const Case& c : cases) {
        // The settings are shared between loads, so each case clears what the previous one set.
        reset();
        writeIni(c.lines);
        LoadClientSettings();
        const ClientSettings& s = settings();
        EXPECT_EQ(s.showMissing, c.showMissing) << c.lines;
        EXPECT_EQ(s.updateServer, c.updateServer) << c.lines;
        EXPECT_EQ(s.serverUpdatePath, c.serverPath) << c.lines;
        EXPECT_EQ(s.currentListPath, c.list) << c.lines;
        EXPECT_EQ(s.summaryPath, c.summary) << c.lines;
    }
}

TEST_F(SettingsTest, UsersFileSkipsEmptyLines) {
    // A missing users.txt gives an empty list.
    EXPECT_TRUE(LoadUsersFile().empty());
    env.write("users.txt", "alice\r\n\r\nbob\nalice\r\n");
    // Both CRLF and LF end a line, blank lines are dropped, and duplicates are kept.
    EXPECT_EQ(LoadUsersFile(), (std::vector<std::string>{"alice", "bob", "alice"}));
}

TEST_F(SettingsTest, RememberedListMustExist) {
    writeIni("");
    EXPECT_EQ(RememberedList(), "");
    // RememberList stores the key even for a file that does not exist, but RememberedList returns
    // "" until that file is there.
    RememberList(env.path("Work.DR"));
    EXPECT_EQ(dr::ReadIniValue(env.path("dr-client.ini"), "general", "dirroll"), env.path("Work.DR"));
    EXPECT_EQ(RememberedList(), "");
    env.write("Work.DR", drtest::drList({}));
    EXPECT_EQ(RememberedList(), env.path("Work.DR"));
}

// ---- frmServerPath ------------------------------------------------------------

class ServerPathDialogTest : public drtest::ClientFolderTest {
protected:
    // Reads the key straight from the file, so the tests see what the dialog stored instead of
    // what settings() holds.
    std::string key(const char* k) const { return dr::ReadIniValue(env.path("dr-client.ini"), "general", k); }
};

TEST_F(ServerPathDialogTest, LoadShowsTheStoredPath) {
    writeIni("UpdateServer=\r\nServerUpdatePath=/srv/dr\r\n");
    ServerPathDialog d;
    // load returns the path as stored, without a slash, while settings() gets it with the slash
    // added.
    EXPECT_EQ(d.load(), "/srv/dr");
    EXPECT_EQ(settings().updateServer, "0");
    EXPECT_EQ(settings().serverUpdatePath, "/srv/dr/");
}

TEST_F(ServerPathDialogTest, YesWithAnEmptyTextKeepsTheDialogOpen) {
    writeIni("UpdateServer=0\r\n");
    env.host.expectBox(dr::Answer::OK, "If you want to update Dirrolls from the server, please enter the server path");
    ServerPathDialog d;
    // Text of spaces only counts as empty: a box asks for a path, yes returns false and
    // UpdateServer is left unchanged.
    EXPECT_FALSE(d.yes("   "));
    ASSERT_EQ(env.host.boxes.size(), 1u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Please Enter Server Path");
    EXPECT_EQ(key("UpdateServer"), "0");
}

TEST_F(ServerPathDialogTest, YesWithAnExistingFolderStoresItWithASlash) {
    writeIni("");
    env.mkdir("server");
    ServerPathDialog d;
    EXPECT_TRUE(d.yes(env.path("server")));
    EXPECT_TRUE(env.host.boxes.empty());
    EXPECT_EQ(key("UpdateServer"), "1");
    EXPECT_EQ(key("ServerUpdatePath"), env.path("server") + "/");
    // An existing folder is stored with a trailing slash and UpdateServer=1, without any box, and
    // the host is no longer busy afterwards.
    EXPECT_FALSE(env.host.busy);
}

TEST_F(ServerPathDialogTest, YesWithAFolderThatDoesNotRespondAsks) {
    writeIni("UpdateServer=0\r\n");
    const std::string missing = env.path("nowhere");
    ServerPathDialog d;

    // Each expectBox queues the answer for the next box. No leaves both keys unchanged; the Yes
    // answer given further down stores the missing folder with a slash.
    env.host.expectBox(dr::Answer::No, "The server path you have entered is not responding - do you want to use it?");
    EXPECT_FALSE(d.yes(missing));
    EXPECT_EQ(key("UpdateServer"), "0");
    EXPECT_EQ(key("ServerUpdatePath"), "");
    EXPECT_EQ(env.host.boxes.back().req.title, "Server Path does not respond");
    EXPECT_EQ(env.host.boxes.back().req.buttons, dr::Buttons::YesNo);

    env.host.expectBox(dr::Answer::Yes);
    EXPECT_TRUE(d.yes(missing));
    EXPECT_EQ(key("UpdateServer"), "1");
    EXPECT_EQ(key("ServerUpdatePath"), missing + "/");
}

TEST_F(ServerPathDialogTest, NoStoresTheTextAsTyped) {
    writeIni("UpdateServer=1\r\n");
    ServerPathDialog d;
    // no stores the text exactly as typed, without adding a slash, and sets UpdateServer to 0.
    d.no("/srv/typed");
    EXPECT_EQ(key("UpdateServer"), "0");
    EXPECT_EQ(key("ServerUpdatePath"), "/srv/typed");
}

} // namespace
