/*
 * Small string, path, file and clock-text helpers. SafeFileCopy checks the source, optionally
 * keeps a .BAK of the target, refuses a copy onto the same file, and leaves the byte work to
 * copyReplacing. The clock functions read "hh:mm:ss" texts through clockParts and give seconds or
 * a DateTime.
 */
#include "common/text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/log.h"
#include "platform/platform.h"

namespace dr {

std::string CutAtNull(std::string_view text) {
    size_t z = text.find('\0');
    return std::string(z == std::string_view::npos ? text : text.substr(0, z));
}

std::string FlattenLineBreaks(std::string_view text) {
    std::string r(text);
    for (char& c : r)
        if (c == '\r' || c == '\n') c = ' ';
    return r;
}

std::string JoinPath(std::string& folder, std::string_view name) {
    // Changes the caller's folder too: an empty folder becomes "/", so JoinPath on "" and "a"
    // gives "/a".
    if (folder.empty() || folder.back() != '/') folder += '/';
    std::string r = folder;
    r += name;
    return r;
}

std::string JoinPath(const std::string& folder, std::string_view name) {
    // Works on a copy, so the caller's folder keeps its form.
    std::string f = folder;
    return JoinPath(f, name);
}

std::string PadLeft(std::string& text, int64_t width) {
    int64_t len = static_cast<int64_t>(text.size());
    if (len <= width) text.insert(0, static_cast<size_t>(width - len + 1), ' ');
    return text;
}

int64_t AppendToStringArray(std::vector<std::string>& slots, const std::string& text) {
    if (slots.empty()) {
        appLog().log(" array full", 0);
        return 0;
    }
    int64_t upper = static_cast<int64_t>(slots.size()) - 1;
    // Scans from the last slot down to slot 1 for the highest filled one; slot 0 is never looked
    // at, so an array with only slot 0 set still gets the text at 1.
    int64_t highest = 0;
    for (int64_t i = upper; i > 0; --i)
        if (!slots[static_cast<size_t>(i)].empty()) { highest = i; break; }
    // The last slot is kept empty: with 5 slots, texts go to 1, 2 and 3, and a fourth call logs
    // and returns 3.
    if (highest > upper - 2) {
        appLog().log(" array full", 0);
        return highest;
    }
    slots[static_cast<size_t>(highest + 1)] = text;
    return highest + 1;
}

std::string ExtractFolder(std::string_view path) {
    size_t p = path.rfind('/');
    // Keeps the trailing '/': "/a/b.txt" gives "/a/"; a path with no '/' gives "" here and in
    // ExtractFileName.
    return p == std::string_view::npos ? std::string() : std::string(path.substr(0, p + 1));
}

std::string ExtractFileName(std::string_view path) {
    size_t p = path.rfind('/');
    return p == std::string_view::npos ? std::string() : std::string(path.substr(p + 1));
}

bool FileExists(const std::string& path) {
    if (path.empty()) return false;
    FileStat st;
    return platform().fileStat(path, st, true) && st.exists;
}

namespace {

// Copies the bytes of from into a new file beside to and renames it over to.
// `why` gets the reason of a failure.
bool copyReplacing(const std::string& from, const std::string& to, std::string& why) {
    // O_NONBLOCK keeps open from waiting on a pipe or device, which fstat then rejects as not
    // regular.
    int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        why = std::string("cannot open the source: ") + std::strerror(errno);
        return false;
    }
    struct stat sst;
    if (::fstat(in, &sst) != 0 || !S_ISREG(sst.st_mode)) {
        why = "the source is not a regular file";
        ::close(in);
        return false;
    }
    AtomicFile out;
    // The copy gets the source's permission bits.
    if (!out.open(to, {.sync = false, .mode = int(sst.st_mode & 0777)})) {
        why = out.error();
        ::close(in);
        return false;
    }
    static constexpr size_t kBuf = 256 * 1024;
    std::string buf(kBuf, '\0');
    // At most the size the file had when opened: a file that grows is no reason to read on.
    uint64_t left = uint64_t(sst.st_size);
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::read(in, buf.data(), size_t(std::min<uint64_t>(kBuf, left)));
        // An interrupted read is retried; an error or an early end stops the loop with ok false.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ok = false;
            why = std::string("cannot read the source: ") + std::strerror(errno);
        }
        if (n == 0) {
            ok = false;
            why = "the source became shorter while it was copied";
        }
        if (n <= 0) break;
        out.write(std::string_view(buf.data(), size_t(n)));
        left -= uint64_t(n);
    }
    // A file longer than its size said (growing, or a /proc file) is no copy to trust.
    if (ok) {
        char probe;
        ssize_t n;
        do n = ::read(in, &probe, 1);
        while (n < 0 && errno == EINTR);
        ok = n == 0;
        if (n < 0) why = std::string("cannot read the source: ") + std::strerror(errno);
        else if (n > 0) why = "the source grew while it was copied";
    }
    ::close(in);
    // On any failure the new file is abandoned before commit, so the target is replaced only by a
    // copy of exactly the size first seen.
    if (!ok) {
        out.abandon();
        return false;
    }
    if (!out.commit()) {
        why = out.error();
        return false;
    }
    return true;
}

} // namespace

