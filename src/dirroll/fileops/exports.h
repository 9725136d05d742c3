#pragma once
// The list written out in plain forms: file names, folders, the details
// table, playlists, the batch script and the printout (as data the window
// lays out in pages). Each form is produced row by row into a byte sink, so
// a list of a million rows is never copied whole.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dirroll/core/file_list.h"
#include "platform/datetime.h"

namespace dr::roll {

class MainModel;

using ByteSink = std::function<void(std::string_view)>;

// ---- The bytes of each form (lines end in CR LF unless said otherwise) ----------

// "; Dirroll saved on <date>", then every row's full path.
void FileNameListBytes(const FileList& files, const DateTime& today, const ByteSink& sink);
// Each distinct Path once, in order of first appearance, case-sensitive; no empty ones.
void FolderListBytes(const FileList& files, const ByteSink& sink);
// The header texts, then each row's own text and columns 2 to 14, every field
// followed by a comma, quoted where a field needs it.
void DetailsTableBytes(const FileList& files, const ByteSink& sink);
// Full paths of every row, or of the tagged rows only; returns how many.
size_t PlaylistBytes(const FileList& files, bool taggedOnly, const ByteSink& sink);
// One script line: before, the path quoted for the shell, after.
std::string BatchLine(const FileList& files, size_t row, const std::string& before, const std::string& after);
// "#!/bin/sh", then one BatchLine per row; LF line ends.
void BatchScriptBytes(const FileList& files, const std::string& before, const std::string& after,
                      const ByteSink& sink);

// Writes what produce gives through the atomic writer. mode -1 keeps a
// replaced file's permissions. False with the reason in why (and its
// error number in errorNumber).
bool WriteExport(const std::string& path, const std::function<void(const ByteSink&)>& produce, std::string* why,
                 int mode = -1, int* errorNumber = nullptr);

// ---- The menu commands -------------------------------------------------------------

// A chosen name ending in ".*.TXT" (any case) ends in ".txt" instead.
std::string FileListTarget(const std::string& chosen);

void SaveListOfFilenames(MainModel& m);
void SaveListOfDirectories(MainModel& m);
void SaveListWithDetails(MainModel& m);
// selection 2: the tagged rows; any other value: every row.
void CreateMP3List(MainModel& m, int selection);

// "Create Batch File": asks before replacing an existing file, writes the
// script (executable) and reports a failure. True when written.
bool CreateBatchFile(const FileList& files, const std::string& path, const std::string& before,
                     const std::string& after);
// "Run the Batch File": /bin/sh runs it in a terminal where there is one,
// else in the background with its output appended to path + ".log".
// The argument vector, for a terminal found at `terminal` ("" for none).
std::vector<std::string> BatchRunCommand(const std::string& path, const std::string& terminal);
bool RunBatchFile(const std::string& path);
// The default script name.
std::string DefaultBatchFileName();

// ---- The printout ---------------------------------------------------------------------

enum class PrintPlace { Left, Middle }; // Middle: starting at the middle of the page width
struct PrintRun {
    std::string text;
    int pointSize = 8;
    PrintPlace place = PrintPlace::Left;
    bool operator==(const PrintRun&) const = default;
};
using PrintLine = std::vector<PrintRun>; // runs on one line; empty: an empty line

// The printed list as items: the heading (4 items), one item per row (its
// lines, wrapped at 120 characters), then the totals (3 items). Items are
// made when asked for, so a long list costs no memory up front.
class Printout {
public:
    Printout(const FileList& files, std::string caption, bool details, const DateTime& now);
    size_t items() const { return kHead + files_.size() + kFoot; }
    // The lines of item i, replacing what lines held.
    void item(size_t i, std::vector<PrintLine>& lines) const;
    // Every line at once (for small lists and tests).
    std::vector<PrintLine> allLines() const;

    static constexpr size_t kHead = 4, kFoot = 3;
    static constexpr int kWrapWidth = 120;

private:
    const FileList& files_;
    std::string caption_;
    bool details_;
    DateTime now_;
    std::string footFiles_, footBytes_;
};

// "Do you want to print the file size and dates as well as the Filename?":
// nullopt when cancelled, else whether to print the details.
std::optional<bool> AskPrintDetails();

} // namespace dr::roll
