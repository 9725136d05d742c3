/*
 * Tests the bulk delete, copy and move commands on tagged rows against real files, scripting the
 * host's message boxes and folder picks in the order they should appear. Most tests add rows
 * through the fixture and take a census of the data, dest and deleted folders. They then run one
 * command and check its counts, box texts, log lines, remaining rows, and that no content was
 * lost. Some tests mount tmpfs or bind mounts, or need root, to get full, separate or unwritable
 * folders. The last test checks the summary text on its own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/log.h"
#include "dirroll/core/listing.h"
#include "dirroll/fileops/bulk_ops.h"
#include "dirroll/fileops/safe_files.h"
#include "dirroll/fileops/tags.h"
#include "fileops_fixture.h"
#include "support/system_fixtures.h"

namespace {

using namespace dr::roll;
using dr::Answer;
using drtest::census;
using drtest::FileOpsTest;
using drtest::listNames;
using drtest::nothingLost;

class BulkTest : public FileOpsTest {
protected:
    // The command log lives in the program folder as dirroll.log.
    std::string log() const { return env.read("dirroll.log"); }
    // These are the folders a command may read or write, so a census over them catches content
    // that moved into dest or deleted.
    std::vector<std::string> userRoots() const { return {env.path("data"), env.path("dest"), env.path("deleted")}; }
    // at() throws when fewer boxes were shown than asked for, so the test fails instead of reading
    // past the end.
    const dr::MessageRequest& box(size_t i) const { return env.host.boxes.at(i).req; }
};

// ---- delete ------------------------------------------------------------------

TEST_F(BulkTest, DeletingSameNamedFilesKeepsEachInADeletedFileOfItsOwn) {
    // An existing README.txt in deleted forces all five new backups onto the numbered names ~1~ to
    // ~5~.
    env.write("deleted/README.txt", "kept by an earlier run");
    for (int i = 0; i < 5; ++i) addFile("data/f" + std::to_string(i) + "/README.txt", "readme " + std::to_string(i), true);
    addFile("data/other.txt", "not tagged");
    const auto before = census(userRoots());

    // Boxes are scripted in order: Yes to the confirmation, then OK to the summary.
    env.host.expectBox(Answer::Yes, "Are you sure you want to delete all 5 files");
    env.host.expectBox(Answer::OK, "Deleted 5 of 5 files");
    BulkCounts c = DeleteTaggedFiles(m);

    EXPECT_EQ(c.done, 5u);
    EXPECT_EQ(box(0).title, "Deleting All Tagged Files from Hard Drive");
    EXPECT_EQ(box(0).buttons, dr::Buttons::YesNoCancel);
    EXPECT_EQ(box(0).defaultButton, 1) << "Enter must not confirm a deletion";
    EXPECT_EQ(listNames(env.path("deleted")),
              (std::vector<std::string>{"README.txt", "README.txt.~1~", "README.txt.~2~", "README.txt.~3~",
                                        "README.txt.~4~", "README.txt.~5~"}));
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
    EXPECT_EQ(names(), (std::vector<std::string>{"other.txt"}));
    EXPECT_EQ(m.files.totals.files, 1);
    EXPECT_EQ(m.files.totals.taggedFiles, 0);
    // Each log line names the original and where it is kept, with the right bytes there.
    const std::string text = log();
    for (int i = 0; i < 5; ++i) {
        const std::string orig = env.path("data/f" + std::to_string(i) + "/README.txt");
        // Each backup path is read from its log line, as the text after " - kept as " (11
        // characters) up to the CRLF. For example "Deleted /t/data/f0/README.txt - kept as
        // /t/deleted/README.txt.~3~\r\n" gives "/t/deleted/README.txt.~3~". The test does not fix
        // which number each file gets, so the log is the only way to pair them.
        size_t at = text.find("Deleted " + orig + " - kept as ");
        ASSERT_NE(at, std::string::npos) << orig;
        size_t from = text.find(" - kept as ", at) + 11;
        std::string backup = text.substr(from, text.find("\r\n", from) - from);
        EXPECT_EQ(drtest::readFile(backup), "readme " + std::to_string(i)) << backup;
    }
}

TEST_F(BulkTest, NoBackupNoDeleteOnAFullFileSystem) {
    NEED_PRIVATE_MOUNTS();
    env.mkdir("deleted");
    // A 64k tmpfs holds the two 100-byte backups but not the 300 KiB one, so only big.bin fails.
    auto full = drtest::ScopedMount::tmpfs(env.path("deleted"), "64k");
    ASSERT_TRUE(full.ok()) << full.error();
    addFile("data/small.txt", std::string(100, 's'), true);
    const std::string big = addFile("data/big.bin", std::string(300 * 1024, 'b'), true);
    addFile("data/small2.txt", std::string(100, 't'), true);
    const auto before = census(userRoots());

    env.host.expectBox(Answer::Yes, "delete all 3 files");
    env.host.expectBox(Answer::OK, "Deleted 2 of 3 files; 1 failed \xE2\x80\x94 see the log");
    BulkCounts c = DeleteTaggedFiles(m);

    EXPECT_EQ(c.failed, 1u);
    EXPECT_EQ(drtest::readFile(big).size(), 300u * 1024) << "the file whose copy failed is whole";
    EXPECT_EQ(names(), (std::vector<std::string>{"big.bin"}));
    // The failed file's row is the only one left, at index 0, and it is still tagged.
    EXPECT_TRUE(m.files.tagged(0));
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
    // No half-written copy is left in the full folder.
    EXPECT_EQ(listNames(env.path("deleted")), (std::vector<std::string>{"small.txt", "small2.txt"}));
    EXPECT_NE(log().find("Could not delete " + big + ": "), std::string::npos);
    EXPECT_NE(log().find("No space left on device"), std::string::npos);
    // A file whose backup failed must not be logged as deleted.
    EXPECT_EQ(log().find("Deleted " + big), std::string::npos);
    EXPECT_EQ(env.host.boxes.back().req.icon, dr::Icon::Exclamation);
}

// Across file systems a taken backup name is passed over before any copy is
// made, and the copy still lands on the first free one, whole.
TEST_F(BulkTest, ABackupOnAnotherFileSystemPassesTakenNamesAndKeepsEveryByte) {
    NEED_PRIVATE_MOUNTS();
    env.mkdir("deleted");
    auto other = drtest::ScopedMount::tmpfs(env.path("deleted"), "4m");
    ASSERT_TRUE(other.ok()) << other.error();
    std::string content;
    // 300 KiB of varying bytes, which the test compares in full after the copy.
    for (int i = 0; i < 300 * 1024; ++i) content += static_cast<char>((i * 7 + i / 251) & 0xff);
    // The same scenario runs once per SafeFiles mode. In batch mode deleteWithBackup returns
    // Pending, and the final outcome arrives through the callback.
    for (bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "single");
        // Emptying deleted between passes means each pass starts with exactly the three taken
        // names.
        for (const std::string& n : listNames(env.path("deleted"))) std::remove(env.path("deleted/" + n).c_str());
        env.write("deleted/report.doc", "first");
        env.write("deleted/report.doc.~1~", "second");
        env.write("deleted/report.doc.~2~", "third");
        const std::string path = env.path("data/report.doc");
        env.write("data/report.doc", content);
        const auto before = census(userRoots());

        FileOutcome o, settled;
        {
            SafeFiles files(batch, [&](size_t, const FileOutcome& s) { settled = s; });
            o = files.deleteWithBackup(path);
            EXPECT_EQ(o.kind, batch ? FileOutcome::Pending : FileOutcome::Done) << o.reason;
        }
        if (batch) EXPECT_EQ(settled.kind, FileOutcome::Done) << settled.reason;
        // With report.doc, ~1~ and ~2~ taken, the first free name is ~3~.
        EXPECT_EQ(o.backup, env.path("deleted/report.doc.~3~"));
        EXPECT_EQ(listNames(env.path("deleted")), (std::vector<std::string>{"report.doc", "report.doc.~1~",
                                                                            "report.doc.~2~", "report.doc.~3~"}));
        EXPECT_EQ(drtest::readFile(env.path("deleted/report.doc.~3~")), content);
        EXPECT_EQ(env.read("deleted/report.doc"), "first");
        EXPECT_EQ(env.read("deleted/report.doc.~1~"), "second");
        EXPECT_EQ(env.read("deleted/report.doc.~2~"), "third");
        EXPECT_FALSE(env.exists("data/report.doc"));
        EXPECT_TRUE(nothingLost(before, census(userRoots())));
    }
}

TEST_F(BulkTest, NoBackupNoDeleteWhenTheProgramFolderIsReadOnly) {
    // Root is needed because runUnprivileged drops to another user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    // The user's folder belongs to nobody; the program folder (and its deleted folder) to root.
    ::chmod(env.folder().c_str(), 0755);
    env.mkdir("deleted");
    const std::string a = addFile("data/a.txt", "alpha", true);
    const std::string b = addFile("data/b.txt", "beta", true);
    // The data folder and both files are given to nobody, so the unprivileged user could remove
    // them. The only barrier is the backup folder.
    for (const std::string& p : {env.path("data"), a, b}) ASSERT_EQ(::chown(p.c_str(), drtest::kNobody, drtest::kNobody), 0);

    env.host.allowAnyBox();
    env.host.expectBox(Answer::Yes, "delete all 2 files");
    int rc = drtest::runUnprivileged([&] {
        BulkCounts c = DeleteTaggedFiles(m);
        // The result comes back as an exit code. It is 0 only if both files failed, none was done,
        // and both rows remain.
        return c.failed == 2 && c.done == 0 && m.files.size() == 2 ? 0 : 1;
    });
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(drtest::readFile(a), "alpha");
    EXPECT_EQ(drtest::readFile(b), "beta");
    // No partial backup may be left behind.
    EXPECT_TRUE(listNames(env.path("deleted")).empty());
}

TEST_F(BulkTest, HaltMidLoopKeepsTheRestAndRestoresPointerAndTotals) {
    for (int i = 0; i < 6; ++i) addFile("data/f" + std::to_string(i) + ".txt", "file " + std::to_string(i), true);
    const auto before = census(userRoots());
    int events = 0;
    env.host.onDoEvents = [&] {
        // The halt comes on the third DoEvents, after two deletions. Six tagged files minus two
        // leaves four files, all still tagged, which is what the totals and status below show.
        if (++events == 3) HaltCommand(m);
    };
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Deleted 2 of 6 files\r\nHalted by the user.");
    BulkCounts c = DeleteTaggedFiles(m);
    EXPECT_TRUE(c.halted);
    // From the last row: f5 and f4 went, the others stay on disk and in the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"f0.txt", "f1.txt", "f2.txt", "f3.txt"}));
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(env.exists("data/f" + std::to_string(i) + ".txt"));
    // The busy state is cleared even when the loop is halted.
    EXPECT_FALSE(env.host.busy);
    EXPECT_EQ(m.files.totals.files, 4);
    EXPECT_EQ(m.files.totals.taggedFiles, 4);
    EXPECT_EQ(m.status(1), "4 files (4 tagged files) ");
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
}

TEST_F(BulkTest, ASortDuringTheLoopStopsItAndOnlyRowsOfDeletedFilesGo) {
    // The files are inserted in the order e, b, d, a, c. The loop deletes c and then a from the
    // end before the third DoEvents sorts the list by name.
    for (const char* n : {"e.txt", "b.txt", "d.txt", "a.txt", "c.txt"}) addFile(std::string("data/") + n, n, true);
    int events = 0;
    env.host.onDoEvents = [&] {
        if (++events == 3) m.files.columnClick(Filename); // the user clicks a header
    };
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Stopped because the list changed.");
    BulkCounts c = DeleteTaggedFiles(m);
    EXPECT_TRUE(c.listChanged);
    EXPECT_EQ(c.done, 2u); // c.txt and a.txt, the last two rows before the sort
    // Every row left names a file that is there, and every file there has its row.
    std::vector<std::string> rows = names();
    std::sort(rows.begin(), rows.end());
    // The rows match the folder after the sort, so no row was removed by a stale index and no file
    // was deleted under a row that moved.
    EXPECT_EQ(rows, listNames(env.path("data")));
    EXPECT_EQ(rows, (std::vector<std::string>{"b.txt", "d.txt", "e.txt"}));
}

TEST_F(BulkTest, APathThatIsNotFullIsRefusedAndNothingBesideTheWorkingFolderIsTouched) {
    env.write("work/relative/x.txt", "in the working folder");
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // Changing the working folder makes "relative/x.txt" resolve to a real file, yet the command
    // must still refuse it. The working folder is restored afterwards.
    ASSERT_EQ(::chdir(env.path("work").c_str()), 0);
    // 21 is the length of "in the working folder".
    addRow("relative/x.txt", 21, true);
    addFile("data/real.txt", "real", true);
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Deleted 1 of 2 files; 1 failed");
    DeleteTaggedFiles(m);
    EXPECT_EQ(::chdir(cwd), 0);
    EXPECT_TRUE(env.exists("work/relative/x.txt"));
    EXPECT_FALSE(env.exists("data/real.txt"));
    EXPECT_NE(log().find("Could not delete relative/x.txt: not a full path"), std::string::npos);
    // The refused row stays in the list.
    EXPECT_EQ(names(), (std::vector<std::string>{"x.txt"}));
}

TEST_F(BulkTest, NothingTaggedAndAnswersOtherThanYesDoNothing) {
    addFile("data/a.txt", "a");
    // Each command has its own "nothing tagged" text, matched in the call order delete, copy,
    // move.
    env.host.expectBox(Answer::OK, "There are no checked items in the list");
    env.host.expectBox(Answer::OK, "No tagged files - click the checkbox next the the file to 'tag' a file");
    env.host.expectBox(Answer::OK, "No tagged files");
    DeleteTaggedFiles(m);
    CopyTaggedFiles(m);
    MoveTaggedFiles(m);

    // With the row tagged, answering No and then Cancel to two delete confirmations aborts both.
    TagAllRows(m, true);
    env.host.expectBox(Answer::No);
    env.host.expectBox(Answer::Cancel);
    DeleteTaggedFiles(m);
    DeleteTaggedFiles(m);
    env.mkdir("dest");
    env.host.expectFolder(env.path("dest"));
    // The move confirmation counts "1 files" and names the chosen folder. Answering No stops the
    // move.
    env.host.expectBox(Answer::No, "Are you sure you want to move 1 files\r\nto the folder " + env.path("dest"));
    MoveTaggedFiles(m);
    EXPECT_EQ(env.host.boxes.back().req.defaultButton, 1);
    EXPECT_EQ(env.host.boxes.back().req.title, "Moving All Tagged Files");
    // The copy gets no folder from the picker, so it stops without showing a box.
    env.host.expectFolder(std::nullopt);
    CopyTaggedFiles(m);
    EXPECT_TRUE(env.exists("data/a.txt"));
    EXPECT_TRUE(listNames(env.path("dest")).empty());
    // Every scripted box and folder must have been used.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// ---- copy and move -----------------------------------------------------------

TEST_F(BulkTest, CopyingOverAFileOfThatNameKeepsTheOldOneAndNeverReplacesItsOwnCopy) {
    // dest already holds same.txt, which is backed up into deleted and replaced. The second
    // twin.txt is skipped because the first copy already wrote that name in dest.
    env.write("dest/same.txt", "the old one in dest");
    addFile("data/same.txt", "new same", true);
    addFile("data/x/twin.txt", "twin one", true);
    addFile("data/y/twin.txt", "twin two", true);
    const auto before = census(userRoots());
    // The folder is picked with a trailing slash, while the expected paths are built without one.
    env.host.expectFolder(env.path("dest") + "/");
    env.host.expectBox(Answer::OK, "Copied 2 of 3 files; 1 skipped");
    BulkCounts c = CopyTaggedFiles(m);
    EXPECT_EQ(c.skipped, 1u);
    EXPECT_EQ(env.read("dest/same.txt"), "new same");
    EXPECT_EQ(env.read("dest/twin.txt"), "twin one");
    EXPECT_EQ(env.read("deleted/same.txt"), "the old one in dest");
    EXPECT_NE(log().find("Replaced " + env.path("dest/same.txt") + " - the old file is kept as " +
                         env.path("deleted/same.txt")),
              std::string::npos);
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
    EXPECT_EQ(m.files.size(), 3u) << "a copy leaves the list alone";
    EXPECT_EQ(env.host.boxes.back().req.title, "Copying Files");
}

TEST_F(BulkTest, CopyingIntoTheSourcesOwnFolderIsRefusedAndCountedAsFailed) {
    const std::string a = addFile("data/a.txt", "alpha", true);
    env.host.expectFolder(env.path("data"));
    env.host.expectBox(Answer::OK, "Copied 0 of 1 files; 1 failed");
    CopyTaggedFiles(m);
    EXPECT_EQ(drtest::readFile(a), "alpha");
    EXPECT_NE(log().find("Source and target are the same file"), std::string::npos);
    // Because the copy is refused, no backup of the source is made.
    EXPECT_FALSE(env.exists("deleted/a.txt"));
}

TEST_F(BulkTest, MovingOntoItselfThroughTheSameFolderALinkOrABindMountLeavesTheFileWhole) {
    // Setting the profile to data lets the Refresh after each move rebuild the list from disk.
    profileOf("data");
    env.mkdir("data");
    // viaLink is a symlink to data. viaBind is a bind mount of data, made only when private mounts
    // are available.
    ASSERT_EQ(::symlink(env.path("data").c_str(), env.path("viaLink").c_str()), 0);
    std::string why;
    const bool mounts = drtest::privateMounts(why);
    std::optional<drtest::ScopedMount> bind;
    if (mounts) {
        env.mkdir("viaBind");
        bind.emplace(drtest::ScopedMount::bind(env.path("data"), env.path("viaBind")));
        ASSERT_TRUE(bind->ok()) << bind->error();
    }
    std::vector<std::string> targets = {env.path("data"), env.path("viaLink")};
    if (mounts) targets.push_back(env.path("viaBind"));
    for (const std::string& t : targets) {
        // Each target starts from an empty list and zero totals, then rewrites and re-adds a.txt.
        m.files.clear();
        m.files.totals = {};
        const std::string a = addFile("data/a.txt", "precious bytes", true);
        env.host.expectFolder(t);
        env.host.expectBox(Answer::Yes);
        env.host.expectBox(Answer::OK, "Moved 0 of 1 files; 1 failed");
        MoveTaggedFiles(m);
        EXPECT_EQ(drtest::readFile(a), "precious bytes") << t;
        EXPECT_FALSE(env.exists("deleted/a.txt")) << t;
    }
    // The skip comes after the loop, so the same-folder and symlink cases still run without
    // mounts.
    if (!mounts) GTEST_SKIP() << "the bind-mount case needs private mounts: " << why;
}

TEST_F(BulkTest, MovingAcrossFileSystemsKeepsTimesAndModeAndRemovesOnlyProvenSources) {
    NEED_PRIVATE_MOUNTS();
    env.mkdir("dest");
    // A 128k tmpfs holds keep.txt but not the 400 KiB big.bin, so the result is 1 of 2 moved.
    auto small = drtest::ScopedMount::tmpfs(env.path("dest"), "128k");
    ASSERT_TRUE(small.ok()) << small.error();
    profileOf("data");
    const dr::DateTime old{2019, 5, 4, 3, 2, 1};
    // An old modification time is set here, then checked to the nanosecond, along with mode 0640,
    // after the move crosses file systems where a plain rename fails.
    env.write("data/keep.txt", "kept times", old);
    // 10 is the length of "kept times".
    addRow(env.path("data/keep.txt"), 10, true);
    ASSERT_EQ(::chmod(env.path("data/keep.txt").c_str(), 0640), 0);
    const std::string big = addFile("data/big.bin", std::string(400 * 1024, 'x'), true);
    struct stat was{};
    ASSERT_EQ(::stat(env.path("data/keep.txt").c_str(), &was), 0);
    const auto before = census(userRoots());

    env.host.expectFolder(env.path("dest"));
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Moved 1 of 2 files; 1 failed");
    MoveTaggedFiles(m);

    struct stat now{};
    ASSERT_EQ(::stat(env.path("dest/keep.txt").c_str(), &now), 0);
    EXPECT_EQ(now.st_mtim.tv_sec, was.st_mtim.tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, was.st_mtim.tv_nsec);
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_FALSE(env.exists("data/keep.txt"));
    EXPECT_EQ(drtest::readFile(big).size(), 400u * 1024) << "the copy failed, so the source stays";
    EXPECT_EQ(listNames(env.path("dest")), (std::vector<std::string>{"keep.txt"}));
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
    // The Refresh after the move lists what is left in the profile's folder.
    EXPECT_EQ(names(), (std::vector<std::string>{"big.bin"}));
}

TEST_F(BulkTest, MovingTwoSameNamedFilesIntoOneFolderMovesOneAndKeepsTheOther) {
    profileOf("data");
    // The old notes.txt in dest goes to deleted, and x's copy replaces it. y's has a name this
    // move already wrote, so it is skipped and stays in data.
    env.write("dest/notes.txt", "already in dest");
    addFile("data/x/notes.txt", "notes x", true);
    addFile("data/y/notes.txt", "notes y", true);
    const auto before = census(userRoots());
    env.host.expectFolder(env.path("dest"));
    env.host.expectBox(Answer::Yes);
    env.host.expectBox(Answer::OK, "Moved 1 of 2 files; 1 skipped");
    MoveTaggedFiles(m);
    EXPECT_EQ(env.read("dest/notes.txt"), "notes x");
    EXPECT_EQ(env.read("deleted/notes.txt"), "already in dest");
    EXPECT_EQ(env.read("data/y/notes.txt"), "notes y");
    EXPECT_TRUE(nothingLost(before, census(userRoots())));
}

// The BulkCounts fields are given in the order total, done, failed, skipped, halted, list changed,
// as the expected texts show. Counts over 999 are grouped with commas, as in 9,998. The log hint
// appears only when something failed or was skipped. A halt or a list change adds a second line
// after CRLF.
TEST(BulkSummary, CountsFailuresSkipsAndStops) {
    struct Case {
        BulkCounts c;
        const char* verb;
        const char* text;
    } cases[] = {
        {{10000, 9998, 2, 0, false, false}, "Copied", "Copied 9,998 of 10,000 files; 2 failed \xE2\x80\x94 see the log"},
        {{3, 3, 0, 0, false, false}, "Moved", "Moved 3 of 3 files"},
        {{4, 2, 1, 1, false, false}, "Copied",
         "Copied 2 of 4 files; 1 failed; 1 skipped (a file this command wrote has that name) \xE2\x80\x94 see the log"},
        {{5, 1, 0, 0, true, false}, "Deleted", "Deleted 1 of 5 files\r\nHalted by the user."},
        {{5, 0, 0, 0, false, true}, "Deleted", "Deleted 0 of 5 files\r\nStopped because the list changed."},
    };
    for (const Case& c : cases) EXPECT_EQ(BulkSummaryText(c.verb, c.c), c.text);
}

} // namespace
