/*
 * Rewrites a text file with its repeated lines dropped, keeping the first of each in place.
 * readRegularFile loads the whole file into one string. RemoveDuplicateLines cuts that string into
 * line views and offers each to a DistinctLines set, whose Hash and Equal share one exact flag so
 * that case-blind lines hash and compare alike. It then writes the kept lines, each ending in CR
 * LF, through AtomicFile.
 */
#include "common/duplicate_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "common/atomic_file.h"
#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"

namespace dr {

namespace {
// Only ASCII a–z are raised to A–Z; every other byte, including non-ASCII letters, must match
// exactly even when the set is case-blind.
inline unsigned char fold(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }
} // namespace

size_t DistinctLines::Hash::operator()(std::string_view s) const {
    // The case-blind hash must fold the bytes too: "abc" and "ABC" have to land in the same bucket
    // for Equal to ever see them.
    if (exact) return std::hash<std::string_view>{}(s);
    // FNV-1a over the folded bytes.
    uint64_t h = 1469598103934665603ull;
    for (char c : s) {
        h ^= fold(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

bool DistinctLines::Equal::operator()(std::string_view a, std::string_view b) const {
    if (exact) return a == b;
    // Folding keeps the length, so lines of different sizes can never match.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

DistinctLines::DistinctLines(bool caseSensitive, size_t expected)
    : seen_(expected, Hash{caseSensitive}, Equal{caseSensitive}) {}

bool readRegularFile(const std::string& path, std::string& out) {
    out.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0) {
        int e = errno;
        ::close(fd);
        errno = e;
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        // A folder reports EISDIR and any other non-regular file EINVAL, so the caller's strerror
        // text tells which it was.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    // The size fstat gave bounds the read; if the file shrinks meanwhile, the loop stops at end of
    // file and the resize below trims the string.
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int e = errno;
            ::close(fd);
            out.clear();
            errno = e;
            return false;
        }
        if (n == 0) break; // shrank meanwhile
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    ::close(fd);
    return true;
}

bool RemoveDuplicateLines(const std::string& filePath, bool caseSensitive, const std::string& progressText,
                          const std::function<void(const std::string&)>& progress, std::string* why,
                          AtomicFile::Options options) {
    auto fail = [&](int err, const std::string& reason) {
        appLog().log("Error removing duplicate lines from " + filePath + "  Err#" + std::to_string(err) + " = " + reason,
                     0);
        if (why) *why = reason;
        return false;
    };
    std::string text;
    if (!readRegularFile(filePath, text)) {
        int e = errno;
        return fail(e, std::strerror(e));
    }
    std::vector<std::string_view> lines;
    // CR, LF or CR LF each end a line, and empty lines are dropped: "a\r\n\r\nb" gives "a" and
    // "b".
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos) lines.emplace_back(text.data() + pos, end - pos);
        pos = end;
        if (pos < text.size() && text[pos] == '\r') ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    // The views point into text, which lives until the function returns, as DistinctLines
    // requires.
    DistinctLines seen(caseSensitive, lines.size());
    std::string out;
    out.reserve(text.size());
    const int64_t n = static_cast<int64_t>(lines.size());
    for (int64_t i = 0; i < n; ++i) {
        if (!progressText.empty() && i % 23 == 0) {
            if (progress) progress(progressText + formatInt(i, "###,###") + " of " + formatInt(n, "###,###"));
            rt().host->doEvents();
        }
        std::string_view l = lines[static_cast<size_t>(i)];
        if (!seen.first(l)) continue;
        out.append(l);
        out += "\r\n";
    }
    AtomicFile f;
    if (f.open(filePath, options)) {
        f.write(out);
        if (f.commit()) return true;
    }
    // A failed open or commit leaves its reason in f.error(), and fail logs it.
    return fail(f.errorNumber(), f.error());
}

} // namespace dr
