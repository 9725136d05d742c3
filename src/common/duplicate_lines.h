#pragma once
// Repeated lines dropped, the first of each kept in place: the folder list of
// the main program and the client's folder work file.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "common/atomic_file.h"

namespace dr {

// The lines met so far, as views: the texts offered must outlive the set.
// Case-blind compares ASCII letters without regard to case.
class DistinctLines {
public:
    explicit DistinctLines(bool caseSensitive, size_t expected = 0);
    // True the first time a line is offered.
    bool first(std::string_view line) { return seen_.insert(line).second; }
    size_t size() const { return seen_.size(); }

private:
    struct Hash {
        bool exact;
        size_t operator()(std::string_view s) const;
    };
    struct Equal {
        bool exact;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    std::unordered_set<std::string_view, Hash, Equal> seen_;
};

// Rewrites a text file with each distinct non-empty line once, at its first
// position, lines ending in CR LF. The new file is written beside the old one
// and renamed over it, so a failure leaves the file as it was. Only a regular
// file is read. Every 23 lines, when progressText is not empty, progress gets
// progressText + the line number + " of " + the line count and pending events
// run. A failure is logged ("Error removing duplicate lines from ...") and
// its reason given in why; the result tells.
// `options` go to the atomic writer (the client replaces a link planted at
// its work file's fixed name instead of writing through it).
bool RemoveDuplicateLines(const std::string& filePath, bool caseSensitive, const std::string& progressText = "",
                          const std::function<void(const std::string&)>& progress = {},
                          std::string* why = nullptr, AtomicFile::Options options = {});

// The whole of a regular file, read without blocking and no further than the
// size it had when opened. False (errno set) for a folder, pipe, device or an
// unreadable file.
bool readRegularFile(const std::string& path, std::string& out);

} // namespace dr
