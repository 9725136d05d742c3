/*
 * Tests the file commands against real files in a temporary folder, with the host answering
 * scripted input prompts, message boxes and folder pickers. Each test queues its expected prompts
 * with expectInput, expectBox or expectFolder before calling a command, then checks the disk, the
 * list model m and what the host recorded. Commands that replace or delete a file are checked to
 * leave the old content in the "deleted" folder. scriptUsedUp confirms that every queued answer
 * was used.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/fake_platform.h"
#include "dirroll/fileops/file_commands.h"
#include "fileops_fixture.h"
#include "support/system_fixtures.h"

namespace {

using namespace dr::roll;
using dr::Answer;
using drtest::FileOpsTest;
using drtest::listNames;

class CommandsTest : public FileOpsTest {
protected:
    // Returns the process working folder, or "" if getcwd fails, for example when the path does
    // not fit the 4096-byte buffer.
    std::string cwd() const {
        char b[4096];
        return ::getcwd(b, sizeof b) ? b : "";
    }
};

TEST_F(CommandsTest, RenameNeverReplacesRefusesBadNamesAndLeavesTheWorkingFolder) {
    const std::string a = env.path("d/a.txt");
    env.write("d/a.txt", "alpha");
    env.write("d/b.txt", "beta");
    // Captured so the end of the test can show that renaming does not leave the process in the
    // file's folder.
    const std::string before = cwd();
    struct Case {
        std::optional<std::string> answer;
        std::string result;
        const char* box; // "" when no box
    } cases[] = {
        {std::nullopt, "", ""},
        {"", "", ""},
        {"b.txt", "", "Cant rename file - b.txt already exists"},
        {"a.txt", "", "Cant rename file - a.txt already exists"},
        {"x/y.txt", "", "RenameFile error:  0 = Not a valid file name 'x/y.txt' , filename="},
        {"..", "", "Not a valid file name '..'"},
        {".", "", "Not a valid file name '.'"},
        {std::string("n\0l", 3), "", "Not a valid file name"},
    };
    // Every case is refused: RenameFile returns "" and both files keep their content. A.txt counts
    // as taken even though it is the file's own name.
    for (const Case& c : cases) {
        env.host.expectInput(c.answer);
        // Only cases that report a problem queue a box. Queuing one for the others would leave the
        // script unused.
        if (*c.box) env.host.expectBox(Answer::OK, c.box);
        EXPECT_EQ(RenameFile(a), c.result);
        EXPECT_EQ(env.read("d/a.txt"), "alpha");
        EXPECT_EQ(env.read("d/b.txt"), "beta");
    }
    // The first prompt names the file and its folder, with a trailing slash, and the two parts are
    // joined by CRLF.
    EXPECT_EQ(env.host.inputs.front(), "Renaming a.txt in the directory " + env.path("d/") + "\r\nEnter new filename");
    // A change of case alone, then a new name.
    env.host.expectInput("A.txt");
    // Case alone differs here, and the rename is accepted. The returned value is the new bare
    // name.
    EXPECT_EQ(RenameFile(a), "A.txt");
    EXPECT_EQ(env.read("d/A.txt"), "alpha");
    env.host.expectInput("c.txt");
    EXPECT_EQ(RenameFile(env.path("d/A.txt")), "c.txt");
    EXPECT_EQ(listNames(env.path("d")), (std::vector<std::string>{"b.txt", "c.txt"}));
    EXPECT_EQ(cwd(), before);
    // Fails if any queued input or box was never asked for.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

// CopyFileAs takes a bare name and a folder ending in "/", and returns true only when a copy was
// written.
TEST_F(CommandsTest, CopyAsKeepsAReplacedCopyAndRefusesTheFileItself) {
    env.write("d/a.txt", "alpha");
    env.host.expectInput("Copy of a.txt");
    EXPECT_TRUE(CopyFileAs("a.txt", env.path("d/")));
    EXPECT_EQ(env.read("d/Copy of a.txt"), "alpha");
    // A second copy of that name replaces the first, which is kept.
    env.write("d/Copy of a.txt", "edited copy");
    env.host.expectInput("Copy of a.txt");
    EXPECT_TRUE(CopyFileAs("a.txt", env.path("d/")));
    EXPECT_EQ(env.read("d/Copy of a.txt"), "alpha");
    EXPECT_EQ(env.read("deleted/Copy of a.txt"), "edited copy");

    // Answering with the source's own name is refused with a box, and the source is untouched.
    env.host.expectInput("a.txt");
    env.host.expectBox(Answer::OK, "File Copy error:  0 = Source and target are the same file , filename=a.txt");
    EXPECT_FALSE(CopyFileAs("a.txt", env.path("d/")));
    EXPECT_EQ(env.read("d/a.txt"), "alpha");
    // Cancelling the prompt returns false without a box. The prompt text is then checked.
    env.host.expectInput(std::nullopt);
    EXPECT_FALSE(CopyFileAs("a.txt", env.path("d/")));
    EXPECT_EQ(env.host.inputs.back(), "Enter the name of the new copy");
}

TEST_F(CommandsTest, DeleteAsksNothingAndKeepsTheFileInTheDeletedFolder) {
    addFile("d/a.txt", "alpha");
    addFile("d/b.txt", "beta");
    // Acts on row 0 of the list with no confirmation box. The row, the file and the list totals
    // all change together.
    DeleteFileCommand(m, 0);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(env.read("deleted/a.txt"), "alpha");
    EXPECT_FALSE(env.exists("d/a.txt"));
    EXPECT_TRUE(env.host.boxes.empty());
    // After a.txt goes, the totals count only b.txt: 1 file and 4 bytes.
    EXPECT_EQ(m.files.totals.files, 1);
    EXPECT_EQ(m.files.totals.bytes, 4u);
}

TEST_F(CommandsTest, AFileThatCannotBeDeletedKeepsItsRowAndTheUserIsTold) {
    // Being root lets the test hand folders to another user and then act as that user.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
    ::chmod(env.folder().c_str(), 0755);
    // The deleted folder is given to nobody, so moving the file into it is not the step that
    // fails.
    env.mkdir("deleted");
    ASSERT_EQ(::chown(env.path("deleted").c_str(), drtest::kNobody, drtest::kNobody), 0);
    const std::string a = addFile("d/a.txt", "alpha"); // in root's folder: nobody cannot remove it
    env.host.expectBox(Answer::OK, "Cannot delete the file '" + a + "'\r\nIt may be read only");
    // Runs the command as nobody and reports the row count from inside that run.
    int rows = drtest::runUnprivileged([&] {
        DeleteFileCommand(m, 0);
        return static_cast<int>(m.files.size());
    });
    // The refused delete keeps its list row, and the file stays in place with its content.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(drtest::readFile(a), "alpha");
}

TEST_F(CommandsTest, MoveReportsMissingSourceOrFolderAndMovesWithoutReplacing) {
    env.write("d/a.txt", "alpha");
    env.write("e/a.txt", "other alpha");
    env.host.expectBox(Answer::OK, "Cant Move file, because the source file doesnt exist. Disk may have changed\r\n"
                                   "Attempting to move " + env.path("d/zz.txt"));
    // A missing source is reported with its full path after a CRLF.
    EXPECT_FALSE(MoveFileToFolder("zz.txt", env.path("d/"), env.path("e")));
    env.host.expectBox(Answer::OK, "Cant Move file, because the destination directory doesnt exist.");
    // The destination folder is checked for existence before anything is moved.
    EXPECT_FALSE(MoveFileToFolder("a.txt", env.path("d/"), env.path("nowhere")));
    env.host.expectBox(Answer::OK, "File Move error:  0 = Source and target are the same file , filename=a.txt");
    // The destination may lack the trailing slash and still be recognised as the source folder.
    EXPECT_FALSE(MoveFileToFolder("a.txt", env.path("d/"), env.path("d")));
    // The move over e/a.txt succeeds. The replaced file is kept in the deleted folder rather than
    // lost.
    EXPECT_TRUE(MoveFileToFolder("a.txt", env.path("d/"), env.path("e/")));
    EXPECT_EQ(env.read("e/a.txt"), "alpha");
    EXPECT_EQ(env.read("deleted/a.txt"), "other alpha");
    EXPECT_FALSE(env.exists("d/a.txt"));

    // The menu command: picker, a question whose default is No, the move, Refresh.
    profileOf("e");
    // The second part acts on list row 0, b.txt, in the profile for folder e.
    addFile("e/b.txt", "beta");
    env.mkdir("empty");
    // The folder picker is scripted to return the empty folder, with a trailing slash.
    env.host.expectFolder(env.path("empty/"));
    env.host.expectBox(Answer::Yes, "Are you sure you want to move b.txt\r\nfrom " + env.path("e/") +
                                        "\r\nto the folder " + env.path("empty/"));
    MoveFileCommand(m, 0);
    // Index 1 is the default button recorded for the confirmation box.
    EXPECT_EQ(env.host.boxes.back().req.defaultButton, 1);
    EXPECT_EQ(env.read("empty/b.txt"), "beta");
    // After the move, Refresh re-reads e, so only the earlier moved a.txt is listed.
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"})); // the refreshed list of e
}

TEST_F(CommandsTest, DoubleClickOpensThroughTheOpenerAndTheFolderViewKeepsTheRoot) {
    // Records opens instead of performing them. The test then checks what was handed to the opener
    // and what was opened directly.
    drtest::FakePlatform plat;
    const std::string tool = addFile("d/tool.sh", "#!/bin/sh\necho started\n");
    ASSERT_EQ(::chmod(tool.c_str(), 0755), 0);
    LaunchRowFile(m, 0);
    // Even with its execute bit set, the script is only passed to the opener.
    EXPECT_EQ(plat.openedWithOpener, (std::vector<std::string>{tool}));
    EXPECT_TRUE(plat.opened.empty()) << "never started as a program";
    EXPECT_NE(env.read("dirroll.log").find("Launching " + tool), std::string::npos);

    // Without a file manager to ask, the folder opens; a file at the root keeps "/".
    ViewRowFolder(m, 0);
    // The root-level row is added so its folder, "/", can be checked as the second folder opened.
    addRow("/rootfile", 1);
    ViewRowFolder(m, 1);
    EXPECT_EQ(plat.opened, (std::vector<std::string>{env.path("d"), "/"}));

    // A row path without a leading folder cannot be acted on. It is refused with a box, and the
    // opener is not called again.
    addRow("relative/x.txt", 1);
    env.host.expectBox(Answer::OK, "Cannot act on 'relative/x.txt': it is not a full path.");
    LaunchRowFile(m, 2);
    EXPECT_EQ(plat.openedWithOpener.size(), 1u);
}

TEST_F(CommandsTest, CreateNewDirAndRemoveFromList) {
    env.host.expectBox(Answer::OK, "No path specified - cant create sub directory");
    // An empty parent path is refused with a box and returns "".
    EXPECT_EQ(CreateNewDir("", "x"), "");
    // A trailing slash on the name is accepted. The result is the new folder's full path ending in
    // "/".
    EXPECT_EQ(CreateNewDir(env.folder(), "made/"), env.path("made") + "/");
    // An existing name returns this marker text and shows no box.
    EXPECT_EQ(CreateNewDir(env.folder(), "made"), "[name already exists]");
    EXPECT_TRUE(drtest::isDirectory(env.path("made")));
    // Failures are reported with the system's number and reason; nothing is made.
    env.host.expectBox(Answer::OK, "CreateNewDir error:  0 = Not a valid file name");
    // A slash inside the name is refused before the system is asked, so the reported number is 0.
    EXPECT_EQ(CreateNewDir(env.folder(), "a/b"), "");
    env.host.expectBox(Answer::OK, "CreateNewDir error:  2 = No such file or directory");
    // A missing parent folder gives the system's error number and text, here 2.
    EXPECT_EQ(CreateNewDir(env.path("missing"), "x"), "");
    EXPECT_FALSE(env.exists("missing"));
    EXPECT_TRUE(env.host.scriptUsedUp());
    addFile("d/a.txt", "alpha");
    // Removes only the list row. The file stays on disk and the status line is rewritten.
    RemoveFileFromList(m, 0);
    EXPECT_TRUE(m.files.empty());
    EXPECT_TRUE(env.exists("d/a.txt"));
    // For an empty list, the file count part of the status text is blank.
    EXPECT_EQ(m.status(1), " files (0 tagged files) ");
}

} // namespace
