// The list's exports in the window: the printout laid out in a PDF and read
// back, Halt between pages, the batch file creator's contents and the
// drive report dialog.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QListView>
#include <QPrinterInfo>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "common/shell_quote.h"
#include "dirroll/core/listing.h"
#include "dirroll/fileops/drive_report.h"
#include "dirroll/fileops/exports.h"
#include "platform/platform.h"
#include "ui/dirroll/dialogs/frm_file_batch_creator.h"
#include "ui/dirroll/dialogs/frm_hard_drive_report.h"
#include "window_fixture.h"

using namespace drtest;
namespace roll = dr::roll;

namespace {

// Appends n rows named "file 0.txt" to "file n-1.txt" under folder, and keeps f.totals in step
// with them. Row i is 1234*(i+1) bytes, so n=3 gives 1234, 2468 and 3702 bytes and a total of
// 7,404. Publish is called once, after the last row.
void addRows(roll::FileList& f, size_t n, const std::string& folder = "/data/docs/") {
    for (size_t i = 0; i < n; ++i) {
        std::string name = "file " + std::to_string(i) + ".txt";
        std::string size = roll::FormatSize(uint64_t(1234 * (i + 1)));
        roll::FileList::Fields fields{};
        fields[roll::Filename] = name;
        fields[roll::Path] = folder;
        fields[roll::Size] = size;
        fields[roll::Modified] = "2026-12-10 09:15";
        f.append(fields);
        f.totals.files += 1;
        f.totals.bytes += 1234 * (i + 1);
    }
    f.publish();
}

// The text of a PDF as pdftotext reads it; nullopt when the tool is missing.
std::optional<std::string> pdfText(const std::string& pdf) {
    // A missing tool yields nullopt so that callers can skip the text checks instead of failing.
    if (dr::findOnSearchPath("pdftotext").empty()) return std::nullopt;
    // With -layout the columns of a row stay on one text line, and "-" sends the text to stdout.
    // ShellQuote keeps a path with spaces or quotes as one argument.
    std::string cmd = "pdftotext -layout " + dr::ShellQuote(pdf) + " -";
    // The deleter runs pclose on every return path. If popen fails, p is null, the loop never
    // runs, and the result is an empty string, not nullopt.
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
    std::string out;
    char buf[4096];
    size_t n;
    while (p && (n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The expected numbers come from addRows with three rows: 3,702 is the third row's size and 7,404
// is 1234+2468+3702.
TEST_F(WindowTest, ThePrintoutInAPdfReadsBackLineByLine) {
    start();
    w->model.files.clear();
    // Totals are zeroed so that the printed Total Files and Total Bytes count only the three rows
    // added here.
    w->model.files.totals = {};
    addRows(w->model.files, 3);
    w->model.setCaption("My Documents");
    ASSERT_TRUE(w->printListToPdf(env.path("list.pdf"), true));
    std::optional<std::string> text = pdfText(env.path("list.pdf"));
    // The PDF has already been asserted as written, so only the text checks are skipped when
    // pdftotext is absent.
    if (!text) GTEST_SKIP() << "pdftotext is missing (make deps installs poppler-utils)";
    EXPECT_TRUE(has(*text, "My Documents")) << *text;
    EXPECT_TRUE(has(*text, "Printed by Quendal Vidazidev Dirroll")) << *text;
    EXPECT_TRUE(has(*text, "on Fri, 11-Dec-2026 10:30:00")) << *text;
    EXPECT_TRUE(has(*text, "/data/docs/file 0.txt")) << *text;
    EXPECT_TRUE(has(*text, "(3,702 bytes)")) << *text;
    EXPECT_TRUE(has(*text, "2026-12-10 09:15")) << *text;
    EXPECT_TRUE(has(*text, "Total Files = 3")) << *text;
    EXPECT_TRUE(has(*text, "Total Bytes = 7,404")) << *text;
}

TEST_F(WindowTest, WithNoPrinterThePrintoutIsAPdfWhereTheUserChooses) {
    // The test only runs with no printer installed, where printing goes through a save-file
    // dialog.
    if (!QPrinterInfo::availablePrinters().isEmpty()) GTEST_SKIP() << "this machine has a printer";
    start();
    w->model.files.clear();
    addRows(w->model.files, 3);
    // The file names only; a cancelled name dialog prints nothing.
    env.host.expectBox(dr::Answer::No, "Do you want to print the file size and dates");
    env.host.expectSaveFile(std::nullopt);
    w->mnuListPrint->trigger();
    EXPECT_FALSE(env.exists("printed.pdf"));
    env.host.expectBox(dr::Answer::No, "Do you want to print the file size and dates");
    env.host.expectSaveFile(env.path("printed.pdf"));
    w->mnuListPrint->trigger();
    // rfind at position 0 checks that the file begins with the PDF header.
    ASSERT_EQ(env.read("printed.pdf").rfind("%PDF", 0), 0u);
    EXPECT_EQ(env.host.dialogs.back().title, "Print the List to a PDF File");
    EXPECT_EQ(env.host.status[3].back(), "Printed the list to " + env.path("printed.pdf"));
    std::optional<std::string> text = pdfText(env.path("printed.pdf"));
    if (!text) GTEST_SKIP() << "pdftotext is missing (make deps installs poppler-utils)";
    EXPECT_TRUE(has(*text, "/data/docs/file 2.txt")) << *text;
    // Answering No to sizes and dates leaves the modified date out of the printout.
    EXPECT_FALSE(has(*text, "2026-12-10 09:15")) << *text;
}

// With 2000 rows the printout spans several pages. Every event pump sets halt, and the expected
// reason shows printing stops at page 2.
TEST_F(WindowTest, HaltBetweenPagesLeavesTheChosenFileAsItWas) {
    start();
    w->model.files.clear();
    addRows(w->model.files, 2000);
    env.write("old.pdf", "the user's earlier file");
    env.host.onDoEvents = [this] { w->model.setHalt(true); };
    std::string why;
    EXPECT_FALSE(w->printListToPdf(env.path("old.pdf"), false, &why));
    env.host.onDoEvents = nullptr;
    EXPECT_TRUE(has(why, "halted at page 2")) << why;
    // The user's chosen file must keep its earlier bytes after a halted print.
    EXPECT_EQ(env.read("old.pdf"), "the user's earlier file");
    // The halt flag is expected to be cleared once the print has stopped.
    EXPECT_FALSE(w->model.halted());
    // Nothing of the halted printout is left beside it.
    std::vector<std::string> names;
    // The listing is not recursive. Each name is built from its pointer and length, and returning
    // true keeps the listing going.
    dr::platform().listFolder(env.folder(), false, [&](const dr::Platform::DirEntry& e) {
        names.emplace_back(e.name, e.nameLen);
        return true;
    });
    // No leftover ".drtmp" file named after old.pdf may remain in the folder.
    for (const std::string& n : names) EXPECT_FALSE(has(n, "old.pdf.drtmp")) << n;
}

TEST_F(WindowTest, BatchCreatorShowsTheScriptAsAModelOverTheRows) {
    start();
    // Every list-export menu entry must be shown before the batch creator is used.
    for (QAction* a : {w->mnuListSaveFilenames, w->mnuListSaveDirectories, w->mnuListSaveDetails, w->mnuListPrint,
                       w->mnuListMP3Tagged, w->mnuListMP3All, w->mnuListBatch, w->mnuListDriveReport})
        EXPECT_TRUE(w->entryShown(a)) << a->objectName().toStdString();
    w->model.files.clear();
    // The apostrophe in the folder exercises shell quoting, and 100000 rows exercise the list
    // model at size.
    addRows(w->model.files, 100000, "/data/it's here/");
    w->mnuListBatch->trigger();
    dr::ui::frmFileBatchCreator* dlg = w->batchCreator();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Batch File Creator");
    EXPECT_EQ(dlg->txtFileName->text().toStdString(), env.path("mybatchfile.sh"));
    dlg->txtCommand[0]->setText("ls -l");
    dlg->createBatchFile();
    EXPECT_EQ(dlg->lstContents->model(), dlg->contents);
    ASSERT_EQ(dlg->contents->rowCount(), 100000);
    // Each line is the command, a space, the single-quoted path with ' written as '\'' and a
    // trailing space.
    EXPECT_EQ(dlg->contents->data(dlg->contents->index(99999), Qt::DisplayRole).toString().toStdString(),
              "ls -l '/data/it'\\''s here/file 99999.txt' ");
    const std::string script = env.read("mybatchfile.sh");
    // The script written to disk starts with a shebang, followed by the line for row 0.
    EXPECT_TRUE(has(script, "#!/bin/sh\nls -l '/data/it'\\''s here/file 0.txt' \n"));

    // The lines describe the file written: a changed list empties them.
    w->model.files.clear();
    // Clearing the window's list empties the dialog's contents model.
    EXPECT_EQ(dlg->contents->rowCount(), 0);

    // Running still starts the script file that was already written. The argv check accepts the
    // script being run by /bin/sh or with -e as the second argument.
    dlg->runBatchFile();
    ASSERT_EQ(plat.started.size(), 1u);
    const std::vector<std::string>& argv = plat.started[0];
    EXPECT_NE(std::find(argv.begin(), argv.end(), env.path("mybatchfile.sh")), argv.end());
    EXPECT_TRUE(argv[0] == "/bin/sh" || argv[1] == "-e") << argv[0];
}

} // namespace

namespace {

class DriveReportWindowTest : public WindowTest {
protected:
    // One volume, below the program folder, given by the test.
    DriveReportWindowTest() {
        // root ends in "/" so the expected paths can be formed by simple concatenation.
        root = env.path("vol") + "/";
        plat.oneVolume(root);
        // Two files of 2 and 3 bytes, one in a subfolder, so the scan has a nested path to report.
        env.write("vol/a.txt", "ab");
        env.write("vol/sub/b.txt", "bcd");
    }
    std::string root;
};

TEST_F(DriveReportWindowTest, TheDialogListsTheVolumesAndWritesTheReport) {
    start();
    dr::ui::frmHardDriveReport dlg(w->model, w.get());
    EXPECT_EQ(dlg.windowTitle().toStdString(), "Create a Drive Report");
    ASSERT_EQ(dlg.Drive1->count(), 1);
    // The item shows the root, three spaces, then the device and file system reported by the test
    // platform.
    EXPECT_EQ(dlg.Drive1->itemText(0).toStdString(), root + "   (/dev/test, ext4)");
    ASSERT_TRUE(dlg.cmdCreate->isEnabled());
    // The report path is derived from the program folder, the volume root, the test clock and the
    // index 1.
    const std::string report = roll::DriveReportName(env.folder(), root, kTestNow, 1);
    // Answering No to the finished box leaves the report unopened, which plat.opened confirms
    // below.
    env.host.expectBox(dr::Answer::No, "Finished hard drive report\r\ninto the file " + report);
    dlg.cmdCreate->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.scanning());
    // After the scan the list holds the two scanned files, and none of them is tagged.
    ASSERT_EQ(w->model.files.size(), 2u);
    for (size_t i = 0; i < w->model.files.size(); ++i) EXPECT_FALSE(w->model.files.tagged(i));
    // The report name is made relative by dropping the folder and its following "/" before
    // env.read.
    const std::string bytes = env.read(report.substr(env.folder().size() + 1));
    EXPECT_NE(bytes.find("\"" + root + "sub/b.txt\""), std::string::npos) << bytes;
    EXPECT_TRUE(plat.opened.empty());
}

TEST_F(DriveReportWindowTest, CancelDuringTheScanHaltsItAndWritesNoReport) {
    start();
    dr::ui::frmHardDriveReport dlg(w->model, w.get());
    // Cancel pressed once while the scan lets the window's events run.
    bool pressed = false;
    env.host.onDoEvents = [&] {
        // The pressed flag limits cancel to one click, even though events are pumped many times
        // during the scan.
        if (dlg.scanning() && !pressed) {
            pressed = true;
            dlg.cmdCancel->click();
        }
    };
    // Any box is allowed because the halt message is checked afterwards through boxTexts.
    env.host.allowAnyBox();
    dlg.cmdCreate->click();
    env.host.onDoEvents = nullptr;
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(env.exists(roll::DriveReportName(env.folder(), root, kTestNow, 1).substr(env.folder().size() + 1)));
    std::vector<std::string> texts = env.host.boxTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_NE(texts.back().find("halted, so no report was written"), std::string::npos) << texts.back();
}

TEST_F(DriveReportWindowTest, WithNoVolumeThereIsNothingToCreate) {
    // With no volumes, the drive list is empty, Create stays disabled, and Cancel closes the
    // dialog as rejected.
    plat.volumeList.clear();
    start();
    dr::ui::frmHardDriveReport dlg(w->model, w.get());
    EXPECT_EQ(dlg.Drive1->count(), 0);
    EXPECT_FALSE(dlg.cmdCreate->isEnabled());
    dlg.cmdCancel->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

} // namespace
