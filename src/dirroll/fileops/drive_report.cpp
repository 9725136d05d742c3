/*
 * Scans one mounted volume into the main list and writes every row as a quoted CSV line to a new
 * file in the program folder. CreateDriveReport sets the order of work: BuildListing fills
 * m.files, and a halted scan ends there. Otherwise reserveReportName claims a fresh name by
 * exclusive creation, and WriteDriveReport streams the header and one line per row through
 * AtomicFile. Each row's line looks up the file on disk again, so size, date and owner are those
 * at writing time, not at scan time.
 */
#include "dirroll/fileops/drive_report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/atomic_file.h"
#include "common/csv.h"
#include "common/format.h"
#include "common/launch.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"

namespace dr::roll {

namespace {

const char* const kCRLF = "\r\n";

// Every field quoted, as the report always had them; text that a
// spreadsheet would run as a formula is marked as text, numbers (a size of
// -1) stay numbers.
void field(std::string& out, std::string_view text, bool first = false, CsvText kind = CsvText::Neutralised) {
    // Commas go before every field but the first, so a line never ends in a trailing comma.
    if (!first) out += ',';
    appendCsvField(out, text, CsvQuote::Always, kind);
}

} // namespace

std::vector<Volume> ReportDrives() { return platform().volumes(); }

std::string DriveLabel(const Volume& v) {
    std::string label = v.root;
    // The bracket part appears only when a device or file system is known. Root "/mnt/usb", device
    // "/dev/sdb1" and type "vfat" give "/mnt/usb   (/dev/sdb1, vfat)"; an empty type drops the
    // comma part.
    if (!v.device.empty() || !v.fsType.empty()) label += "   (" + v.device + (v.fsType.empty() ? "" : ", " + v.fsType) + ")";
    return label;
}

std::string DriveInitial(const std::string& root) {
    // Trailing slashes are cut first, so "/mnt/usb/" is named by "usb". The size > 1 test leaves
    // "/" whole, and an empty last component becomes "root".
    std::string r = root;
    while (r.size() > 1 && r.back() == '/') r.pop_back();
    std::string last = ExtractFileName(r);
    if (last.empty()) last = "root";
    // One character: a whole UTF-8 sequence, never half of one.
    size_t len = 1;
    while (len < last.size() && (static_cast<unsigned char>(last[len]) & 0xC0) == 0x80) ++len;
    // For a name starting with a two-byte UTF-8 letter, len stops after its one continuation byte
    // and both bytes are kept.
    return last.substr(0, len);
}

std::string DriveReportName(const std::string& folder, const std::string& root, const DateTime& t, int n) {
    std::string name = "Hard drive report - " + DriveInitial(root) + " - " + formatDate(t, "yyyy-mm-dd_hhmm");
    // n of 1 adds nothing, so the first report of a minute has the plain name and the second ends
    // in " (2).csv".
    if (n > 1) name += " (" + std::to_string(n) + ")";
    return JoinPath(folder, name + ".csv");
}

std::string DriveReportHeader() {
    std::string out;
    bool first = true;
    for (const char* h : {"Full Path and Filename", "Filename", "Path", "Xtn", "Size", "Date", "Owner"}) {
        field(out, h, first);
        first = false;
    }
    return out + kCRLF;
}

void appendDriveReportLine(std::string& out, const std::string& fullPath) {
    const std::string name = ExtractFileName(fullPath);
    // The extension of the file's own name: a dot in a folder name is no extension.
    const size_t dot = name.rfind('.');
    const std::string_view xtn = dot == std::string::npos ? std::string_view() : std::string_view(name).substr(dot + 1);
    FileStat st;
    const bool found = platform().fileStat(fullPath, st, true) && st.exists;
    // The defaults stand for a vanished file: size -1, empty date and owner. A 32-byte buffer
    // holds any 64-bit decimal.
    char size[32] = "-1";
    char date[32] = "";
    std::string owner;
    if (found) {
        std::snprintf(size, sizeof size, "%llu", static_cast<unsigned long long>(st.size));
        const DateTime t = DateTime::fromTimeT(st.modified, true);
        std::snprintf(date, sizeof date, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                      t.second);
        owner = platform().accountName(st.uid);
    }
    field(out, fullPath, true);
    field(out, name);
    field(out, ExtractFolder(fullPath));
    field(out, xtn);
    // Size and date are written AsIs, so "-1" or a digit string stays a number and is not marked
    // as text.
    field(out, size, false, CsvText::AsIs);
    field(out, date, false, CsvText::AsIs);
    field(out, owner);
    out += kCRLF;
}

// A failed open or commit puts the writer's error text in why, when why is given.
bool WriteDriveReport(const FileList& files, const std::string& path, std::string* why) {
    AtomicFile f;
    if (!f.open(path)) {
        if (why) *why = f.error();
        return false;
    }
    f.write(DriveReportHeader());
    std::string buf, full;
    for (size_t r = 0; r < files.size(); ++r) {
        full.clear();
        appendRowFullPath(full, files, r);
        appendDriveReportLine(buf, full);
        // Lines are sent on once buf reaches 1 MiB (1 << 20 bytes), so memory stays bounded
        // however many rows the disk has.
        if (buf.size() >= (size_t(1) << 20)) {
            f.write(buf);
            buf.clear();
        }
    }
    f.write(buf);
    if (f.commit()) return true;
    if (why) *why = f.error();
    return false;
}

namespace {

// Takes the first free name of this minute by creating it exclusively, so no
// earlier report is ever replaced; the writer then fills it.
std::string reserveReportName(const std::string& folder, const std::string& root, const DateTime& t,
                              std::string& why) {
    // Tries suffixes 1 to 999. O_EXCL makes creation fail with EEXIST on a taken name, so two
    // reports of one minute never share a name. O_NOFOLLOW refuses a name that is a symbolic link.
    for (int n = 1; n < 1000; ++n) {
        std::string path = DriveReportName(folder, root, t, n);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // Any other error ends the search. The path is still returned so the failure box can name
        // it.
        if (errno != EEXIST) {
            why = std::strerror(errno);
            return path;
        }
    }
    // After 999 taken names, the empty path means nothing was reserved.
    why = "too many reports in one minute";
    return "";
}

} // namespace

DriveReportResult CreateDriveReport(MainModel& m, const Volume& drive, const std::function<void(int)>& progress,
                                    const std::function<void()>& savingLabel) {
    DriveReportResult res;
    Host& h = *rt().host;
    ListingInput in;
    in.from = DateTime{1900, 1, 1, 0, 0, 0};
    in.to = DateTime{2099, 12, 12, 0, 0, 0};
    std::string root = drive.root.empty() ? "/" : drive.root;
    in.folders = {root + (root.back() == '/' ? "*" : "/*")};
    in.patterns = {"*.*"};
    // Keeps the scan from crossing into other volumes mounted below the root.
    in.oneFileSystem = true;
    in.progress = progress;
    // The rows stay untagged: a whole tagged disk is one Shift+Del from deletion.
    in.checkAll = false;
    // BuildListing gives false when halted. UpdateFileStatus runs either way, so the status bar
    // matches even a partial list.
    const bool complete = BuildListing(m, in);
    UpdateFileStatus(m);
    if (!complete) {
        res.status = DriveReportResult::Halted;
        WriteLogLine("Hard drive report of " + root + " halted - no report written", 0);
        h.message("The scan of " + root + " was halted, so no report was written." + kCRLF +
                      "The files found so far are in the list, untagged.",
                  "Create a Drive Report", Buttons::OK, Icon::Information);
        return res;
    }
    if (savingLabel) savingLabel();
    // Lets the saving label repaint before the busy writing starts.
    h.doEvents();

    h.setBusy(true);
    std::string why;
    res.path = reserveReportName(rt().programFolder, root, now(), why);
    // An empty why means the name was reserved; otherwise it holds the creation error or the
    // too-many message.
    bool ok = why.empty();
    if (ok) {
        WriteLogLine("Saving List to file :" + res.path, rt().routineLogLevel);
        ok = WriteDriveReport(m.files, res.path, &why);
        if (!ok) ::unlink(res.path.c_str()); // the empty name we reserved
    }
    h.setBusy(false);
    if (!ok) {
        res.status = DriveReportResult::Failed;
        res.why = why;
        WriteLogLine("Error creating  Hard drive report - " + res.path + " - " + why, 0);
        h.message("The hard drive report could not be written to " + res.path + kCRLF + why,
                  "Problem Creating Hard Drive report", Buttons::OK, Icon::Exclamation);
        return res;
    }
    res.status = DriveReportResult::Written;
    // Only Yes opens the report; the status is Written whatever the answer.
    if (h.message("Finished hard drive report" + std::string(kCRLF) + "into the file " + res.path + kCRLF +
                      "The drive's " + formatInt(static_cast<int64_t>(m.files.size()), "###,##0") +
                      " files are in the list, untagged." + kCRLF + kCRLF + "Do you want to open this file?",
                  "Done", Buttons::YesNo, Icon::Question) == Answer::Yes)
        LaunchDocument(res.path);
    return res;
}

} // namespace dr::roll
