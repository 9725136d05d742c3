#include "dirroll/fileops/content_search.h"

#include <fcntl.h>
#include <immintrin.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "common/log.h"
#include "common/runtime.h"
#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"

namespace dr::roll {

namespace {

constexpr size_t kNone = static_cast<size_t>(-1);
constexpr size_t kDefaultBlock = size_t(1) << 20;

inline uint8_t upper(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
inline bool isLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool isLineEnd(uint8_t c) { return c == '\r' || c == '\n'; }
// A byte the byte reader never puts in a run.
inline bool isRunBreak(uint8_t c) { return c < 32 || c > 128; }

// Finds a text in a buffer: a vector test of two probe bytes at each place,
// then a full comparison where both agree.
class Finder {
public:
    Finder(std::string_view text, bool caseSensitive) : ci_(!caseSensitive), n_(text.size()) {
        pat_.assign(text);
        if (ci_)
            for (char& c : pat_) c = static_cast<char>(upper(static_cast<uint8_t>(c)));
        // The first and last bytes that are no blank: far apart, so one
        // common word seldom satisfies both.
        i1_ = 0;
        i2_ = n_ - 1;
        while (i1_ < i2_ && pat_[i1_] == ' ') ++i1_;
        while (i2_ > i1_ && pat_[i2_] == ' ') --i2_;
        probe(i1_, or1_, want1_);
        probe(i2_, or2_, want2_);
        avx2_ = __builtin_cpu_supports("avx2");
    }

    size_t size() const { return n_; }

    // The first place p in [from, end - size()] where the text starts; kNone
    // when none. Nothing at or beyond end is read.
    size_t find(const uint8_t* b, size_t from, size_t end) const {
        if (end < n_ || from > end - n_) return kNone;
        return avx2_ ? findAvx2(b, from, end) : findSse2(b, from, end);
    }

private:
    uint8_t byte(size_t i) const { return static_cast<uint8_t>(pat_[i]); }

    // Letters are compared with bit 5 set, so one test takes both cases.
    void probe(size_t i, uint8_t& orMask, uint8_t& want) const {
        const uint8_t c = byte(i);
        orMask = ci_ && isLetter(c) ? 0x20 : 0;
        want = static_cast<uint8_t>(c | orMask);
    }

    bool equalAt(const uint8_t* p) const {
        if (!ci_) return std::memcmp(p, pat_.data(), n_) == 0;
        for (size_t k = 0; k < n_; ++k)
            if (upper(p[k]) != byte(k)) return false;
        return true;
    }

    bool probesAgree(const uint8_t* p) const {
        return (p[i1_] | or1_) == want1_ && (p[i2_] | or2_) == want2_;
    }

    size_t tail(const uint8_t* b, size_t p, size_t last) const {
        for (; p <= last; ++p)
            if (probesAgree(b + p) && equalAt(b + p)) return p;
        return kNone;
    }

    size_t findSse2(const uint8_t* b, size_t p, size_t end) const {
        const size_t last = end - n_;
        const __m128i o1 = _mm_set1_epi8(static_cast<char>(or1_)), w1 = _mm_set1_epi8(static_cast<char>(want1_));
        const __m128i o2 = _mm_set1_epi8(static_cast<char>(or2_)), w2 = _mm_set1_epi8(static_cast<char>(want2_));
        for (; p + 16 <= last + 1; p += 16) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + i1_));
            __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + p + i2_));
            a = _mm_cmpeq_epi8(_mm_or_si128(a, o1), w1);
            c = _mm_cmpeq_epi8(_mm_or_si128(c, o2), w2);
            unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, c)));
            for (; mask; mask &= mask - 1) {
                size_t at = p + static_cast<size_t>(__builtin_ctz(mask));
                if (equalAt(b + at)) return at;
            }
        }
        return tail(b, p, last);
    }

    __attribute__((target("avx2"))) size_t findAvx2(const uint8_t* b, size_t p, size_t end) const {
        const size_t last = end - n_;
        const __m256i o1 = _mm256_set1_epi8(static_cast<char>(or1_)), w1 = _mm256_set1_epi8(static_cast<char>(want1_));
        const __m256i o2 = _mm256_set1_epi8(static_cast<char>(or2_)), w2 = _mm256_set1_epi8(static_cast<char>(want2_));
        // Two vectors a round: the loads of the second start before the first is compared.
        for (; p + 64 <= last + 1; p += 64) {
            const uint8_t* q = b + p;
            __m256i a0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i1_));
            __m256i c0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + i2_));
            __m256i a1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 + i1_));
            __m256i c1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32 + i2_));
            __m256i m0 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a0, o1), w1),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(c0, o2), w2));
            __m256i m1 = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(a1, o1), w1),
                                          _mm256_cmpeq_epi8(_mm256_or_si256(c1, o2), w2));
            uint64_t mask = static_cast<uint32_t>(_mm256_movemask_epi8(m0)) |
                            uint64_t(static_cast<uint32_t>(_mm256_movemask_epi8(m1))) << 32;
            for (; mask; mask &= mask - 1) {
                size_t at = p + static_cast<size_t>(__builtin_ctzll(mask));
                if (equalAt(b + at)) return at;
            }
        }
        return findSse2(b, p, end);
    }

    std::string pat_; // upper case unless case-sensitive
    bool ci_;
    size_t n_;
    size_t i1_ = 0, i2_ = 0;
    uint8_t or1_ = 0, want1_ = 0, or2_ = 0, want2_ = 0;
    bool avx2_ = false;
};

