#pragma once
// Display mode 4: the printable runs ("strings") of any file, one run a line.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "common/work_file.h"

namespace dr::roll {

// A file longer than this asks before its strings are made.
inline constexpr uint64_t kStringsLargeFile = 950000;

// The run rules on a stream of bytes: bytes 31 to 127 are printable and make
// up runs; any other byte, the line feed included, ends a run, and a run of
// more than 3 characters is written as one line with CR LF. A file whose
// bytes are all printable comes out whole, without a line end, whatever its
// length. Runs are written as they grow, so a long run costs no memory.
class StringsScanner {
public:
    void feed(const uint8_t* p, size_t n, std::string& out);
    void finish(std::string& out);

private:
    uint64_t run_ = 0;     // length of the run that reaches the end of the last block
    std::string carry_;    // its bytes while it is too short to write (3 at most)
    bool writing_ = false; // it is long enough and its start is written already
    bool allPrintable_ = true;
};

enum class StringsEnd {
    Done,
    NoFile,     // no path: "No file selected to view strings on" was shown
    Declined,   // a large file and the answer was not Yes
    Unreadable, // missing, not a regular file, or a read error
    Halted,     // Halt pressed: the output holds the runs up to there
    Stale,      // another file was asked for meanwhile: drop the output
    WriteFailed,
};

// Receives the strings text piece by piece; false stops the run (a write failed).
using StringsSink = std::function<bool(std::string_view)>;

struct StringsOptions {
    size_t blockSize = 1 << 20;
    // Called after the first block's strings reached the sink (the view can
    // show its first screen while the rest is made).
    std::function<void()> firstBlock;
};

// Streams the strings of source to sink: asks first about a large file, lets
// window events run after each block and stops on Halt or when the view gate
// says the result is stale. Busy pointer meanwhile.
StringsEnd ExtractStrings(const std::string& source, const StringsSink& sink, const StringsOptions& opts = {});

// The strings in a private work file ("strings.txt" in a fresh work folder),
// for the lazy text view; the file goes when the last copy of `folder` does.
struct StringsFile {
    StringsEnd end = StringsEnd::Unreadable;
    std::shared_ptr<WorkFolder> folder;
    std::string path; // "" unless end is Done or Halted
};
StringsFile ExtractStringsToFile(const std::string& source, const StringsOptions& opts = {});

} // namespace dr::roll
