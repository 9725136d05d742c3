/*
 * Runs the actions of the file list's pop-up menu on one row: move, copy, rename, delete, remove
 * from the list, open, and show in the file manager. Each command first checks that the row
 * position is inside m.files and that its path is a full path. It then calls a utility that asks
 * the user through host() and does the disk work through SafeFiles or xfer. Afterwards the command
 * either refreshes the list or updates the status. Each utility reports its own failures, so the
 * commands only decide what happens to the list afterwards.
 */
#include "dirroll/fileops/file_commands.h"

#include "common/launch.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/listing.h"
#include "dirroll/fileops/safe_files.h"
#include "dirroll/fileops/tags.h"
#include "platform/file_transfer.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {
// Writes the text to the log with its line breaks flattened, then shows the original multi-line
// text in a message box, so each failure sent here appears in both places.
void report(const std::string& text) {
    WriteLogLine(FlattenLineBreaks(text), 0);
    host().message(text);
}

// For example, errorLine("File Move", 2, "not found", "a.txt") gives "File Move error:  2 = not
// found , filename=a.txt", with two spaces after the colon.
std::string errorLine(const char* what, int number, const std::string& description, const std::string& name) {
    return std::string(what) + " error:  " + std::to_string(number) + " = " + description + " , filename=" + name;
}

// Rows are positions in m.files; a stale position past the end makes each command below return
// without doing anything.
bool validRow(const MainModel& m, size_t row) { return row < m.files.size(); }

void removeRow(MainModel& m, size_t row) {
    RemoveRowsWhere(m, [row](size_t i) { return i == row; });
}

bool present(const std::string& path) {
    xfer::FileState st;
    return xfer::fileState(path, st, true);
}
} // namespace

bool RequireFullPath(const std::string& path) {
    // Only the first character is tested: "/data/a.txt" passes, while "data/a.txt" and "" are
    // refused.
    if (!path.empty() && path[0] == '/') return true;
    const std::string text = "Cannot act on '" + path + "': it is not a full path." + "\r\n" +
                             "The list may be damaged; refresh it and try again.";
    WriteLogLine(FlattenLineBreaks(text), 0);
    host().message(text, "", Buttons::OK, Icon::Exclamation);
    return false;
}

void RemoveFileFromList(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    // RemoveRowsWhere also takes the row's size and count off the totals; the file on disk is
    // untouched.
    removeRow(m, row);
    UpdateFileStatus(m);
}

void MoveFileCommand(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    const std::string name = m.files.text(row, Filename), folder = m.files.text(row, Path);
    if (!RequireFullPath(RowFullPath(m.files, row))) return;
    std::optional<std::string> dest = host().pickFolder("Moving " + name + " to..", folder);
    // A cancelled picker or an empty choice ends the command before any question is asked.
    if (!dest || dest->empty()) return;
    Answer a = host().message("Are you sure you want to move " + name + "\r\nfrom " + folder + "\r\nto the folder " + *dest,
                              "Moving File", Buttons::YesNo, Icon::Question, 1);
    if (a != Answer::Yes) return;
    // The list is refreshed whether or not the move succeeded, because MoveFileToFolder has
    // already reported its own failure.
    MoveFileToFolder(name, folder, *dest);
    RefreshCommand(m);
}

bool MoveFileToFolder(const std::string& name, const std::string& sourceFolder, const std::string& destFolder) {
    const std::string source = JoinPath(sourceFolder, name);
    // These checks run before SafeFiles so the user gets a plain message; SafeFiles checks again
    // and also refuses a source that is a folder.
    if (!present(source)) {
        report("Cant Move file, because the source file doesnt exist. Disk may have changed\r\nAttempting to move " +
               source);
        return false;
    }
    if (!xfer::isFolder(destFolder)) {
        report("Cant Move file, because the destination directory doesnt exist.\r\nAttempting to move " + source);
        return false;
    }
    // Unbatched, a copy across file systems is synced at once and its source removed inside
    // moveTo, so Done means the move is complete.
    SafeFiles files(false);
    FileOutcome o = files.moveTo(source, destFolder, name);
    if (o.kind == FileOutcome::Done) return true;
    report(errorLine("File Move", ErrorNumber(o), o.reason, name));
    return false;
}

void CopyFileCommand(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    if (!RequireFullPath(RowFullPath(m.files, row))) return;
    CopyFileAs(m.files.text(row, Filename), m.files.text(row, Path));
    RefreshCommand(m);
}

