#pragma once
// Each test runs in its own temporary program folder with a fixed clock and a
// scripted host; the runtime is restored afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/runtime.h"
#include "support/scripted_host.h"

namespace drtest {

// The one fixed "now" of every suite.
inline constexpr dr::DateTime kTestNow{2026, 12, 11, 10, 30, 0};

class TestEnv {
public:
    // The folder is made in the temporary folder ($TMPDIR, else /tmp or
    // /var/tmp) whose path holds none of `avoidWords` (in any case); its own
    // name has no letters or digits, so it holds no word a test searches for.
    explicit TestEnv(dr::DateTime now = kTestNow, std::string programName = "dirroll",
                     const std::vector<std::string>& avoidWords = {});
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    const std::string& folder() const { return folder_; }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    // Creates folders; the file's modification and access times are the
    // fixed clock's "now" unless given, so no fixture depends on the real date.
    void write(const std::string& name, const std::string& content) const;
    void write(const std::string& name, const std::string& content, const dr::DateTime& when) const;
    void write(const std::string& name, const std::string& content, const dr::DateTime& modified,
               const dr::DateTime& accessed) const;
    std::string read(const std::string& name) const;                       // "" when missing
    bool exists(const std::string& name) const;
    void mkdir(const std::string& name) const;

    ScriptedHost host;
    dr::FixedClock clock;

private:
    std::string folder_;
    dr::Runtime saved_;
};

// A fixture holding a TestEnv.
class EnvTest : public ::testing::Test {
protected:
    TestEnv env;
};

// Reads and writes whole files.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);
// The CR LF lines of a text; a last line without CR LF gets "<no CR LF>" added.
std::vector<std::string> crlfLines(const std::string& text);
bool isDirectory(const std::string& path);
// Sets a file's modification (and access) time.
void setFileTime(const std::string& path, const dr::DateTime& localTime);
void setFileTimes(const std::string& path, const dr::DateTime& modified, const dr::DateTime& accessed);
// The same time of day `days` days earlier, by the standard library's
// calendar rather than the code's own date arithmetic.
dr::DateTime daysBefore(const dr::DateTime& t, int days);
// Whether a text holds one of the words, in any case (ASCII).
bool holdsAnyWord(const std::string& text, const std::vector<std::string>& words);

} // namespace drtest