// The first line end in [from, end); kNone when none.
size_t findLineEnd(const uint8_t* b, size_t from, size_t end) {
    if (from >= end) return kNone;
    const void* lf = std::memchr(b + from, '\n', end - from);
    size_t stop = lf ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - b) : end;
    const void* cr = std::memchr(b + from, '\r', stop - from);
    if (cr) return static_cast<size_t>(static_cast<const uint8_t*>(cr) - b);
    return lf ? stop : kNone;
}

// A file opened for a search, closed on scope exit.
class ReadFd {
public:
    ~ReadFd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // Opens a regular file without blocking and notes its size. A pipe,
    // device or folder is refused before it is opened: opening some devices
    // acts on them, and reading a pipe or a /proc file need never end.
    bool open(const std::string& path, std::string& why) {
        struct stat st{};
        if (::stat(path.c_str(), &st) != 0) return fail(why);
        if (!S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return false;
        }
        fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) return fail(why);
        // The name may have been replaced between the two looks.
        if (::fstat(fd_, &st) != 0) return fail(why);
        if (!S_ISREG(st.st_mode)) {
            why = "not a regular file";
            return false;
        }
        size_ = static_cast<uint64_t>(st.st_size);
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
        return true;
    }
    uint64_t size() const { return size_; }
    // Reads exactly n bytes; false with the reason otherwise.
    bool read(uint8_t* p, size_t n, std::string& why) {
        while (n > 0) {
            ssize_t r = ::read(fd_, p, n);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) return fail(why);
            if (r == 0) {
                why = "the file became shorter while it was read";
                return false;
            }
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }

private:
    static bool fail(std::string& why) {
        why = std::strerror(errno);
        return false;
    }
    int fd_ = -1;
    uint64_t size_ = 0;
};

} // namespace

struct FileSearcher::Impl {
    std::string text;
    FileSearchOptions o;
    std::optional<Finder> finder; // the fast path: a non-empty text inside lines or runs
    bool findable = true;         // false: the text holds bytes its reader never shows
    size_t block = kDefaultBlock;
    std::unique_ptr<uint8_t[]> buf;
    size_t cap = 0;

    // State of one file.
    FileSearchResult* r = nullptr;
    bool skipToLineEnd = false;   // counting lines: this line is counted already
    int64_t lastBreak = -1;       // byte reader: file offset of the last run break seen
    uint64_t lineLen = 0;         // the byte-wise line walk
    bool lineSame = true, afterCr = false;

    Impl(std::string t, FileSearchOptions opts) : text(std::move(t)), o(opts) {
        if (o.reader == FileReader::Bytes) {
            o.wholeLine = false;
            o.firstOnly = true;
            for (unsigned char c : text) findable = findable && !isRunBreak(c);
        } else {
            // A whole line may be empty; a part of one never holds a line end.
            if (!o.wholeLine)
                for (unsigned char c : text) findable = findable && !isLineEnd(c);
        }
        if (!text.empty() && !o.wholeLine) finder.emplace(text, o.caseSensitive);
    }

    bool same(uint8_t a, uint8_t b) const { return o.caseSensitive ? a == b : upper(a) == upper(b); }

    void ensureBuffer() {
        const size_t want = block + text.size();
        if (cap < want) {
            buf.reset(new uint8_t[want]);
            cap = want;
        }
    }

    // Scans buf[0, len), whose first byte is at file offset `at`. Returns
    // true when the file needs no more reading; otherwise `keep` is how many
    // bytes at the end must be looked at again with the next block.
    bool scan(size_t len, uint64_t at, size_t& keep) {
        keep = 0;
        if (finder) return scanFast(len, at, keep);
        return scanBytewise(len);
    }

