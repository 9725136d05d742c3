/*
 * Splits saved-list record lines into fields, turns size text into a byte count, and reads list
 * files line by line. Record::parse stores views into the caller's line rather than copies,
 * finding separators 16 bytes at a time where SSE2 is available and trimming only the padded
 * number and date fields. OpenListFile admits only regular files and reports their size.
 * LineReader uses that size as a hard limit on what it reads: next() scans a buffer that fill()
 * compacts and may grow, so each line view is valid only until the following next().
 */
#include "client/record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dr::client {

// The comparison is exact in case; substr clamps, so a line shorter than three bytes gives false.
bool HasListHeader(std::string_view firstLine) { return firstLine.substr(0, 3) == ";DR"; }

namespace {

// Size, the three dates, width and height: the fields written padded.
constexpr uint64_t kPaddedFields = uint64_t(1) << kFieldSize | uint64_t(1) << kFieldModified | uint64_t(1) << 7 |
                                   uint64_t(1) << 8 | uint64_t(1) << 9 | uint64_t(1) << 10;

inline std::string_view fieldText(size_t n, std::string_view raw) {
    // Bit n of the mask picks the trimmed fields, and the n < 64 test keeps the shift defined;
    // field 4 "  1,234 " becomes "1,234", while field 2 " a " stays as written.
    return n < 64 && (kPaddedFields >> n & 1) ? TrimBlanks(raw) : raw;
}

} // namespace

void Record::parse(std::string_view line) {
    // Slot 0 of f_ is never used, so slot n is field n.
    count_ = 0;
    const char* const p = line.data();
    const size_t n = line.size();
    size_t start = 0, i = 0;
    // Returns false once the last field slot is filled.
    auto field = [&](size_t sep) {
        // Counting first makes the slot index equal the field number.
        ++count_;
        f_[count_] = fieldText(count_, std::string_view(p + start, sep - start));
        start = sep + 1;
        // After the 99th field is stored the caller returns at once, so any text after the 99th
        // separator, including a last field, is dropped.
        return count_ < kMaxFields;
    };
#if defined(__SSE2__)
    const __m128i s = _mm_set1_epi8(kFieldSep);
    for (; i + 16 <= n; i += 16) {
        // The mask has one bit per byte equal to the separator; ctz takes the lowest bit and m &=
        // m - 1 clears it, so fields are cut in line order.
        unsigned m = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), s)));
        for (; m; m &= m - 1)
            if (!field(i + unsigned(__builtin_ctz(m)))) return;
    }
#endif
    // Handles the last fewer-than-16 bytes, or the whole line without SSE2.
    for (; i < n; ++i)
        if (p[i] == kFieldSep && !field(i)) return;
    // The text after the last separator is always a field: an empty line gives one empty field and
    // a trailing separator a final empty one.
    ++count_;
    f_[count_] = fieldText(count_, std::string_view(p + start, n - start));
}

std::string Record::fullPath() const {
    std::string p;
    appendFullPath(p);
    return p;
}

void Record::appendFullPath(std::string& out) const {
    out.append(field(kFieldFolder));
    out.append(field(kFieldName));
}

bool ParseSizeText(std::string_view s, int64_t& out) {
    s = TrimBlanks(s);
    if (s.empty()) return false;
    size_t i = 0;
    bool neg = false;
    if (s[0] == '-' || s[0] == '+') {
        neg = s[0] == '-';
        ++i;
    }
    uint64_t v = 0;
    bool digits = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (c >= '0' && c <= '9') {
            // Refusing before the multiply keeps v * 10 + 9 within INT64_MAX, so huge digit
            // strings fail rather than wrap.
            if (v > (uint64_t(INT64_MAX) - 9) / 10) return false;
            v = v * 10 + uint64_t(c - '0');
            digits = true;
        } else if (c == ',' && digits) {
            continue;
        } else {
            break;
        }
    }
    if (i < s.size() && s[i] == '.') {
        // Fractions of a byte round to the nearest whole one.
        ++i;
        // Only the first fraction digit decides: "12.5" gives 13, "12.49" gives 12, and ".5" gives
        // 1 because the fraction digits alone satisfy the digit rule.
        if (i < s.size() && s[i] >= '5' && s[i] <= '9') ++v;
        bool frac = false;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, frac = true;
        digits = digits || frac;
    }
    // Any byte left over, as in "12k" or "1 2", rejects the whole text.
    if (!digits || i != s.size()) return false;
    out = neg ? -int64_t(v) : int64_t(v);
    return true;
}

