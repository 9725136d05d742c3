/*
 * Tests the hard drive report, which scans one volume, fills the model's list with that volume's
 * files left untagged, and writes them as a CSV file into the program folder under a name built by
 * DriveReportName. A fake platform offers one volume under the test folder and wraps the real stat
 * so that files below vol/other get a different mount id from the rest; the scan has to leave
 * those out. Other tests cover report numbering within one minute, a halted scan, a folder that
 * cannot be written, the drive initial, and the line for a file gone since the scan.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/fake_platform.h"
#include "common/text.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/fileops/drive_report.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;

namespace {

class DriveReportTest : public drtest::EnvTest {
protected:
    DriveReportTest() {
        // One volume below the test folder; "vol/other" plays a second mount
        // inside it, with the same device number: only the mount id tells
        // them apart (btrfs subvolumes).
        root = env.path("vol") + "/";
        // The prefix test p.rfind(otherMount, 0) == 0 gives mount id 77 to vol/other and
        // everything below it, and 42 to all other paths.
        const std::string otherMount = env.path("vol/other");
        plat.oneVolume(root);
        plat.stat = [this, otherMount](const std::string& p, dr::FileStat& out, bool noFollow) {
            bool ok = plat.real().fileStat(p, out, noFollow);
            if (ok) out.mountId = p.rfind(otherMount, 0) == 0 ? 77 : 42;
            return ok;
        };
        // The files test CSV quoting: a dot in a folder name, a comma and quotes in a name, a
        // leading =, and a file on the second mount that must not appear.
        env.write("vol/my.dir/README", "12345");
        env.write("vol/a,\"b\".txt", "ab");
        env.write("vol/=cmd.csv", "");
        env.write("vol/other/hidden.txt", "not this file system");
    }
    dr::Volume drive() { return plat.volumes().front(); }
    // n is the report's number within the same minute: 1 for the first, 2 for a second made before
    // the minute changes.
    std::string reportName(int n = 1) {
        return DriveReportName(env.folder(), root, drtest::kTestNow, n);
    }
    drtest::FakePlatform plat;
    std::string root;
    MainModel m;
};

TEST(DriveInitial, FirstCharacterOfTheMountPointsLastComponent) {
    const struct {
        std::string root, initial;
    } cases[] = {{"/", "r"}, {"/home/", "h"}, {"/media/usb1/", "u"}, {"/mnt/\xc3\x9c" "ber/", "\xc3\x9c"}, {"", "r"}};
    // The last component's first character is taken whole even when it is a multi-byte letter; "/"
    // and "" both give "r".
    for (const auto& c : cases) EXPECT_EQ(DriveInitial(c.root), c.initial) << c.root;
}

// The finish box is answered No, so the report is never opened; the report file name carries the
// initial "v" taken from the vol/ mount point.
TEST_F(DriveReportTest, ReportListsTheVolumeOnlyAndLeavesTheRowsUntagged) {
    env.host.expectBox(Answer::No, "Finished hard drive report\r\ninto the file " + reportName());
    bool savingShown = false;
    DriveReportResult r = CreateDriveReport(m, drive(), {}, [&] { savingShown = true; });
    ASSERT_EQ(r.status, DriveReportResult::Written);
    EXPECT_TRUE(savingShown);
    EXPECT_EQ(r.path, env.folder() + "/Hard drive report - v - 2026-12-11_1030.csv");
    EXPECT_NE(env.host.boxes.at(0).req.text.find("untagged"), std::string::npos);
    EXPECT_TRUE(plat.opened.empty());

    ASSERT_EQ(m.files.size(), 3u);
    for (size_t i = 0; i < m.files.size(); ++i) {
        EXPECT_FALSE(m.files.tagged(i));
        EXPECT_EQ(RowFullPath(m.files, i).find("/other/"), std::string::npos);
    }
    EXPECT_EQ(m.files.totals.taggedFiles, 0);

    // Owner is the account name of the user running the test, who owns every file written.
    const std::string owner = dr::platform().accountName(::getuid());
    const std::string date = "\"2026/12/11 10:30:00\"";
    const std::string v = root;
    std::vector<std::string> lines = drtest::crlfLines(drtest::readFile(r.path));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "\"Full Path and Filename\",\"Filename\",\"Path\",\"Xtn\",\"Size\",\"Date\",\"Owner\"");
    // The scan order of the files is not fixed, so the data lines are sorted before they are
    // compared; the header stays first.
    std::sort(lines.begin() + 1, lines.end());
    const std::vector<std::string> want = {
        // the name with a comma and quotes stays in its field
        "\"" + v + "a,\"\"b\"\".txt\",\"a,\"\"b\"\".txt\",\"" + v + "\",\"txt\",\"2\"," + date + ",\"" + owner + "\"",
        // a leading = is marked as text, in the name only: the full path keeps it exactly
        "\"" + v + "=cmd.csv\",\"'=cmd.csv\",\"" + v + "\",\"csv\",\"0\"," + date + ",\"" + owner + "\"",
        // the folder's dot makes no extension
        "\"" + v + "my.dir/README\",\"README\",\"" + v + "my.dir/\",\"\",\"5\"," + date + ",\"" + owner + "\"",
    };
    std::vector<std::string> got(lines.begin() + 1, lines.end());
    std::vector<std::string> sortedWant = want;
    std::sort(sortedWant.begin(), sortedWant.end());
    EXPECT_EQ(got, sortedWant);
}

// The first finish box is answered No and the second Yes, so only the second report is opened; it
// gets number 2 while the first file keeps its bytes.
TEST_F(DriveReportTest, ASecondReportInTheSameMinuteNeverReplacesTheFirst) {
    env.host.expectBox(Answer::No);
    env.host.expectBox(Answer::Yes);
    DriveReportResult first = CreateDriveReport(m, drive(), {});
    const std::string firstBytes = drtest::readFile(first.path);
    env.write("vol/new.txt", "later");
    DriveReportResult second = CreateDriveReport(m, drive(), {});
    EXPECT_EQ(first.path, reportName(1));
    EXPECT_EQ(second.path, reportName(2));
    EXPECT_EQ(drtest::readFile(first.path), firstBytes);
    EXPECT_NE(drtest::readFile(second.path).find("new.txt"), std::string::npos);
    EXPECT_EQ(plat.opened, std::vector<std::string>{second.path});
}

// Halt is set at every doEvents, so the scan stops at once; no report file exists and the last box
// explains why, and no box says Finished.
TEST_F(DriveReportTest, AHaltedScanWritesNoReport) {
    env.host.onDoEvents = [this] { m.setHalt(true); };
    env.host.allowAnyBox();
    DriveReportResult r = CreateDriveReport(m, drive(), {});
    EXPECT_EQ(r.status, DriveReportResult::Halted);
    EXPECT_FALSE(dr::FileExists(reportName()));
    std::vector<std::string> texts = env.host.boxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("halted, so no report was written"), std::string::npos);
    for (const std::string& t : texts) EXPECT_EQ(t.find("Finished"), std::string::npos);
}

TEST_F(DriveReportTest, AReportThatCannotBeWrittenIsReportedNeverFinished) {
    // Points the program folder, where reports go, at a folder that does not exist, so writing
    // fails with the system's "No such file" reason and one box titled as a problem.
    dr::rt().programFolder = env.path("gone");
    env.host.expectBox(Answer::OK, "could not be written to " + env.path("gone") + "/Hard drive report - v - ");
    DriveReportResult r = CreateDriveReport(m, drive(), {});
    EXPECT_EQ(r.status, DriveReportResult::Failed);
    EXPECT_NE(r.why.find("No such file"), std::string::npos);
    EXPECT_EQ(env.host.boxes.size(), 1u);
    EXPECT_EQ(env.host.boxes[0].req.title, "Problem Creating Hard Drive report");
    EXPECT_TRUE(plat.opened.empty());
}

TEST_F(DriveReportTest, AFileGoneSinceTheScanHasSizeMinusOne) {
    std::string line;
    appendDriveReportLine(line, env.path("vol/vanished.txt"));
    const std::string v = root;
    // A path that no longer exists still yields its full path, name, folder and extension, but
    // size -1 and empty date and owner fields, ended by CR LF.
    EXPECT_EQ(line, "\"" + v + "vanished.txt\",\"vanished.txt\",\"" + v + "\",\"txt\",\"-1\",\"\",\"\"\r\n");
}

} // namespace