    bool scanFast(size_t len, uint64_t at, size_t& keep) {
        const uint8_t* b = buf.get();
        const size_t n = finder->size();
        size_t pos = 0;
        for (;;) {
            if (skipToLineEnd) {
                size_t e = findLineEnd(b, pos, len);
                if (e == kNone) return false;
                skipToLineEnd = false;
                pos = e + 1;
            }
            size_t p = finder->find(b, pos, len);
            if (p == kNone) break;
            if (o.reader == FileReader::Bytes) {
                r->value = static_cast<int64_t>(at + p) - runStart(b, p, at) + 1;
                return true;
            }
            ++r->value;
            if (o.firstOnly) return true;
            skipToLineEnd = true;
            pos = p + n;
        }
        const size_t from = std::max(pos, len >= n - 1 ? len - (n - 1) : size_t(0));
        keep = len - from;
        if (o.reader == FileReader::Bytes)
            for (size_t q = len; q-- > 0;)
                if (isRunBreak(b[q])) {
                    lastBreak = static_cast<int64_t>(at + q);
                    break;
                }
        return false;
    }

    // File offset of the first byte of the run holding buf[p].
    int64_t runStart(const uint8_t* b, size_t p, uint64_t at) const {
        for (size_t q = p; q-- > 0;)
            if (isRunBreak(b[q])) return static_cast<int64_t>(at + q) + 1;
        return lastBreak + 1;
    }

    // Whole lines, and the empty text, a byte at a time.
    bool scanBytewise(size_t len) {
        const uint8_t* b = buf.get();
        for (size_t i = 0; i < len; ++i) {
            const uint8_t c = b[i];
            if (o.reader == FileReader::Bytes) {
                // The empty text is found at the start of the first run.
                if (!isRunBreak(c)) {
                    r->value = 1;
                    return true;
                }
                continue;
            }
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = c == '\r';
            if (isLineEnd(c)) {
                if (lineEnded()) return true;
                continue;
            }
            if (lineSame) lineSame = lineLen < text.size() && same(c, static_cast<uint8_t>(text[lineLen]));
            ++lineLen;
        }
        return false;
    }

    // Counts the line just ended; true when that ends the search.
    bool lineEnded() {
        const bool hit = o.wholeLine ? lineSame && lineLen == text.size() : lineLen > 0;
        lineLen = 0;
        lineSame = true;
        if (!hit) return false;
        ++r->value;
        return o.firstOnly;
    }

    FileSearchResult run(const std::string& path, const BetweenBlocks& between) {
        FileSearchResult res;
        r = &res;
        skipToLineEnd = afterCr = false;
        lastBreak = -1;
        lineLen = 0;
        lineSame = true;

        ReadFd f;
        if (!f.open(path, res.why)) {
            res.failed = true;
            return res;
        }
        if (!findable) return res;
        ensureBuffer();
        uint64_t left = f.size(), at = 0;
        size_t keep = 0;
        bool done = false;
        while (left > 0) {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(block, left));
            if (!f.read(buf.get() + keep, want, res.why)) {
                res.failed = true;
                res.value = 0;
                return res;
            }
            left -= want;
            const size_t len = keep + want;
            if (scan(len, at, keep)) {
                done = true;
                break;
            }
            std::memmove(buf.get(), buf.get() + len - keep, keep);
            at += len - keep;
            if (left > 0 && between && !between()) {
                res.halted = true;
                res.value = 0;
                return res;
            }
        }
        // A last line without a line end.
        if (!done && !finder && o.reader == FileReader::Lines && lineLen > 0) lineEnded();
        return res;
    }
};

FileSearcher::FileSearcher(std::string text, FileSearchOptions opts)
    : d_(std::make_unique<Impl>(std::move(text), opts)) {}
FileSearcher::~FileSearcher() = default;

void FileSearcher::setBlockSize(size_t bytes) { d_->block = std::max<size_t>(bytes, 1); }

FileSearchResult FileSearcher::search(const std::string& path, const BetweenBlocks& between) {
    return d_->run(path, between);
}

std::string SearchFailureLogLine(const std::string& path, const std::string& why) {
    return "Error occurred searching the file " + path + " - " + why;
}

namespace {
bool blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

int64_t searchLogged(const std::string& path, std::string_view text, const FileSearchOptions& o) {
    FileSearcher s(std::string(text), o);
    FileSearchResult r = s.search(path);
    if (r.failed) WriteLogLine(SearchFailureLogLine(path, r.why), 0);
    return r.value;
}
} // namespace