bool CopyFileAs(const std::string& name, const std::string& folder) {
    std::optional<std::string> answer =
        host().inputBox("Enter the name of the new copy", "Making Copy of File " + name, "Copy of " + name);
    if (!answer || answer->empty()) return false;
    // A cancelled or empty answer returns silently; only a non-empty invalid name is reported,
    // with error number 0.
    if (!xfer::validName(*answer)) {
        report(errorLine("File Copy", 0, xfer::errorText(xfer::kBadName) + " '" + *answer + "'", name));
        return false;
    }
    SafeFiles files(false);
    // Source and copy share the folder; an existing file with the answered name is first kept in
    // the deleted-files folder by place, and answering the source's own name is refused as the
    // same file.
    FileOutcome o = files.copyTo(JoinPath(folder, name), folder, *answer);
    if (o.kind == FileOutcome::Done) return true;
    report(errorLine("File Copy", ErrorNumber(o), o.reason, name));
    return false;
}

void RenameFileCommand(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    const std::string full = RowFullPath(m.files, row);
    if (!RequireFullPath(full)) return;
    RenameFile(full);
    RefreshCommand(m);
}

std::string RenameFile(const std::string& fullPath) {
    const std::string oldName = ExtractFileName(fullPath);
    const std::string folder = ExtractFolder(fullPath);
    std::optional<std::string> answer = host().inputBox(
        "Renaming " + oldName + " in the directory " + folder + "\r\nEnter new filename", "Rename File", oldName);
    if (!answer || answer->empty()) return "";
    const std::string& newName = *answer;
    if (!xfer::validName(newName)) {
        report(errorLine("RenameFile", 0, xfer::errorText(xfer::kBadName) + " '" + newName + "'", fullPath));
        return "";
    }
    int rc = xfer::renameInFolder(folder, oldName, newName);
    // An existing target gets a short box of its own and is not logged; other nonzero codes are
    // logged and shown, with negative codes shown as 0.
    if (rc == EEXIST) {
        host().message("Cant rename file - " + newName + " already exists");
        return "";
    }
    if (rc != 0) {
        report(errorLine("RenameFile", rc > 0 ? rc : 0, xfer::errorText(rc), fullPath));
        return "";
    }
    return newName;
}

void DeleteFileCommand(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    const std::string full = RowFullPath(m.files, row);
    if (!RequireFullPath(full)) return;
    // A row whose file is still there stays, so the user sees what is left.
    if (DeleteFileWithBackup(full) || !present(full)) removeRow(m, row);
    UpdateFileStatus(m);
}

bool DeleteFileWithBackup(const std::string& fullPath) {
    SafeFiles files(false);
    FileOutcome o = files.deleteWithBackup(fullPath);
    if (o.kind == FileOutcome::Done) return true;
    // Unlike report, the log gets the detailed error line while the box gets a plainer text ending
    // in the reason.
    WriteLogLine(errorLine("File Deletion", ErrorNumber(o), o.reason, fullPath), 0);
    host().message("Cannot delete the file '" + fullPath + "'\r\nIt may be read only, or you may not have permission to "
                   "delete it\r\n(" + o.reason + ")");
    return false;
}

std::string CreateNewDir(const std::string& parent, std::string name) {
    if (parent.empty()) {
        host().message("No path specified - cant create sub directory");
        return "";
    }
    // One trailing '/' is dropped so "logs/" and "logs" name the same folder; the returned path
    // puts it back.
    if (!name.empty() && name.back() == '/') name.pop_back();
    const std::string path = JoinPath(parent, name);
    // Anything already at the path, file or folder, yields this marker, which is neither "" nor a
    // path ending in '/'.
    if (present(path)) return "[name already exists]";
    // An invalid name skips makeFolder and is reported as xfer::kBadName through the same error
    // path.
    const int e = xfer::validName(name) ? xfer::makeFolder(path) : xfer::kBadName;
    if (e != 0) {
        report(errorLine("CreateNewDir", e > 0 ? e : 0, xfer::errorText(e), parent + name));
        return "";
    }
    WriteLogLine("Created Directory '" + name + "/' in " + parent, 0);
    return path + "/";
}

void LaunchRowFile(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    const std::string full = RowFullPath(m.files, row);
    if (!RequireFullPath(full)) return;
    WriteLogLine("Launching " + full, 0);
    int rc = platform().openWithOpener(full);
    if (rc <= 32) report(launchErrorText(rc, full));
}

void ViewRowFolder(MainModel& m, size_t row) {
    if (!validRow(m, row)) return;
    const std::string full = RowFullPath(m.files, row);
    if (!RequireFullPath(full)) return;
    int rc = platform().showInFileManager(full);
    if (rc <= 32) {
        const std::string folder = ExtractFolder(full);
        // The message names the folder with its last character dropped, unless the folder text is
        // a single character.
        report(launchErrorText(rc, folder.size() > 1 ? folder.substr(0, folder.size() - 1) : folder));
    }
}

} // namespace dr::roll
