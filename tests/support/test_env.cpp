/*
 * Builds a per-test program folder under a temporary base, points the process-wide runtime at the
 * env's scripted host and fixed clock, and on destruction restores the runtime and removes the
 * folder. The write overloads stamp files with the fixed clock's time, or with given times, so
 * fixture timestamps never depend on the real date. The free helpers read and write whole files,
 * split CR LF text, set file times, and do calendar arithmetic with std::chrono. The folder is
 * chosen before the runtime is saved, so a constructor that throws leaves the runtime untouched.
 */
#include "support/test_env.h"

#include "common/log.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace drtest {

namespace {

// A new folder in `base` named by symbols only.
std::string makeFolderIn(const std::string& base) {
    // A leading underscore plus 15 picks from four symbols gives 4^15, about 1.07 billion names,
    // and a name that already exists is retried up to 100 times.
    static const char kSymbols[] = "_-+@";
    std::random_device seed;
    std::mt19937 rng(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = "_";
        for (int i = 0; i < 15; ++i) name += kSymbols[rng() % 4];
        std::string path = base + "/" + name;
        if (::mkdir(path.c_str(), 0700) == 0) return path;
        // Only a name clash is retried; any other mkdir error, such as a missing base, abandons
        // this base and returns "".
        if (errno != EEXIST) break;
    }
    return "";
}

} // namespace

TestEnv::TestEnv(dr::DateTime now, std::string programName, const std::vector<std::string>& avoidWords)
    : clock(now) {
    std::vector<std::string> bases;
    // TMPDIR counts only when it is an absolute path.
    if (const char* t = std::getenv("TMPDIR"); t && *t == '/') bases.push_back(t);
    bases.push_back("/tmp");
    bases.push_back("/var/tmp");
    for (std::string base : bases) {
        while (base.size() > 1 && base.back() == '/') base.pop_back();
        if (base == "/") base.clear();
        // A base whose path contains an avoided word in any case is skipped; e.g. avoidWords
        // {"tmp"} skips both "/tmp" and "/var/tmp".
        if (holdsAnyWord(base, avoidWords) || (!base.empty() && !isDirectory(base))) continue;
        folder_ = makeFolderIn(base);
        if (!folder_.empty()) break;
    }
    if (folder_.empty()) throw std::runtime_error("no temporary folder free of the test's search words");
    // The whole runtime is copied before any field changes, so the destructor restores every field
    // exactly.
    saved_ = dr::rt();
    dr::Runtime& r = dr::rt();
    r.host = &host;
    r.clock = &clock;
    r.programFolder = folder_;
    r.programName = std::move(programName);
    r.userName = "tester";
    r.computerName = "testpc";
    dr::appLog() = dr::cLog{}; // a fresh logger per test, writing into this folder
}

TestEnv::~TestEnv() {
    dr::rt() = saved_;
    // The logger is replaced again rather than restored, so no logger made during the test
    // outlives it.
    dr::appLog() = dr::cLog{};
    std::error_code ec;
    // The error_code overload keeps remove_all from throwing inside a destructor; a failed removal
    // is ignored.
    fs::remove_all(folder_, ec);
}

void TestEnv::write(const std::string& name, const std::string& content) const {
    write(name, content, clock.time());
}

void TestEnv::write(const std::string& name, const std::string& content, const dr::DateTime& when) const {
    write(name, content, when, when);
}

void TestEnv::write(const std::string& name, const std::string& content, const dr::DateTime& modified,
                    const dr::DateTime& accessed) const {
    fs::path p = fs::path(folder_) / name;
    // Missing parent folders are created, e.g. "a/b/c.txt" creates a/b first.
    fs::create_directories(p.parent_path());
    writeFile(p.string(), content);
    // Times are set after writing, because writing sets the modification time to the real time.
    setFileTimes(p.string(), modified, accessed);
}

std::string TestEnv::read(const std::string& name) const { return readFile(path(name)); }
bool TestEnv::exists(const std::string& name) const { return fs::exists(path(name)); }
void TestEnv::mkdir(const std::string& name) const { fs::create_directories(path(name)); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // Binary mode keeps CR LF bytes as they are; a file that cannot be opened yields "".
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& content) {
    // Truncates any old content; open or write failures are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

std::vector<std::string> crlfLines(const std::string& text) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < text.size()) {
        // Example: "a\r\nb" gives {"a", "b<no CR LF>"}, "a\r\n" gives {"a"}, and "" gives no
        // lines.
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            out.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        out.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void setFileTime(const std::string& path, const dr::DateTime& localTime) { setFileTimes(path, localTime, localTime); }

void setFileTimes(const std::string& path, const dr::DateTime& modified, const dr::DateTime& accessed) {
    struct timeval tv[2];
    // utimes expects the access time first and the modification time second; fractions of a second
    // are set to zero.
    tv[0].tv_sec = accessed.toTimeT(true);
    tv[1].tv_sec = modified.toTimeT(true);
    tv[0].tv_usec = tv[1].tv_usec = 0;
    if (::utimes(path.c_str(), tv) != 0) ADD_FAILURE() << "cannot set the times of " << path;
}

dr::DateTime daysBefore(const dr::DateTime& t, int days) {
    namespace c = std::chrono;
    // The date goes through sys_days and back, so month ends, year ends and leap days follow the
    // standard calendar; e.g. 2026-12-11 minus 11 days is 2026-11-30, with the time of day copied
    // unchanged.
    const c::sys_days d = c::sys_days(c::year(t.year) / c::month(static_cast<unsigned>(t.month)) /
                                      c::day(static_cast<unsigned>(t.day))) -
                          c::days(days);
    const c::year_month_day ymd(d);
    return dr::DateTime{static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
                        static_cast<int>(static_cast<unsigned>(ymd.day())), t.hour, t.minute, t.second};
}

bool holdsAnyWord(const std::string& text, const std::vector<std::string>& words) {
    auto upper = [](std::string s) {
        // The cast to unsigned char keeps toupper from receiving negative char values.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    };
    const std::string t = upper(text);
    for (const std::string& w : words)
        if (!w.empty() && t.find(upper(w)) != std::string::npos) return true;
    return false;
}

} // namespace drtest
