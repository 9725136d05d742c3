#pragma once
// The drive report: every file of one mounted volume scanned into the file
// list, then written as a spreadsheet file in the program folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/datetime.h"
#include "platform/platform.h"

namespace dr::roll {

class MainModel;
class FileList;

// The volumes offered in the drive list, as the platform gives them.
std::vector<Volume> ReportDrives();
// The drive list's text of a volume: its mount point, device and file system.
std::string DriveLabel(const Volume& v);
// The drive's letter in the file name: the first character of the mount
// point's last component; "/" is named "root".
std::string DriveInitial(const std::string& root);
// "<folder>/Hard drive report - <initial> - yyyy-mm-dd_hhmm.csv", with " (2)",
// " (3)" ... before ".csv" for the n-th name of the same minute.
std::string DriveReportName(const std::string& folder, const std::string& root, const DateTime& t, int n = 1);

// The header line and the line of one file (re-examined on disk; a vanished
// file gets the size -1 and empty date and owner), each ending in CR LF.
std::string DriveReportHeader();
void appendDriveReportLine(std::string& out, const std::string& fullPath);
// Writes the header and a line per row of files to a new file at path.
bool WriteDriveReport(const FileList& files, const std::string& path, std::string* why);

struct DriveReportResult {
    enum Status { Written, Halted, Failed } status = Failed;
    std::string path; // the report written, or the one that failed
    std::string why;
};

// "Create Report" after the drive is chosen: scans the volume (staying on its
// file system) into m's file list, untagged, with the percentage of folders
// done going to progress; savingLabel runs before the writing starts. A
// halted scan writes no report. Never replaces an earlier report. Reports
// the outcome in one box and offers to open a written report.
DriveReportResult CreateDriveReport(MainModel& m, const Volume& drive, const std::function<void(int)>& progress,
                                    const std::function<void()>& savingLabel = {});

} // namespace dr::roll
