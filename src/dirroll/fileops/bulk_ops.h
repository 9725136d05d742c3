#pragma once
// Copying, moving and deleting every tagged file. Each command works on the
// tagged rows as they were when the user confirmed it, stops at Halt or when
// the list changes under it, logs every failure and ends with one summary.
#include <cstddef>
#include <string>

#include "dirroll/core/main_model.h"

namespace dr::roll {

struct BulkCounts {
    size_t total = 0, done = 0, failed = 0, skipped = 0;
    bool halted = false;       // Halt pressed
    bool listChanged = false;  // the rows changed under the loop
};

// Ctrl+N, Ctrl+M and Shift+Del. The list keeps the rows of files that are
// still where their row says; a move ends with the Refresh command.
BulkCounts CopyTaggedFiles(MainModel& m);
BulkCounts MoveTaggedFiles(MainModel& m);
BulkCounts DeleteTaggedFiles(MainModel& m);

// "Copied 9,998 of 10,000 files; 2 failed — see the log" and its kin.
std::string BulkSummaryText(const std::string& pastVerb, const BulkCounts& c);

} // namespace dr::roll
