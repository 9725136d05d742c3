#pragma once
// Search in files: the two readers (lines of text, runs of printable bytes)
// and the four "&Search" menu commands that tag the files holding a text.
// Both readers stream a file in blocks, so memory stays bounded whatever its
// size; only regular files are read, never beyond the size they had when
// opened. Case is ignored for ASCII letters only; other bytes compare as they
// are, so a UTF-8 search text finds its UTF-8 bytes.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace dr::roll {

class MainModel;

// Called between two blocks of a file; false stops the reading (Halt).
using BetweenBlocks = std::function<bool()>;

struct FileSearchResult {
    // The line reader: lines counted (1 at most when stopping at the first).
    // The byte reader: 1-based position of the first match in its run.
    // 0 when nothing was found.
    int64_t value = 0;
    bool failed = false;  // missing, not a regular file, or a read error
    bool halted = false;  // stopped by BetweenBlocks before the end
    std::string why;      // the reason of a failure
};

enum class FileReader {
    Lines, // a line (ending at CR LF, CR or LF) holds the text
    Bytes, // a run of bytes 32 to 128 holds the text
};

struct FileSearchOptions {
    FileReader reader = FileReader::Lines;
    bool caseSensitive = false;
    bool wholeLine = false;   // line reader: a line equal to the text
    bool firstOnly = true;    // line reader: stop at the first matching line
};

// Reads files one after another through one block buffer (about 1 MiB plus
// the text's length), so a long search allocates it once.
class FileSearcher {
public:
    explicit FileSearcher(std::string text, FileSearchOptions opts = {});
    ~FileSearcher();
    FileSearcher(const FileSearcher&) = delete;
    FileSearcher& operator=(const FileSearcher&) = delete;

    // Searches one file; never shows a box or writes the log.
    FileSearchResult search(const std::string& path, const BetweenBlocks& between = {});

    // Bytes read per block (tests make it small to put matches across block edges).
    void setBlockSize(size_t bytes);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

// The line reader as other commands use it: the number of lines holding the
// text (equal to it with wholeLine). A blank path shows "No file selected"
// and gives 0; a file that cannot be read is logged and gives 0.
int64_t FindInTextFile(std::string_view text, const std::string& path, bool caseSensitive = false,
                       bool wholeLine = false);
// The byte reader: the 1-based position of the first match inside its run of
// bytes 32 to 128, 0 when none; a file that cannot be read is logged and gives 0.
int64_t FindInFileBytes(const std::string& path, std::string_view text, bool caseSensitive = false);

// The log line of a file that could not be searched.
std::string SearchFailureLogLine(const std::string& path, const std::string& why);

// The four commands of the "&Search" menu.
enum class SearchCommand {
    AllFiles,  // "Search in all files in list...": byte reader, every row
    TextFiles, // "Search non binary files in list...": line reader, every row
    Tagged,    // "Search Tagged Files only for text...": tagged rows only
    Untagged,  // "Search UnTagged Files for text...": untagged rows only
};

struct SearchSummary {
    bool asked = false;     // a text was entered
    int64_t visited = 0;    // rows whose file was searched (or could not be)
    int64_t matched = 0;
    int64_t unreadable = 0; // missing, not regular, or failed while reading
    bool halted = false;
};

// Runs one command on the window's list: asks for the text, reads each
// visited row's file, tags it when it holds the text and untags it
// otherwise; rows not visited keep their tags. Halt is looked at between
// files and between blocks of a file; either way the list is redrawn and
// the status bar recounted at the end.
SearchSummary SearchFilesCommand(MainModel& m, SearchCommand which);

} // namespace dr::roll
