/*
 * Writes timestamped lines to the program's log file and to a fall-back error file, and formats
 * the build version. Every write goes through appendToFile, which opens, appends and closes the
 * file on each call, so no handle stays open between lines. log, logToNamedFile and WriteLogLine
 * drop a line whose level is above rt().logLevel. init sets that level and fixes the user and
 * computer names that log uses from then on. When a line cannot be appended, log shows a host
 * message, while the others write a line to error.log and ignore any failure there.
 */
#include "common/log.h"

#include "common/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "common/runtime.h"
#include "dr_version.h"

namespace dr {

namespace {

const char kCrLf[] = "\r\n";

template <typename... Args>
std::string fmt(const char* f, Args... args) {
    // snprintf cuts anything past 31 characters; the date and time patterns used here are far
    // shorter, for example ymd gives 8 digits.
    char buf[32];
    std::snprintf(buf, sizeof buf, f, args...);
    return buf;
}
std::string ymd(const DateTime& t) { return fmt("%04d%02d%02d", t.year, t.month, t.day); }
std::string hms(const DateTime& t) { return fmt("%02d:%02d:%02d", t.hour, t.minute, t.second); }
std::string isoDate(const DateTime& t) { return fmt("%04d-%02d-%02d", t.year, t.month, t.day); }

std::string defaultLogFile() { return rt().sideFile(rt().programName + ".log"); }
std::string fallbackFile() { return rt().sideFile("error.log"); }

// The fall-back writers swallow their own failures.
void writeFallback(const std::string& head, const std::string& text) {
    DateTime t = now();
    // The line is head, ISO date, time, " - text = " and the message; the result of appendToFile
    // is dropped, so a failure here is silent.
    appendToFile(fallbackFile(), head + isoDate(t) + " " + hms(t) + " - text = " + text + kCrLf);
}

} // namespace

bool appendToFile(const std::string& path, const std::string& text, std::string* why) {
    // O_APPEND puts each write at the end even when other processes append too; O_CREAT makes a
    // missing file, with 0666 reduced by the umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (why) *why = std::strerror(errno);
        return false;
    }
    bool ok = writeAll(fd, text);
    if (!ok && why) *why = std::strerror(errno);
    // A close failure counts only when the write succeeded, so why keeps the first error.
    if (::close(fd) != 0 && ok) {
        ok = false;
        if (why) *why = std::strerror(errno);
    }
    return ok;
}

int configuredLogLevel() { return rt().logLevel; }
int routineLogLevel() { return rt().routineLogLevel; }
bool levelPasses(int level) { return level <= rt().logLevel; }

// This falls back to programName + ".log" beside the program when init was never called.
std::string cLog::logFile() const { return logFile_.empty() ? defaultLogFile() : logFile_; }

void cLog::log(const std::string& message, int level, bool, bool, bool) {
    if (!levelPasses(level)) return;
    DateTime t = now();
    // Before init the names are read from the runtime on each call.
    const std::string& computer = initialised_ ? computerName_ : rt().computerName;
    const std::string& user = initialised_ ? userName_ : rt().userName;
    // Fields are date, time, computer, user and message, separated by ", " and ended by CRLF.
    std::string line = isoDate(t) + ", " + hms(t) + ", " + computer + ", " + user + ", " + message + kCrLf;
    std::string path = logFile();
    std::string why;
    // While reporting_ is set, a failure returns here without a second message.
    if (appendToFile(path, line, &why) || reporting_) return;
    // The box may itself be logged (headless hosts do): that nested failure
    // must not report again.
    reporting_ = true;
    host().message("An error occurred appending to file " + path + "\r\nErr = " + why);
    reporting_ = false;
}

void cLog::logError(const std::string&, const LogErr*, int, bool, bool, bool) {}
void cLog::Clear(bool, bool, bool) {}