int OpenListFile(const std::string& path, uint64_t& size) {
    size = 0;
    // O_NONBLOCK stops the open from waiting on a FIFO named as the list; fstat then rejects it as
    // not a regular file.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved because close may overwrite it before the caller reads it.
        int err = errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    size = uint64_t(st.st_size);
    return fd;
}

// A maxLine of 0 means the default. When the open fails, fd_ stays -1 and the buffer empty, so
// next() returns false at once.
LineReader::LineReader(const std::string& path, size_t maxLine) : maxLine_(maxLine ? maxLine : kDefaultMaxLine) {
    fd_ = OpenListFile(path, left_);
    if (fd_ < 0) return;
    // A small file gets a buffer of its size; fill() grows it as needed.
    buf_.resize(left_ < kBlock ? size_t(left_) + 4096 : kBlock * 2);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ::close(fd_);
}

// Moves the unread rest to the front and reads more behind it; false when
// nothing more came.
bool LineReader::fill() {
    if (eof_ || fd_ < 0) return false;
    if (pos_ > 0) {
        // Compaction moves bytes under any earlier line view, which is why next() reloads base
        // after each fill.
        std::memmove(buf_.data(), buf_.data() + pos_, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
    }
    // The buffer grows only when unread bytes fill it entirely, that is, while one line is longer
    // than the buffer.
    if (end_ == buf_.size()) buf_.resize(std::max(buf_.size() * 2, end_ + kBlock));
    for (;;) {
        // The limit left_ stops reads at the size seen on open; once it reaches 0, want is 0 and
        // the reader reaches its end.
        size_t want = size_t(std::min<uint64_t>(buf_.size() - end_, left_));
        ssize_t n = want ? ::read(fd_, buf_.data() + end_, want) : 0;
        if (n < 0 && errno == EINTR) continue;
        // A read error ends the file like a true end, and eof_ makes later fills return false
        // without reading.
        if (n <= 0) {
            eof_ = true;
            return false;
        }
        end_ += size_t(n);
        left_ -= uint64_t(n);
        return true;
    }
}

bool LineReader::next(std::string_view& line) {
    if (fd_ < 0) return false;
    // scanFrom lets a rescan after fill() skip bytes already searched.
    size_t scanFrom = pos_;
    for (;;) {
        const char* base = buf_.data();
        size_t avail = end_ - pos_;
        size_t limit = std::min(avail, maxLine_);
        const char* s = base + scanFrom;
        const char* stop = base + pos_ + limit;
        const char* lf = static_cast<const char*>(std::memchr(s, '\n', size_t(stop - s)));
        // The CR search stops at the first LF, so whichever end comes first is taken.
        const char* cr = static_cast<const char*>(std::memchr(s, '\r', size_t((lf ? lf : stop) - s)));
        const char* term = cr ? cr : lf;
        if (term) {
            // A CR at the very end of what was read may be the first half of CR LF.
            if (term == cr && cr + 1 == base + end_ && !eof_) {
                // The offset is taken relative to pos_, because fill() moves the unread bytes to
                // the front and resets pos_ to 0.
                size_t off = size_t(cr - base) - pos_;
                fill();
                scanFrom = pos_ + off;
                continue;
            }
            line = std::string_view(base + pos_, size_t(term - (base + pos_)));
            size_t after = size_t(term - base) + 1;
            // A CR followed by LF is taken as one line end.
            if (term == cr && after < end_ && base[after] == '\n') ++after;
            pos_ = after;
            return true;
        }
        // No end within maxLine bytes: that many bytes go out as one piece and the rest follows on
        // the next call.
        if (avail >= maxLine_) {
            line = std::string_view(base + pos_, maxLine_);
            pos_ += maxLine_;
            return true;
        }
        size_t off = end_ - pos_;
        // At the end of the file the unterminated rest is returned as a last line; nothing left
        // means no line.
        if (!fill()) {
            if (end_ == pos_) return false;
            line = std::string_view(buf_.data() + pos_, end_ - pos_);
            pos_ = end_;
            return true;
        }
        scanFrom = pos_ + off;
    }
}

} // namespace dr::client