bool SafeFileCopy(const std::string& source, const std::string& target, bool skipBackup, bool reportNotShown,
                  bool /*keepError*/, std::string* whyOut) {
    std::string why;
    if (!skipBackup) {
        // The old .BAK is removed first, then a regular target is copied to it; a failed backup
        // leaves no .BAK but does not stop the copy.
        std::string backup = target + ".BAK";
        ::unlink(backup.c_str());
        FileStat tst;
        if (platform().fileStat(target, tst) && tst.isRegular) copyReplacing(target, backup, why);
    }
    if (!FileExists(source)) {
        appLog().log("SafeFileCopy Failed - source file doesnt exist: " + source, 0);
        if (whyOut) *whyOut = "the source does not exist";
        return false;
    }
    bool ok;
    FileStat sst, tst;
    // Same device and inode means the same file under two names; when the target does not exist
    // yet, the check is skipped.
    if (platform().fileStat(source, sst) && platform().fileStat(target, tst) && sst.dev == tst.dev &&
        sst.ino == tst.ino) {
        ok = false; // the same file: replacing it would copy nothing
        why = "source and target are the same file";
    } else {
        ok = copyReplacing(source, target, why);
    }
    if (!ok) {
        if (whyOut) *whyOut = why;
        appLog().log("SafeFileCopy Failed to copy " + source + " to " + target + " - " + why, 0);
        if (reportNotShown)
            appLog().log("MSGBOX NOT SHOWN - Error copying the file \r\n" + source + "  to \r\n" + target, 0);
    }
    return ok;
}

// ---- Clock times ----------------------------------------------------------------

std::string FormatClockTime(const DateTime& t) { return formatDate(t, "hh:mm:ss"); }

namespace {

struct ClockParts {
    int64_t h, m, s;
};

// Reads the hour, minute and second fields of an "hh:mm:ss" text, the layout FormatClockTime
// writes.
ClockParts clockParts(std::string_view c) {
    return {ValInt(Mid(c, 1, 2)), ValInt(Mid(c, 4, 2)), ValInt(Mid(c, 7, 2))};
}

} // namespace

int64_t ClockTextToSeconds(std::string_view clock) {
    ClockParts p = clockParts(clock);
    return p.h * 3600 + p.m * 60 + p.s;
}

int64_t ClockTextDifferenceSeconds(std::string_view start, std::string_view end) {
    ClockParts a = clockParts(start), b = clockParts(end);
    // Borrows leave the total unchanged; only the wrap below decides. For 23:50:00 to 00:10:30, h
    // -24, m 20 and s 30 give -85170 seconds, and adding 86400 gives 1230, which is 20 minutes 30
    // seconds.
    int64_t h = b.h - a.h, m = b.m - a.m, s = b.s - a.s;
    if (m < 0) { m += 60; h -= 1; }
    if (s < 0) { s += 60; m -= 1; }
    int64_t total = h * 3600 + m * 60 + s;
    // A span over midnight: the end lies on the next day.
    total %= 86400;
    if (total < 0) total += 86400;
    return total;
}

DateTime ClockTextDifference(std::string_view start, std::string_view end) {
    // The span is added to the fixed base DateTime, so it reads as a time of day; the wrap above
    // keeps every span under a day.
    return DateTime{1899, 12, 30, 0, 0, 0}.addSeconds(ClockTextDifferenceSeconds(start, end));
}

} // namespace dr