void cLog::init(const std::string& logFileName, const std::string& errorFileName, const std::string& tempFileName,
                bool runSilent, int16_t level) {
    logFile_ = logFileName.empty() ? defaultLogFile() : logFileName;
    errorFile_ = errorFileName.empty() ? rt().sideFile("error.log") : errorFileName;
    tempFile_ = tempFileName.empty() ? rt().sideFile("temp.log") : tempFileName;
    runSilent_ = runSilent;
    logLevel_ = level;
    // The level also goes into the runtime, so every level check in this file uses it.
    rt().logLevel = level;
    userName_ = rt().userName;
    computerName_ = rt().computerName;
    initialised_ = true; // the lines below already use the fetched names
    // The 54-dash divider is logged at level 0, so it is written even when the run is silent.
    if (!runSilent_) log("Started Program", 1);
    log(std::string(54, '-'), 0);
}

void cLog::logToNamedFile(const std::string& fileName, const std::string& message, int entryType, int level,
                          const std::string& userName) {
    if (!levelPasses(level)) return;
    DateTime t = now();
    std::string stamp = ymd(t) + "," + hms(t) + ",";
    std::string line;
    // entryType 1 adds login and machine names, 2 only the stamp, 77 the given userName; any other
    // type writes the message bare.
    switch (entryType) {
    case 1: line = stamp + GetLoginName() + "," + GetMachineName() + "," + message; break;
    case 2: line = stamp + message; break;
    case 77: line = stamp + userName + "," + message; break;
    default: line = message; break;
    }
    if (!appendToFile(fileName.empty() ? logFile() : fileName, line + kCrLf))
        writeFallback("VASK LOGGING ERROR ", message);
}

// Unlike the other writers, this one has no level check. Non-empty items are joined as index-item
// with no separator, so {"a","","c"} gives "0-a2-c".
void cLog::logArray(std::span<const std::string> items) {
    DateTime t = now();
    std::string line = ymd(t) + "," + fmt("%02d%02d", t.hour, t.minute) + "," + GetLoginName() +
                       "," + GetMachineName() + ", ARRAY=";
    for (size_t i = 0; i < items.size(); ++i)
        if (!items[i].empty()) line += std::to_string(i) + "-" + items[i];
    if (!appendToFile(logFile(), line + kCrLf)) writeFallback("ARRAY LOGGING ERROR ", "error logging array");
}

std::string cLog::getAppVersionString() const { return dr::getAppVersionString(); }
std::string cLog::getAppVersionNum() const { return dr::getAppVersionNum(); }

// The file is not created, so a missing or unwritable file gives false.
bool cLog::CheckFileAvailability(const std::string& fileName) {
    int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (err_) err_->clear();
    return false;
}

cLog& appLog() {
    // Built on first use and shared by every caller.
    static cLog log;
    return log;
}

void WriteLogLine(const std::string& message, int level) {
    if (!levelPasses(level)) return;
    DateTime t = now();
    std::string line = ymd(t) + "," + hms(t) + "," + rt().programName + "," + GetLoginName() + "," +
                       GetMachineName() + "," + message + kCrLf;
    if (!appendToFile(appLog().logFile(), line)) writeFallback("LOGGING ERROR ", message);
}

std::string GetLoginName() { return rt().userName; }
std::string GetMachineName() { return rt().computerName; }

std::string formatVersionString(int major, int minor, int build) {
    // (1, 2, 345) gives "v1.2   (build 345)", with three blanks; formatVersionNum gives "1.2.345".
    return "v" + std::to_string(major) + "." + std::to_string(minor) + "   (build " + std::to_string(build) + ")";
}
std::string formatVersionNum(int major, int minor, int build) {
    return std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(build);
}
std::string getAppVersionString() { return formatVersionString(DR_VERSION_MAJOR, DR_VERSION_MINOR, DR_VERSION_BUILD); }
std::string getAppVersionNum() { return formatVersionNum(DR_VERSION_MAJOR, DR_VERSION_MINOR, DR_VERSION_BUILD); }

std::function<void(const std::string&)> headlessLogSink() {
    // Level 0 passes unless the configured level is negative.
    return [](const std::string& text) { appLog().log(text, 0); };
}

} // namespace dr
