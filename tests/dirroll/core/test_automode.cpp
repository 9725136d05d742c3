/*
 * Exercises the unattended side of the roller: RunAutomode on one profile, UpdateAllLists and
 * RunServerHeadless over a server config, ApplyServerSettings, CreateServerConfigFile and
 * CreateAutomodeBatchFile. Each test builds profiles and a small tree in the test folder and runs
 * the code against a MainModel. It then checks the written list, its index, the copy folder, the
 * exit status and the activity log. logMessages strips the leading fields so the log compares as
 * bare messages. The test host records message boxes and dialogs, so their absence can be checked
 * too.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/ini.h"
#include "common/list_index.h"
#include "common/log.h"
#include "common/format.h"
#include "support/fake_platform.h"
#include "dirroll/core/automode.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/server_config.h"
#include "dirroll/core/startup.h"
#include "support/test_env.h"

using namespace dr::roll;
using Lines = std::vector<std::string>;

namespace {

// The messages of the activity log, without their date, time and names.
Lines logMessages(const drtest::TestEnv& env) {
    // Each CRLF ends a line; a final line without one is still kept.
    Lines out;
    std::string text = env.read("dirroll.log");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        pos = end + 2;
        // cLog: "yyyy-mm-dd, hh:mm:ss, pc, user, text"; WriteLogLine: "yyyymmdd,hh:mm:ss,prog,user,pc,text".
        bool cLogLine = line.size() > 4 && line[4] == '-';
        size_t at = 0;
        for (int i = 0; i < (cLogLine ? 4 : 5) && at != std::string::npos; ++i) {
            at = line.find(cLogLine ? ", " : ",", at);
            if (at != std::string::npos) at += cLogLine ? 2 : 1;
        }
        out.push_back(at == std::string::npos ? line : line.substr(at));
    }
    return out;
}

// Counts CRLF terminators, so a header and three records give 4. Text after the last CRLF is not
// counted.
size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++n;
    return n;
}

class AutomodeTest : public drtest::EnvTest {
protected:
    // Three files in two folders, so a full list has a header line and three records.
    void SetUp() override {
        env.write("tree/a.txt", "aaa");
        env.write("tree/sub/b.txt", "bb");
        env.write("tree/sub/c.jpg", "c");
    }
    // A profile over tree/ with every file.
    void profile(const std::string& rel) {
        // The S and E lines set a range wide enough to hold every file the tests write. The P line
        // covers tree and its subfolders.
        env.write(rel, "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("tree") + "/*\r\nX*.*\r\n");
    }
    MainModel owner;
};

} // namespace

TEST_F(AutomodeTest, NamedProfileWritesItsListWithEveryLogLine) {
    profile("Documents.pro");
    // Each file gets two set times. In the record, the first shows as the modified time to the
    // minute and the second as the accessed day.
    env.write("tree/a.txt", "aaa", dr::DateTime{2026, 12, 9, 17, 5, 0}, dr::DateTime{2026, 12, 10, 8, 0, 0});
    env.write("tree/sub/b.txt", "bb", dr::DateTime{2025, 12, 31, 23, 59, 0}, dr::DateTime{2026, 1, 2, 3, 4, 5});
    env.write("tree/sub/c.jpg", "c", dr::DateTime{2024, 2, 29, 12, 0, 0}, dr::DateTime{2024, 3, 1, 0, 0, 0});
    drtest::FakePlatform plat;
    plat.owners = {{env.path("tree/a.txt"), "alice"}, {env.path("tree/sub/b.txt"), "bob"},
                   {env.path("tree/sub/c.jpg"), "alice"}};
    // The fake platform supplies the owners and one creation time for all three files, so those
    // fields are known in advance.
    for (const char* f : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/c.jpg"})
        plat.births[env.path(f)] = dr::DateTime{2024, 1, 2, 3, 4, 5};
    AutomodeResult r = RunAutomode("Documents", owner, "");
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.files, 3);
    const std::string list = env.path("Documents.DR");
    EXPECT_EQ(r.listPath, list);
    // The log follows the run's order: the profile is saved, the list updated, the extra
    // information gathered and the rows written, then the count with the list path.
    EXPECT_EQ(logMessages(env), (Lines{
                                    "TIMING - running in Automode using profile Documents",
                                    "DEBUG - saved profile Documents",
                                    "DEBUG - updated dirroll Documents",
                                    "DEBUG - done  GetExtraInfoForFiles Documents",
                                    "DEBUG - done  SaveListViewToDATFileDocuments",
                                    "TIMING - Finished saving 3 files to " + list,
                                }));
    // The extra pass ran: every record carries its access date and owner.
    Lines records = drtest::crlfLines(env.read("Documents.DR"));
    // One header line, which carries the test clock's time, and three records. The records are
    // sorted so the comparison does not depend on the scan order.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0], ";DR formatted list of files created by Dirroller - Fri, 11/12/2026 10:30:00");
    records.erase(records.begin());
    std::sort(records.begin(), records.end());
    // Fields are separated by the 0x1f character. The size is right-aligned in 11 characters, the
    // extension is upper-cased, and six empty fields lie between the accessed day and the owner.
    const std::string tree = env.path("tree") + "/", sub = env.path("tree/sub") + "/", S = "\x1f";
    const std::string created = "2024-01-02 03:04:05";
    EXPECT_EQ(records, (Lines{
                           S + "a.txt" + S + tree + S + "          3" + S + "TXT" + S + "2026-12-09 17:05" + S + created + S +
                               "2026-12-10" + S + S + S + S + S + S + "alice" + S,
                           S + "b.txt" + S + sub + S + "          2" + S + "TXT" + S + "2025-12-31 23:59" + S + created + S +
                               "2026-01-02" + S + S + S + S + S + S + "bob" + S,
                           S + "c.jpg" + S + sub + S + "          1" + S + "JPG" + S + "2024-02-29 12:00" + S + created + S +
                               "2024-03-01" + S + S + S + S + S + S + "alice" + S,
                       }));
    // Unattended runs leave the interactive side files alone.
    EXPECT_FALSE(env.exists("ff_paths.lis"));
    EXPECT_FALSE(env.exists("ff_specs.lis"));
    EXPECT_TRUE(env.host.boxes.empty());
}

// The scan fills the extra columns itself unless the rows are sorted by one
// of them; then the separate pass runs after the sort. Both write the same list.
TEST_F(AutomodeTest, TheListIsTheSameWhetherTheScanOrThePassFillsTheExtraColumns) {
    profile("Documents.pro");
    // The mp3 ends in a 128-byte block that starts with TAG and holds a 30-byte title and a
    // 30-byte artist. The list must show Artist then Title, whichever path fills them.
    env.write("tree/song.mp3", std::string(200, 'x') + "TAG" + std::string("Title") + std::string(25, '\0') +
                                   "Artist" + std::string(24, '\0') + std::string(65, '\0'),
              dr::DateTime{2026, 12, 1, 8, 0, 0}, dr::DateTime{2090, 1, 1, 0, 0, 0});
    drtest::FakePlatform plat;
    plat.owners = {{env.path("tree/a.txt"), "alice"}, {env.path("tree/song.mp3"), "bob"}};
    std::string reference;
    // Sorting by column 0 leaves the scan to fill the extra columns. Created, Accessed and Album
    // make the separate pass fill them after the sort. The first list written is the reference for
    // the others.
    for (int column : {0, static_cast<int>(Created), static_cast<int>(Accessed), static_cast<int>(Album)}) {
        MainModel fresh;
        fresh.files.setSortKey(column, false);
        ASSERT_EQ(RunAutomode("Documents", fresh, "").status, kExitOk) << column;
        const std::string list = env.read("Documents.DR");
        EXPECT_NE(list.find("\x1f" "Artist\x1f" "Title\x1f"), std::string::npos) << column;
        if (reference.empty()) reference = list;
        EXPECT_EQ(list, reference) << column;
    }
}

// A run that ends the program frees its rows before the index is built:
// the list, its index, the count and the log are those of a run that keeps them.
TEST_F(AutomodeTest, ARunThatFreesItsRowsWritesTheSameListAndIndex) {
    profile("Documents.pro");
    // The default run keeps its rows in the model. Passing false frees them, so freed.files ends
    // empty while the count still matches.
    AutomodeResult kept = RunAutomode("Documents", owner, "");
    ASSERT_EQ(kept.status, kExitOk);
    EXPECT_EQ(owner.files.size(), 3u);
    const std::string list = env.read("Documents.DR");
    const Lines log = logMessages(env);
    MainModel freed;
    AutomodeResult r = RunAutomode("Documents", freed, "", false);
    ASSERT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.files, kept.files);
    EXPECT_TRUE(freed.files.empty());
    EXPECT_EQ(env.read("Documents.DR"), list);
    Lines after = logMessages(env);
    // The second run appends exactly the messages of the first.
    ASSERT_EQ(after.size(), 2 * log.size());
    EXPECT_EQ(Lines(after.begin() + static_cast<long>(log.size()), after.end()), log);
    struct stat st {};
    ASSERT_EQ(::stat(env.path("Documents.DR").c_str(), &st), 0);
    dr::ListIndex idx;
    // The open is given the list's current byte size and its modification time in nanoseconds,
    // which must match the stamp the index carries.
    EXPECT_TRUE(idx.open(dr::ListIndexPath(env.path("Documents.DR")), uint64_t(st.st_size),
                         int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec));
}

TEST_F(AutomodeTest, ProfilePathArgumentsWriteTheListBesideTheProfile) {
    struct Case {
        const char* onDisk;
        const char* argument;
        const char* list;
    } cases[] = {
        {"profiles/Photos.PRO", "profiles/Photos.PRO", "profiles/Photos.DR"},
        {"profiles/lower.pro", "profiles/lower.PRO", "profiles/lower.DR"}, // found as named on disk
        {"Docs.PRO", "Docs", "Docs.DR"},
    };
    for (const Case& c : cases) {
        profile(c.onDisk);
        // Arguments starting with 'p' are made absolute under the test folder. "Docs" stays a bare
        // name, found as Docs.PRO in the program folder.
        std::string arg = c.argument[0] == 'p' ? env.path(c.argument) : c.argument;
        // A profile named with another case of its extension is found as it is spelled on disk.
        // The list always takes .DR beside it.
        AutomodeResult r = RunAutomode(arg, owner, "");
        EXPECT_EQ(r.status, kExitOk) << c.argument;
        EXPECT_EQ(r.listPath, env.path(c.list));
        EXPECT_EQ(lineCount(env.read(c.list)), 4u) << c.list;
    }
}

TEST_F(AutomodeTest, RunsOverMidnightGiveTheRightStats) {
    profile("Night.pro");
    // The run starts two seconds before midnight, and the first DoEvents moves the clock five
    // seconds, past midnight. The elapsed time must still read 00:00:05, and 3 files in 5 seconds
    // give 0.6.
    env.clock.set(dr::DateTime{2026, 12, 11, 23, 59, 58});
    bool advanced = false;
    env.host.onDoEvents = [&] {
        if (!advanced) env.clock.advanceSeconds(5);
        advanced = true;
    };
    ASSERT_EQ(RunAutomode("Night", owner, "").status, kExitOk);
    Lines log = logMessages(env);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "STATS - 3 files in 00:00:05 = 0.6 files/second");
}

TEST_F(AutomodeTest, MissingProfileWritesNothingAndFails) {
    // An old list under the missing profile's name must survive untouched.
    env.write("Missing.DR", "a good old list\r\n");
    const char* arguments[] = {"Missing", "\"Documents\""};
    profile("Documents.pro");
    for (const char* arg : arguments) {
        // A failed run does not create the copy folder. A quoted name is taken literally, so the
        // quotes end up in the profile path that is looked for.
        AutomodeResult r = RunAutomode(arg, owner, env.path("share"));
        EXPECT_EQ(r.status, kExitMissingProfile) << arg;
    }
    EXPECT_EQ(env.read("Missing.DR"), "a good old list\r\n");
    EXPECT_FALSE(env.exists("\"Documents\".DR"));
    EXPECT_FALSE(env.exists("share"));
    // The message goes to the log, never to the screen.
    EXPECT_TRUE(env.host.boxes.empty());
    EXPECT_EQ(logMessages(env), (Lines{"TIMING - running in Automode using profile Missing",
                                       "MSGBOX Cant find the profile    " + env.path("Missing.pro"),
                                       "TIMING - running in Automode using profile \"Documents\"",
                                       "MSGBOX Cant find the profile    " + env.path("\"Documents\".pro")}));
}

TEST_F(AutomodeTest, AFailedSaveIsLoggedAndPrintedWithItsReasonCopiesNothingAndFails) {
    profile("Broken.pro");
    // A folder at the list's path makes the write fail with EISDIR. Nothing reaches the copy
    // folder, and the reason is both logged and printed.
    env.mkdir("Broken.DR"); // a folder where the list should go
    env.mkdir("share");
    testing::internal::CaptureStderr();
    AutomodeResult r = RunAutomode("Broken", owner, env.path("share"));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, kExitListFailed);
    const std::string why = std::string("cannot replace the file: ") + std::strerror(EISDIR);
    Lines log = logMessages(env);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "An error occurred printing to file " + env.path("Broken.DR") + " Err = " + why);
    // On a full disk the log cannot be written either: stderr tells the reason.
    EXPECT_EQ(err, "dirroll: could not write the list " + env.path("Broken.DR") + ": " + why + "\n");
    EXPECT_FALSE(env.exists("share/Broken.DR"));
}

TEST_F(AutomodeTest, CopiesTheListToTheCopyFolder) {
    profile("Documents.pro");
    env.mkdir("share");
    ASSERT_EQ(RunAutomode("Documents", owner, env.path("share")).status, kExitOk);
    EXPECT_EQ(env.read("share/Documents.DR"), env.read("Documents.DR"));
    // Each list has its index beside it, stamped with that list's size and time.
    for (const char* list : {"Documents.DR", "share/Documents.DR"}) {
        struct stat st {};
        ASSERT_EQ(::stat(env.path(list).c_str(), &st), 0);
        dr::ListIndex idx;
        EXPECT_TRUE(idx.open(dr::ListIndexPath(env.path(list)), uint64_t(st.st_size),
                             int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec))
            << list;
    }
    Lines log = logMessages(env);
    ASSERT_GE(log.size(), 2u);
    // The copy message is the last-but-one log line.
    EXPECT_EQ(log[log.size() - 2], "Copying Dirroll to " + env.path("share") + "/Documents.DR");

    // A copy folder that is not there: the list stays, the copy fails with its reason
    // in the log and on stderr.
    testing::internal::CaptureStderr();
    // The copy fails with ENOENT because the folder is missing. The local list stays, and the
    // reason is both logged by SafeFileCopy and printed on stderr.
    EXPECT_EQ(RunAutomode("Documents", owner, env.path("nowhere")).status, kExitCopyFailed);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(env.exists("Documents.DR"));
    const std::string why = std::string("cannot create a file in the folder: ") + std::strerror(ENOENT);
    const std::string target = env.path("nowhere") + "/Documents.DR";
    EXPECT_EQ(err, "dirroll: could not copy the list " + env.path("Documents.DR") + " to " + target + ": " + why + "\n");
    EXPECT_NE(env.read("dirroll.log").find("SafeFileCopy Failed to copy " + env.path("Documents.DR") + " to " +
                                           target + " - " + why),
              std::string::npos);
}

TEST_F(AutomodeTest, FoldersThatCannotBeReadAreCountedOnStderr) {
    env.write("Gaps.pro", "S01/01/1984\r\nE12/31/2999\r\nP" + env.path("tree") + "/*\r\nP" + env.path("gone") +
                              "/\r\nP" + env.path("tree/a.txt") + "/*\r\nX*.*\r\n");
    testing::internal::CaptureStderr();
    AutomodeResult r = RunAutomode("Gaps", owner, "");
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.files, 3);
    EXPECT_EQ(err, "dirroll: 2 folders could not be read and were left out of the list of Gaps (the log names each "
                   "with its reason)\n");
    const std::string log = env.read("dirroll.log");
    EXPECT_NE(log.find("(it could not be read: " + std::string(std::strerror(ENOENT)) + "): " + env.path("gone") + "/"),
              std::string::npos);
    EXPECT_NE(log.find("(it could not be read: " + std::string(std::strerror(ENOTDIR)) + "): " + env.path("tree/a.txt")),
              std::string::npos);
}

TEST_F(AutomodeTest, AProfileWithoutDateLinesListsAnyDates) {
    // An old time on a.txt puts it outside Week's range (S7 to Etoday). Plain has no date lines
    // and keeps it.
    drtest::setFileTime(env.path("tree/a.txt"), dr::DateTime{1999, 5, 1, 12, 0, 0});
    env.write("Plain.pro", "P" + env.path("tree") + "/*\r\nX*.*\r\n");
    env.write("Week.pro", "S7\r\nEtoday\r\nP" + env.path("tree") + "/*\r\nX*.*\r\n");
    AutomodeResult r = RunAutomode("Plain", owner, "");
    EXPECT_EQ(r.status, kExitOk);
    EXPECT_EQ(r.files, 3);
    // In server mode one owner runs every profile: the dates of one do not carry over.
    EXPECT_EQ(UpdateAllLists({env.path("Week.pro"), env.path("Plain.pro")}, owner, ""), kExitOk);
    EXPECT_EQ(lineCount(env.read("Week.DR")), 3u);
    EXPECT_EQ(lineCount(env.read("Plain.DR")), 4u);
    EXPECT_NE(env.read("Plain.DR").find("\x1f" "a.txt\x1f"), std::string::npos);
}

TEST_F(AutomodeTest, ElapsedAndRateTexts) {
    // Hours do not wrap at 24: 90000 seconds is 25 hours, and 3725 is 3600 + 120 + 5. Rates print
    // without trailing zeros and with up to 15 significant digits, as 100/3 shows.
    EXPECT_EQ(FormatElapsed(0), "00:00:00");
    EXPECT_EQ(FormatElapsed(3725), "01:02:05");
    EXPECT_EQ(FormatElapsed(90000), "25:00:00");
    EXPECT_EQ(FormatRate(200.0), "200");
    EXPECT_EQ(FormatRate(100.0 / 3), "33.3333333333333");
    EXPECT_EQ(FormatRate(0.6), "0.6");
}

// ---- Server mode ----------------------------------------------------------------

TEST_F(AutomodeTest, ServerListOfThreeWithOneMissing) {
    profile("A.pro");
    profile("C.pro");
    env.mkdir("share");
    env.write("dr-server.cfg", "; Server Config File\r\n; \r\n" + env.path("A.pro") + "\r\n\r\n" +
                                   env.path("B.pro") + "\r\n" + env.path("C.pro") + "\r\n");
    // Lines starting with ";" and blank lines are dropped. B.pro stays in the list although no
    // such profile exists.
    ServerConfig cfg = LoadServerConfig();
    ASSERT_TRUE(cfg.exists);
    ASSERT_EQ(cfg.profiles, (Lines{env.path("A.pro"), env.path("B.pro"), env.path("C.pro")}));
    Lines labels, captions;
    // ServerView takes a label callback, a caption callback and a stop check. The label counts
    // every entry, including missing ones, and the caption prefixes the first label.
    ServerView view{[&](const std::string& s) { labels.push_back(s); },
                    [&](const std::string& s) { captions.push_back(s); }, {}};
    EXPECT_EQ(UpdateAllLists(cfg.profiles, owner, env.path("share"), view), kExitOk);
    EXPECT_EQ(labels, (Lines{" ( 1 of 3) Updating A.pro ", " ( 2 of 3) Updating B.pro ", " ( 3 of 3) Updating C.pro "}));
    EXPECT_EQ(captions.front(), "Dirroller Server - updating  ( 1 of 3) Updating A.pro ");
    for (const char* f : {"A.DR", "C.DR", "share/A.DR", "share/C.DR"}) EXPECT_TRUE(env.exists(f)) << f;
    EXPECT_FALSE(env.exists("B.DR"));
    EXPECT_FALSE(env.exists("share/B.DR"));
    EXPECT_TRUE(env.host.boxes.empty()) << "a missing entry is skipped without a message";
}

TEST_F(AutomodeTest, ProfilesWhoseListsShareAFileNameAreNamedInAWarning) {
    profile("A.pro");
    profile("one/Docs.pro");
    profile("two/docs.PRO");
    profile("three/Docs.pro");
    env.mkdir("share");
    const Lines entries = {env.path("one/Docs.pro"), env.path("A.pro"), env.path("gone/Docs.pro"),
                           env.path("two/docs.PRO"), env.path("three/Docs.pro")};
    // gone/Docs.pro does not exist, so it joins no clash. The two other Docs profiles each clash
    // with one/Docs.pro, the first entry whose list takes that name.
    std::vector<SharedListClash> clashes = SharedListClashes(entries);
    ASSERT_EQ(clashes.size(), 2u) << "a missing profile writes nothing, so it clashes with nothing";
    EXPECT_EQ(clashes[0].first, env.path("one/Docs.pro"));
    EXPECT_EQ(clashes[0].second, env.path("two/docs.PRO"));
    EXPECT_EQ(clashes[1].second, env.path("three/Docs.pro"));

    // Without a copy folder nothing is copied, so no warning is logged.
    UpdateAllLists(entries, owner, "");
    for (const std::string& m : logMessages(env)) EXPECT_EQ(m.find("WARNING"), std::string::npos) << "no copy, no clash";
    UpdateAllLists(entries, owner, env.path("share"));
    Lines warnings;
    for (const std::string& m : logMessages(env))
        if (m.rfind("WARNING - ", 0) == 0) warnings.push_back(m);
    // List names are compared regardless of case. Each warning gives the copy target as the later
    // profile spells its list name.
    EXPECT_EQ(warnings, (Lines{"WARNING - " + env.path("one/Docs.pro") + " and " + env.path("two/docs.PRO") +
                                   " are both copied to " + env.path("share/docs.DR") +
                                   "; the list of the second replaces the first",
                               "WARNING - " + env.path("one/Docs.pro") + " and " + env.path("three/Docs.pro") +
                                   " are both copied to " + env.path("share/Docs.DR") +
                                   "; the list of the second replaces the first"}));
}

TEST_F(AutomodeTest, ServerRunStopsBeforeTheNextProfileWhenAsked) {
    profile("A.pro");
    profile("B.pro");
    ServerView view;
    int asked = 0;
    // Exit comes while the first profile runs: it finishes, the second never starts.
    view.stopRequested = [&] { return ++asked > 1; };
    EXPECT_EQ(UpdateAllLists({env.path("A.pro"), env.path("B.pro")}, owner, "", view), kExitOk);
    EXPECT_TRUE(env.exists("A.DR"));
    EXPECT_FALSE(env.exists("B.DR"));
    EXPECT_EQ(logMessages(env).back(), "dr-server - stopped by the user after 1 of 2");
    EXPECT_FALSE(env.host.busy);
}

TEST_F(AutomodeTest, HeadlessServerUsesTheCopySettings) {
    profile("A.pro");
    env.mkdir("share");
    env.write("dr-server.cfg", env.path("A.pro") + "\r\n");
    // The flag's value is trimmed, so "1 " switches copying on.
    env.write("dirroll.INI", "[server]\r\nCopyFilesAfterCreation = 1 \r\nFolderCopyDestination=" + env.path("share") +
                                 "/\r\n");
    EXPECT_EQ(RunServerHeadless(owner), kExitOk);
    EXPECT_TRUE(env.exists("share/A.DR"));

    ::unlink(env.path("share/A.DR").c_str());
    env.write("dirroll.INI", "[server]\r\nCopyFilesAfterCreation=true\r\nFolderCopyDestination=" + env.path("share") +
                                 "\r\n");
    EXPECT_EQ(RunServerHeadless(owner), kExitOk);
    EXPECT_FALSE(env.exists("share/A.DR")) << "only \"1\" switches the copy on";
}

namespace {
// dr-server's own host for a scope: boxes and notices go to the log and stderr.
class HeadlessScope {
public:
    // Swaps in a headless host for the scope and puts the previous host back on exit.
    HeadlessScope() : saved_(dr::rt().host) { dr::rt().host = &headless_; }
    ~HeadlessScope() { dr::rt().host = saved_; }

private:
    dr::Host* saved_;
    dr::HeadlessHost headless_{dr::headlessLogSink()};
};
} // namespace

TEST_F(AutomodeTest, MissingServerConfigRunsNothingAndSaysSoOnStderr) {
    ServerConfig cfg = LoadServerConfig();
    EXPECT_FALSE(cfg.exists);
    const std::string path = env.path("dr-server.cfg");
    // Without the file, the entry list is the warning followed by the file's path.
    EXPECT_EQ(ServerListEntries(cfg), (Lines{"WARNING - missing Server Config File", path}));
    HeadlessScope headless;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunServerHeadless(owner), kExitNoConfig);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "dirroll: missing Server Config File " + path + ": nothing to run\n");
    EXPECT_EQ(logMessages(env).back(), "WARNING - missing Server Config File " + path);
}

TEST_F(AutomodeTest, RelativeServerEntriesAreProfilesOfTheProgramFolderWhereverTheServerStarts) {
    profile("Big.pro");
    profile("sub/Rel.pro");
    // Entries resolve against the program folder. "Big" gains the .pro extension, "sub/Rel.pro" is
    // taken under the program folder, and "None" names no profile.
    env.write("dr-server.cfg", "Big\r\nsub/Rel.pro\r\nNone\r\n");
    // Working folders with and without files of those names.
    env.write("elsewhere/Big", "");
    env.write("elsewhere/sub/Rel.pro", "not this one");
    env.mkdir("empty");
    char old[4096];
    ASSERT_TRUE(::getcwd(old, sizeof old));
    for (const char* cwd : {"elsewhere", "empty"}) {
        ::unlink(env.path("Big.DR").c_str());
        ::unlink(env.path("sub/Rel.DR").c_str());
        ASSERT_EQ(::chdir(env.path(cwd).c_str()), 0);
        const int status = RunServerHeadless(owner);
        // The working folder is restored right after the run, so the checks and later tests see
        // the original one.
        ASSERT_EQ(::chdir(old), 0);
        EXPECT_EQ(status, kExitOk) << cwd;
        EXPECT_EQ(lineCount(env.read("Big.DR")), 4u) << cwd;
        EXPECT_EQ(lineCount(env.read("sub/Rel.DR")), 4u) << cwd;
    }
    EXPECT_FALSE(env.exists("elsewhere/sub/Rel.DR"));
    // The entry that names no profile is logged, not silently dropped.
    EXPECT_NE(env.read("dirroll.log").find("Server - skipped the entry 'None' of dr-server.cfg: no profile " +
                                           env.path("None.pro")),
              std::string::npos);
    // An absolute entry is used as written.
    EXPECT_EQ(ServerEntryArgument("/abs/X.pro"), "/abs/X.pro");
}

TEST_F(AutomodeTest, AServerListWhereNothingRunsFails) {
    // Both entries name missing profiles, so nothing runs. Each entry is logged as skipped.
    env.write("dr-server.cfg", "; only missing profiles\r\nGone\r\n" + env.path("Lost.pro") + "\r\n");
    HeadlessScope headless;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunServerHeadless(owner), kExitNothingRan);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("names a profile: nothing ran"), std::string::npos) << err;
    const std::string log = env.read("dirroll.log");
    EXPECT_NE(log.find("Server - skipped the entry 'Gone'"), std::string::npos);
    EXPECT_NE(log.find("Server - skipped the entry '" + env.path("Lost.pro") + "'"), std::string::npos);
}

TEST_F(AutomodeTest, ApplyStoresTheCopySettings) {
    env.mkdir("share");
    const std::string ini = env.path("dirroll.INI");
    struct Case {
        bool copy;
        std::string folder;
        const char* box;       // "" when none
        const char* flag;
        std::string stored;
    } cases[] = {
        {true, env.path("share"), "Path has been updated", "1", env.path("share") + "/"},
        {true, "   ", "This is not a valid directory", "1", "   "},
        {false, env.path("share"), "", "0", ""},
    };
    // A valid folder is stored with a trailing slash after a confirmation box. A blank folder
    // brings a critical box and is stored trimmed, which leaves it empty. With copying off, the
    // flag is 0 and the folder is cleared.
    for (const Case& c : cases) {
        if (*c.box) env.host.expectBox(dr::Answer::OK, c.box);
        EXPECT_EQ(ApplyServerSettings(ini, c.copy, c.folder), c.stored);
        EXPECT_EQ(dr::ReadIniValue(ini, "server", "CopyFilesAfterCreation"), c.flag);
        EXPECT_EQ(dr::ReadIniValue(ini, "server", "FolderCopyDestination"), dr::Trim(c.stored));
        EXPECT_TRUE(env.host.scriptUsedUp());
    }
    EXPECT_EQ(env.host.boxes[0].req.title, "Path Updated");
    EXPECT_EQ(env.host.boxes[1].req.title, "Invalid Folder Name");
    EXPECT_EQ(env.host.boxes[1].req.icon, dr::Icon::Critical);
    EXPECT_EQ(dr::ReadIniValue(ini, "server", "FolderCopyDestination"), "");
}

TEST_F(AutomodeTest, CreateConfigListsEveryProfileOfTheFolder) {
    profile("A.pro");
    profile("b.PRO");
    env.write("notes.txt", "x");
    // Every profile of the program folder goes in, whatever the case of .pro, and other files stay
    // out. The first line names the version and the clock time, and a "; " line follows.
    ASSERT_TRUE(CreateServerConfigFile());
    std::string text = env.read("dr-server.cfg");
    EXPECT_EQ(text.substr(0, text.find("\r\n")),
              "; Server Config File created by dirroll " + dr::GetVersionString() + " on Fri, 11-Dec-2026 10:30:00");
    EXPECT_NE(text.find("\r\n; \r\n"), std::string::npos);
    ServerConfig cfg = LoadServerConfig();
    // Sorted so the comparison does not depend on listing order.
    std::sort(cfg.profiles.begin(), cfg.profiles.end());
    EXPECT_EQ(cfg.profiles, (Lines{env.path("A.pro"), env.path("b.PRO")}));
}

// ---- The scheduler script --------------------------------------------------------

TEST_F(AutomodeTest, BatchFileIsAQuotedExecutableShellScript) {
    drtest::FakePlatform desktop;
    env.write("Bob's list.PRO", "X*.*\r\n");
    const std::string script = env.path("run.sh");
    env.host.expectBox(dr::Answer::OK, "This option allows you to make a batch file");
    env.host.expectSaveFile(script);
    env.host.expectBox(dr::Answer::OK, "Batch File created in " + script);
    CreateAutomodeBatchFile("Bob's list", "/opt/dir roll/dirroll");

    const std::string profilePath = env.path("Bob's list.PRO");
    // A single quote inside the path is written as '\'' so the whole path stays one single-quoted
    // word. The program path with its space is quoted the same way.
    std::string quotedProfile = "'" + profilePath.substr(0, profilePath.find('\'')) + "'\\''s list.PRO'";
    EXPECT_EQ(env.read("run.sh"), "#!/bin/sh\n"
                                  "echo 'This batch file runs the selected profile which'\n"
                                  "echo 'automatically updates the dirroll (.DR ) used '\n"
                                  "echo 'by the Dirroller Client.'\n"
                                  "echo 'created by Dirroller " +
                                      dr::GetVersionString() + "'\nDIRROLL_HOME='" + env.folder() +
                                      "'; export DIRROLL_HOME\n'/opt/dir roll/dirroll' " + quotedProfile + "\n");
    struct stat st{};
    ASSERT_EQ(::stat(script.c_str(), &st), 0);
    // All three execute bits are set, and the program folder is handed to the opener.
    EXPECT_EQ(st.st_mode & 0111, 0111u);
    EXPECT_EQ(desktop.opened, (Lines{env.folder()}));
    EXPECT_EQ(env.host.dialogs.at(0).defaultExt, "sh");
    EXPECT_EQ(env.host.boxes.at(0).req.title, "Creating a Batch file to run Profile Automatically");
}

TEST_F(AutomodeTest, BatchFileRunsTheProgramWithTheProfileAsOneWord) {
    drtest::FakePlatform desktop;
    env.write("it's $(x) `y`.pro", "X*.*\r\n");
    env.host.allowAnyBox();
    env.host.expectSaveFile(env.path("run.sh"));
    // /bin/echo runs as the program, so the script's output ends with the profile path printed as
    // one argument, with $(x) and the backquotes not expanded.
    CreateAutomodeBatchFile("it's $(x) `y`", "/bin/echo");
    FILE* p = ::popen(("/bin/sh '" + env.path("run.sh") + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    EXPECT_EQ(::pclose(p), 0);
    EXPECT_EQ(out, "This batch file runs the selected profile which\n"
                   "automatically updates the dirroll (.DR ) used \n"
                   "by the Dirroller Client.\n"
                   "created by Dirroller " +
                       dr::GetVersionString() + "\n" + env.path("it's $(x) `y`.pro") + "\n");
}

TEST_F(AutomodeTest, BatchFileStopsWhenNoNameIsChosen) {
    drtest::FakePlatform desktop;
    // Cancelling the save dialog, or answering with a wildcard pattern, ends the run after the
    // first box. No confirmation box appears and nothing is opened.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("*.sh")}) {
        env.host.expectBox(dr::Answer::OK);
        env.host.expectSaveFile(answer);
        CreateAutomodeBatchFile("Documents");
    }
    // Without a current profile there is nothing to run.
    env.host.expectBox(dr::Answer::OK, "Choose a profile first");
    // An empty profile stops at its box before any dialog, which makes three boxes and two dialogs
    // in all.
    CreateAutomodeBatchFile("");
    EXPECT_TRUE(desktop.opened.empty());
    EXPECT_EQ(env.host.boxes.size(), 3u);
    EXPECT_TRUE(env.host.dialogs.size() == 2u && env.host.scriptUsedUp());
}

TEST_F(AutomodeTest, HaltFromTheStartingWindowStopsTheRunButAStaleOneDoesNot) {
    profile("Documents.pro");
    // A halt flag already set before the run is ignored.
    env.host.setHalt(true); // left over from an earlier click
    EXPECT_EQ(RunAutomode("Documents", owner, "").status, kExitOk);
    EXPECT_TRUE(env.exists("Documents.DR"));

    ::unlink(env.path("Documents.DR").c_str());
    // A halt raised during the run ends it with kExitListFailed, no list and no box.
    env.host.onDoEvents = [&] { env.host.setHalt(true); };
    EXPECT_EQ(RunAutomode("Documents", owner, "").status, kExitListFailed);
    EXPECT_FALSE(env.exists("Documents.DR")) << "a halted scan writes no list";
    EXPECT_TRUE(env.host.boxes.empty());
}
