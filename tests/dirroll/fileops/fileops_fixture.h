#pragma once
// A window model over real files in the test's program folder, and the
// census that proves no byte was lost: every file's content, counted over
// the user's folders and the deleted-files folder.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dirroll/core/main_model.h"
#include "support/test_env.h"

namespace drtest {

class FileOpsTest : public ::testing::Test {
protected:
    // Writes program-folder file rel with content and adds its row.
    std::string addFile(const std::string& rel, const std::string& content, bool tagged = false);
    // Adds a row for any path (the file need not exist).
    void addRow(const std::string& path, uint64_t size, bool tagged = false, const std::string& type = "");
    std::vector<std::string> names() const; // the Filename column
    // Makes the model's profile the folder (its tree), all files, any dates,
    // so the Refresh command rebuilds the list from the disk.
    void profileOf(const std::string& rel);

    TestEnv env;
    dr::roll::MainModel m;
};

// Contents of the regular files below the roots (links not followed), counted.
std::map<std::string, int> census(const std::vector<std::string>& roots);
// True when every content of before is found at least as often in after.
::testing::AssertionResult nothingLost(const std::map<std::string, int>& before,
                                       const std::map<std::string, int>& after);
// The names in a folder, sorted.
std::vector<std::string> listNames(const std::string& folder);

} // namespace drtest