int64_t FindInTextFile(std::string_view text, const std::string& path, bool caseSensitive, bool wholeLine) {
    if (blank(path)) {
        host().message("No file selected");
        return 0;
    }
    return searchLogged(path, text, {FileReader::Lines, caseSensitive, wholeLine, false});
}

int64_t FindInFileBytes(const std::string& path, std::string_view text, bool caseSensitive) {
    return searchLogged(path, text, {FileReader::Bytes, caseSensitive, false, true});
}

// ---- The four commands -------------------------------------------------------

namespace {

struct CommandText {
    const char* title;
    const char* prompt;
    FileReader reader;
};

CommandText commandText(SearchCommand c) {
    switch (c) {
    case SearchCommand::AllFiles:
        return {"Searching Files in List",
                "This will search all files, including Binary files for a matching string.\r\n"
                "(this will take slightly longer than a text search)\r\n\r\nEnter text to search for",
                FileReader::Bytes};
    case SearchCommand::TextFiles:
        return {"Searching Text Files in List",
                "This will search all files, except binary files like Pictures, Spreadsheets, databases and word "
                "documents.\r\n\r\nEnter text to search for",
                FileReader::Lines};
    case SearchCommand::Tagged:
        return {"Searching Tagged Files in List", "Enter text to search for", FileReader::Lines};
    case SearchCommand::Untagged:
        break;
    }
    return {"Searching Untagged Files in List", "Enter text to search for", FileReader::Lines};
}

// Tags set by a long loop reach the views as one changed range per redraw,
// not as one notification per row.
class TagBatch {
public:
    explicit TagBatch(FileList& f) : f_(f), last_(rt().clock->steadyMillis()) {}
    void set(size_t row, bool on) {
        if (f_.tagged(row) == on) return;
        f_.setTaggedQuiet(row, on);
        first_ = std::min(first_, row);
        lastRow_ = std::max(lastRow_, row);
        dirty_ = true;
    }
    void flushIfDue() {
        if (dirty_ && rt().clock->steadyMillis() - last_ >= kEveryMs) flush();
    }
    void flush() {
        if (dirty_) f_.announceChanged(first_, lastRow_);
        dirty_ = false;
        first_ = kNone;
        lastRow_ = 0;
        last_ = rt().clock->steadyMillis();
    }

private:
    static constexpr int64_t kEveryMs = 100;
    FileList& f_;
    size_t first_ = kNone, lastRow_ = 0;
    bool dirty_ = false;
    int64_t last_;
};

} // namespace

SearchSummary SearchFilesCommand(MainModel& m, SearchCommand which) {
    SearchSummary sum;
    const CommandText t = commandText(which);
    std::optional<std::string> text = host().inputBox(t.prompt, t.title, "");
    if (!text || text->empty()) return sum;
    sum.asked = true;
    host().setBusy(true);
    // A Halt pressed before the search began is no reason to stop it.
    m.setHalt(false);

    FileSearcher searcher(*text, {t.reader, false, false, true});
    FileList& files = m.files;
    TagBatch tags(files);
    const auto letEventsRun = [&] {
        tags.flushIfDue();
        pump(m);
        return !m.halted();
    };
    const size_t count = files.size();
    const std::string ofCount = " of " + std::to_string(count) + " ( ";
    for (size_t row = 0; row < count && !sum.halted; ++row) {
        const bool wasTagged = files.tagged(row);
        if ((which == SearchCommand::Tagged && !wasTagged) || (which == SearchCommand::Untagged && wasTagged))
            continue;
        m.setStatus(3, "Searching " + std::to_string(row + 1) + ofCount + files.text(row, Filename) + " )");
        if (!letEventsRun()) {
            sum.halted = true;
            break;
        }
        const std::string path = RowFullPath(files, row);
        FileSearchResult r = searcher.search(path, letEventsRun);
        if (r.halted) {
            sum.halted = true; // this file's tag stays as it was
            break;
        }
        if (r.failed) {
            ++sum.unreadable;
            WriteLogLine(SearchFailureLogLine(path, r.why), 0);
        }
        ++sum.visited;
        const bool hit = r.value > 0;
        sum.matched += hit;
        tags.set(row, hit);
        sum.halted = !letEventsRun();
    }

    tags.flush();
    if (sum.halted) m.setHalt(false);
    host().repaint();
    UpdateFileStatus(m);
    std::string note;
    if (sum.unreadable > 0)
        note += " - " + GroupDigits(static_cast<uint64_t>(sum.unreadable)) + " file(s) could not be searched (see the log)";
    if (sum.halted) note += " - Operation Halted by user";
    if (!note.empty()) m.setStatus(3, m.caption() + note);
    host().setBusy(false);
    return sum;
}

} // namespace dr::roll
