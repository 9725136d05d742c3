#include "client/search.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "common/fold.h"
#include "client/indexed_search.h"
#include "client/record.h"
#include "client/results_page.h"
#include "common/format.h"
#include "common/duplicate_lines.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/split.h"
#include "common/text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dr::client {

namespace {

constexpr size_t kFlushAt = size_t(1) << 20;
constexpr int64_t kProgressEvery = 37;

struct FoldTable {
    unsigned char up[256];
    bool term[256];
    constexpr FoldTable() : up(), term() {
        for (int c = 0; c < 256; ++c) {
            up[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            term[c] = c == '\n' || c == '\r';
        }
    }
};
constexpr FoldTable kFold;

inline unsigned char up(char c) { return kFold.up[static_cast<unsigned char>(c)]; }
inline bool isTerm(char c) { return kFold.term[static_cast<unsigned char>(c)]; }

void debugLog(const std::string& line) { appLog().log(line, 0); }

void setLabel(const ProgressFn& progress, std::string* keep, const std::string& text) {
    if (keep) *keep = text;
    if (progress) progress(text);
}

// Writes to a file of ours in large pieces, into a string, both, or nowhere.
// The file goes through the atomic writer and is put in place by close().
class Sink {
public:
    Sink() = default;
    explicit Sink(std::string* mem) : mem_(mem) {}
    ~Sink() { close(); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    // False (and error() tells why) when the file cannot be begun.
    bool openFile(const std::string& path, AtomicFile::Options options = PageWriteOptions()) {
        file_.emplace();
        if (file_->open(path, options)) return true;
        fail(file_->error());
        file_.reset();
        return false;
    }
    // The file could not be begun, written or put in place.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }
    bool active() const { return mem_ || file_; }
    std::string& buf() { return mem_ ? *mem_ : buf_; }
    void line(std::string_view l) {
        if (!active()) return;
        std::string& b = buf();
        b.append(l);
        b.append("\r\n");
        maybeFlush();
    }
    void maybeFlush() {
        if (file_ && buf().size() - flushed_ >= kFlushAt) flush();
    }
    // Puts the file in place; false when anything of it failed.
    bool close() {
        if (file_) {
            flush();
            if (!file_->commit()) fail(file_->error());
            file_.reset();
        }
        return !failed();
    }

private:
    void flush() {
        std::string& b = buf();
        file_->write(std::string_view(b).substr(flushed_));
        if (mem_)
            flushed_ = b.size();
        else
            buf_.clear();
    }
    void fail(const std::string& why) {
        if (error_.empty()) error_ = why.empty() ? "write failed" : why;
    }

    std::string* mem_ = nullptr;
    std::string buf_;
    size_t flushed_ = 0;
    std::optional<AtomicFile> file_;
    std::string error_;
};

// Calls f(line) for each line of a text (CR LF, LF or CR); f returns false to stop.
template <class F>
void forEachLine(std::string_view text, F&& f) {
    size_t pos = 0, n = text.size();
    while (pos < n) {
        size_t e = pos;
        while (e < n && !isTerm(text[e])) ++e;
        if (!f(text.substr(pos, e - pos))) return;
        if (e < n && text[e] == '\r' && e + 1 < n && text[e + 1] == '\n') ++e;
        pos = e + 1;
    }
}

// ---- The pre-filter's scan -------------------------------------------------

// Non-empty lines ending in [b, e): positions whose byte is no line end and
// whose next byte is one. The byte at e must be readable.
int64_t countLines(const char* b, const char* e) {
    int64_t n = 0;
    for (const char* p = b; p < e; ++p) n += int(!isTerm(p[0])) & int(isTerm(p[1]));
    return n;
}

// Case-folded search of an upper-case word in [b, e).
bool containsFolded(const char* b, const char* e, std::string_view w) {
    if (w.empty()) return true;
    if (size_t(e - b) < w.size()) return false;
    const unsigned char first = static_cast<unsigned char>(w[0]);
    const char* last = e - w.size();
    for (const char* p = b; p <= last; ++p) {
        if (up(*p) != first) continue;
        size_t k = 1;
        while (k < w.size() && up(p[k]) == static_cast<unsigned char>(w[k])) ++k;
        if (k == w.size()) return true;
    }
    return false;
}

// What the pre-filter hands each line holding all words to: the filters and
// the page, so that the search stops once the page has its results.
class MatchConsumer {
public:
    virtual ~MatchConsumer() = default;
    virtual void header(std::string_view firstLine) = 0;
    // False once no more lines are wanted.
    virtual bool line(std::string_view l) = 0;
};

class Prefilter {
public:
    // Stops after limit + 1 matches when limit > 0, and when the consumer
    // wants no more.
    Prefilter(const std::vector<std::string>& words, Sink& out, const ProgressFn& progress, int64_t limit,
              MatchConsumer* consumer = nullptr)
        : words_(words), out_(out), progress_(progress), limit_(limit), consumer_(consumer) {
        for (const std::string& w : words) {
            bool ascii = true;
            for (char c : w) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            folded_.push_back(ascii ? std::u32string() : FoldWord(w));
            anyWide_ = anyWide_ || !ascii;
        }
    }

    // Returns false when the list cannot be opened.
    bool run(const std::string& listPath);
    // The same pass over the candidate lines of the list's index; false,
    // having done nothing, when the index cannot serve.
    bool runIndexed(const std::string& listPath);

    int64_t lines = 0, matches = 0;
    bool stopped = false;

private:
    void chooseRareByte(const char* b, size_t n);
    // Handles the complete lines of [b, e); buf[e] is readable. False to stop.
    bool region(const char* b, const char* e);
    bool regionAll(const char* b, const char* e);
    template <class F>
    bool eachLine(const char* b, const char* e, F&& f);
    bool regionWords(const char* b, const char* e);
    // Words with letters beyond ASCII: the lines holding a lead byte of the
    // rarest character in any of its forms are checked whole.
    bool regionWide(const char* b, const char* e);
    template <size_t N, class At>
    bool scan(const char* b, const char* e, const unsigned char (&needles)[N], At&& at);
    void chooseRareChar(const uint32_t freq[256]);
    // A candidate line [ls, le): true to go on.
    bool candidate(const char* ls, const char* le, const char* chunk, int64_t linesBefore);
    bool matched(const char* ls, const char* le, const char* chunk, int64_t linesBefore);

    const std::vector<std::string>& words_;
    std::vector<std::u32string> folded_; // empty for an ASCII word
    bool anyWide_ = false;
    unsigned char leads_[kMaxLeadBytes] = {};
    bool fullScan_ = false; // no character narrows the lines down: check each
    Sink& out_;
    const ProgressFn& progress_;
    int64_t limit_;
    MatchConsumer* consumer_;
    size_t rareWord_ = 0, rareOff_ = 0;
    unsigned char rareLo_ = 0, rareUp_ = 0;
    const char* skipUntil_ = nullptr;
};

void Prefilter::chooseRareByte(const char* b, size_t n) {
    uint32_t freq[256] = {};
    for (size_t i = 0; i < n; ++i) ++freq[up(b[i])];
    if (anyWide_) return chooseRareChar(freq);
    uint64_t best = UINT64_MAX;
    for (size_t w = 0; w < words_.size(); ++w) {
        for (size_t k = 0; k < words_[w].size(); ++k) {
            unsigned char c = static_cast<unsigned char>(words_[w][k]);
            // Prefer the rarest byte; among equals, the longest word.
            uint64_t score = (uint64_t(freq[c]) << 16) - std::min<size_t>(words_[w].size(), 0xFFFF);
            if (score < best) {
                best = score;
                rareWord_ = w;
                rareOff_ = k;
                rareUp_ = c;
            }
        }
    }
    rareLo_ = rareUp_ >= 'A' && rareUp_ <= 'Z' ? static_cast<unsigned char>(rareUp_ + 32) : rareUp_;
}

void Prefilter::chooseRareChar(const uint32_t freq[256]) {
    uint64_t best = UINT64_MAX;
    fullScan_ = true;
    for (size_t w = 0; w < words_.size(); ++w) {
        const std::u32string chars = folded_[w].empty() ? FoldWord(words_[w]) : folded_[w];
        for (char32_t c : chars) {
            unsigned char leads[kMaxLeadBytes];
            size_t n = LeadBytesOf(c, leads);
            if (n == 0 || n > kMaxLeadBytes) continue;
            uint64_t score = 0;
            for (size_t i = 0; i < n; ++i) score += freq[leads[i]];
            if (score < best) {
                best = score;
                fullScan_ = false;
                for (size_t i = 0; i < kMaxLeadBytes; ++i) leads_[i] = leads[i < n ? i : 0];
            }
        }
    }
}

bool Prefilter::matched(const char* ls, const char* le, const char* chunk, int64_t linesBefore) {
    const std::string_view l(ls, size_t(le - ls));
    out_.line(l);
    ++matches;
    bool stop = (limit_ > 0 && matches > limit_) || (consumer_ && !consumer_->line(l));
    if (stop || matches % kProgressEvery == 0) {
        int64_t at = linesBefore + countLines(chunk, le);
        if (stop) {
            lines = at;
            stopped = true;
            return false;
        }
        if (progress_)
            progress_(" Searched " + formatInt(at, "###,###,###") + " files. Found " + formatInt(matches, "###,###") +
                      " matches so far ");
        host().repaint();
    }
    return true;
}

bool Prefilter::candidate(const char* ls, const char* le, const char* chunk, int64_t linesBefore) {
    for (size_t w = 0; w < words_.size(); ++w) {
        bool has = folded_[w].empty() ? containsFolded(ls, le, words_[w]) : ContainsFoldedChars(ls, le, folded_[w]);
        if (!has) return true;
    }
    return matched(ls, le, chunk, linesBefore);
}

bool Prefilter::regionWide(const char* b, const char* e) {
    skipUntil_ = b;
    // A lead byte at p: its whole line is checked once.
    auto at = [&](const char* p, const char* chunk) -> bool {
        if (p < skipUntil_) return true;
        const char* ls = p;
        while (ls > b && !isTerm(ls[-1])) --ls;
        const char* le = p;
        while (le < e && !isTerm(*le)) ++le;
        skipUntil_ = le;
        return candidate(ls, le, chunk, lines);
    };
    if (fullScan_) return eachLine(b, e, [&](const char* ls, const char* le) { return candidate(ls, le, le, lines); });
    return scan(b, e, leads_, at);
}

// Calls at(p, chunk) for each byte of [b, e) that is one of the needles and
// counts the line ends in `lines` on the way, 64 bytes at a time; false as
// soon as at() is. The byte at e must be readable.
template <size_t N, class At>
bool Prefilter::scan(const char* b, const char* e, const unsigned char (&needles)[N], At&& at) {
    const char* p = b;
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    __m128i nv[N];
    for (size_t i = 0; i < N; ++i) nv[i] = _mm_set1_epi8(static_cast<char>(needles[i]));
    while (e - p >= 64) {
        uint64_t t = 0, r = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            t |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
                 << (16 * k);
            __m128i hit = _mm_cmpeq_epi8(v, nv[0]);
            for (size_t i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, nv[i]));
            r |= uint64_t(uint32_t(_mm_movemask_epi8(hit))) << (16 * k);
        }
        while (r) {
            int bit = __builtin_ctzll(r);
            r &= r - 1;
            if (!at(p + bit, p)) return false;
        }
        uint64_t next = (t >> 1) | (uint64_t(isTerm(p[64])) << 63);
        lines += __builtin_popcountll(~t & next);
        p += 64;
    }
#endif
    for (; p < e; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool hit = false;
        for (unsigned char n : needles) hit = hit || c == n;
        if (hit && !at(p, p)) return false;
        lines += int(!isTerm(p[0])) & int(isTerm(p[1]));
    }
    return true;
}

// Calls f(start, end) for each non-empty line of [b, e), counted in `lines`
// first; f returns false to stop.
template <class F>
bool Prefilter::eachLine(const char* b, const char* e, F&& f) {
    const char* p = b;
    while (p < e) {
        const char* q = p;
        while (q < e && !isTerm(*q)) ++q;
        if (q > p) {
            ++lines;
            if (!f(p, q)) return false;
        }
        if (q < e && q[0] == '\r' && q + 1 < e && q[1] == '\n') ++q;
        p = q + 1;
    }
    return true;
}

bool Prefilter::regionAll(const char* b, const char* e) {
    // `lines` already counts the line, so the chunk is the line's end.
    return eachLine(b, e, [&](const char* ls, const char* le) { return matched(ls, le, le, lines); });
}

bool Prefilter::regionWords(const char* b, const char* e) {
    const std::string& rw = words_[rareWord_];
    skipUntil_ = b;
    // One candidate byte at p: check the rarest word there, then the line.
    auto at = [&](const char* p, const char* chunk) -> bool {
        if (p < skipUntil_) return true;
        const char* s = p - rareOff_;
        if (s < b || size_t(e - s) < rw.size()) return true;
        for (size_t k = 0; k < rw.size(); ++k)
            if (up(s[k]) != static_cast<unsigned char>(rw[k])) return true;
        const char* ls = s;
        while (ls > b && !isTerm(ls[-1])) --ls;
        const char* le = s + rw.size();
        while (le < e && !isTerm(*le)) ++le;
        skipUntil_ = le;
        return candidate(ls, le, chunk, lines);
    };
    const unsigned char needles[2] = {rareLo_, rareUp_};
    return scan(b, e, needles, at);
}

bool Prefilter::region(const char* b, const char* e) {
    if (words_.empty()) return regionAll(b, e);
    return anyWide_ ? regionWide(b, e) : regionWords(b, e);
}

bool Prefilter::runIndexed(const std::string& listPath) {
    IndexedPass pass;
    pass.header = [&](std::string_view h) {
        out_.line(h);
        if (consumer_) consumer_->header(h);
    };
    // The record number is the count of lines read so far.
    pass.line = [&](std::string_view l, int64_t number) {
        const char* le = l.data() + l.size();
        return candidate(l.data(), le, le, number);
    };
    if (!RunIndexedPass(listPath, words_, pass)) return false;
    if (!stopped) lines = pass.totalRecords;
    return true;
}

bool Prefilter::run(const std::string& listPath) {
    if (!words_.empty() && runIndexed(listPath)) return true;
    uint64_t left = 0; // read at most the size the list has now
    int fd = OpenListFile(listPath, left);
    if (fd < 0) return false;
    constexpr size_t kPad = 16;
    constexpr size_t kMaxLine = size_t(64) << 20;
    // Blocks of 4 MB; a small list gets a buffer of its size (plus room to grow).
    size_t block = size_t(4) << 20;
    if (left < block / 2) block = std::max<size_t>(4096, size_t(left) * 2);
    std::vector<char> buf(block + kPad);
    size_t have = 0;
    bool eof = false, headerDone = false;
    for (;;) {
        if (!eof) {
            if (buf.size() - kPad - have < block / 2) buf.resize(std::max(buf.size() * 2, have + block + kPad));
            size_t want = size_t(std::min<uint64_t>(buf.size() - kPad - have, left));
            ssize_t n = want ? ::read(fd, buf.data() + have, want) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                eof = true;
            } else {
                have += size_t(n);
                left -= uint64_t(n);
            }
        }
        char* b = buf.data();
        // The complete lines: up to the last LF, else up to the last CR that
        // is not the final byte read (it may be the first half of CR LF); at
        // the end of the file, everything.
        size_t cut = have;
        if (!eof) {
            cut = 0;
            if (const void* lf = memrchr(b, '\n', have)) {
                cut = size_t(static_cast<const char*>(lf) - b) + 1;
            } else if (have > 1) {
                if (const void* cr = memrchr(b, '\r', have - 1)) cut = size_t(static_cast<const char*>(cr) - b) + 1;
            }
            if (cut == 0 && have >= kMaxLine) cut = have; // an endless line goes in pieces
            if (cut == 0) continue;
        }
        // The scan reads one byte past the region; past the data it must end a line.
        char saved = b[cut];
        if (cut == have) b[cut] = '\n';
        const char* start = b;
        const char* e = b + cut;
        if (!headerDone) {
            headerDone = true;
            const char* h = start;
            while (h < e && !isTerm(*h)) ++h;
            out_.line(std::string_view(start, size_t(h - start)));
            if (consumer_) consumer_->header(std::string_view(start, size_t(h - start)));
            if (h < e && h[0] == '\r' && h[1] == '\n') ++h;
            start = std::min(h + 1, e);
            if (!words_.empty()) chooseRareByte(start, std::min<size_t>(size_t(e - start), size_t(1) << 16));
        }
        bool go = region(start, e);
        b[cut] = saved;
        if (!go || eof) break;
        std::memmove(b, b + cut, have - cut);
        have -= cut;
    }
    ::close(fd);
    return true;
}

std::string FormatClock(const ClockTime& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hours, t.minutes, t.seconds);
    return buf;
}

int twoDigits(std::string_view s, size_t at) {
    if (s.size() < at + 2) return 0;
    int v = 0;
    for (size_t i = at; i < at + 2; ++i) {
        if (s[i] < '0' || s[i] > '9') return 0;
        v = v * 10 + (s[i] - '0');
    }
    return v;
}

// The type filter split once per search.
struct TypeMatcher {
    bool all = true;
    std::vector<std::string> entries;

    explicit TypeMatcher(std::string_view filter) {
        if (filter.empty()) return;
        all = false;
        std::vector<std::string> slots(16);
        splitTextIntoFields(slots, UCase(filter) + " ", 0, " ");
        for (size_t i = 0; i < 15; ++i) {
            std::string t = Trim(slots[i]);
            if (!t.empty()) entries.push_back(std::move(t));
        }
    }
    bool wanted(std::string_view path) const {
        if (all) return true;
        size_t dot = path.rfind('.');
        std::string_view ext = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
        for (const std::string& e : entries) {
            if (e.size() != ext.size() + 1 || e[0] != '.') continue;
            size_t k = 0;
            while (k < ext.size() && up(ext[k]) == static_cast<unsigned char>(e[k + 1])) ++k;
            if (k == ext.size()) return true;
        }
        return false;
    }
};

bool fileExists(const std::string& path) {
    FileStat st;
    return platform().fileStat(path, st) && st.exists;
}

// The day of a file's modification; 30 December 1899 when it cannot be read.
DateTime fileDay(const std::string& path) {
    FileStat st;
    if (platform().fileStat(path, st) && st.exists) return DateTime::fromTimeT(st.modified, true).dateOnly();
    return DateTime{1899, 12, 30, 0, 0, 0};
}

std::string dayText(const DateTime& t) { return formatDate(t, "yyyymmdd"); }

// RenderResults' loop, fed line by line: the filters, the existence check
// and the page, up to the limit.
class Renderer final : public MatchConsumer {
public:
    Renderer(const RenderParams& p, Sink& page, const std::function<void(const ResultEntry&)>& onResult,
             const std::string* foldersText)
        : p_(p), page_(page), onResult_(onResult), types_(p.typeFilter),
          fromText_(formatDate(p.from, "yyyy-mm-dd hh:mm")), toText_(formatDate(p.to, "yyyy-mm-dd hh:mm")),
          fromDay_(dayText(p.from)), toDay_(dayText(p.to)), sameInstant_(p.from == p.to) {
        owner_ = p.owner == "[any user]" ? std::string_view() : std::string_view(p.owner);
        if (page_.active()) {
            std::string& o = page_.buf();
            AppendPageHead(o, p.searchText, p.description);
            if (p.showFolders)
                AppendFoldersBox(o, p.searchText,
                                 foldersText ? BuildFolderLinksFromText(*foldersText) : BuildFolderLinks(p.foldersPath));
            if (p.style == kStyleTable) AppendTableHead(o);
            page_.maybeFlush();
        }
        host().setBusy(true);
    }

    void header(std::string_view first) override { hasFields_ = HasListHeader(first); }

    // False once the limit is reached.
    bool line(std::string_view l) override {
        std::string_view date;
        path_.clear();
        if (hasFields_) {
            rec_.parse(l);
            rec_.appendFullPath(path_);
            date = rec_.field(kFieldModified);
            if (!owner_.empty()) {
                std::string_view o = rec_.field(kFieldOwner);
                if (o != owner_ && !iequals(o, "EVERYONE")) return true;
            }
        } else {
            if (!owner_.empty()) return true;
            path_.assign(l);
        }
        if (path_.empty() || !types_.wanted(path_)) return true;
        bool inRange = hasFields_ ? dateInRange(date) : fileDayInRange(path_);
        if (p_.debugMode)
            debugLog("DoesFileHaveCorrectDateRange [" + std::string(date) + "] is " + (inRange ? "True" : "False") +
                     " for " + path_);
        if (!inRange) return true;
        if (fileExists(path_)) {
            ++counts.count;
            host().doEvents();
            std::string_view folder = hasFields_ ? rec_.field(kFieldFolder) : std::string_view();
            std::string_view name = hasFields_ ? rec_.field(kFieldName) : std::string_view();
            std::string_view size = hasFields_ ? rec_.field(kFieldSize) : std::string_view();
            std::string_view owner = hasFields_ ? rec_.field(kFieldOwner) : std::string_view();
            if (page_.active()) {
                std::string& o = page_.buf();
                AppendResultEntry(o, folder, name, path_, p_.style, date, size, owner, p_.previewSize);
                o.append("\r\n");
                page_.maybeFlush();
            }
            if (onResult_)
                onResult_(ResultEntry{path_, std::string(name), std::string(folder), std::string(size),
                                      std::string(date), std::string(owner)});
            if (p_.limit > 0 && counts.count >= p_.limit) return false;
        } else {
            ++counts.missing;
            if (p_.showMissing && page_.active()) {
                AppendMissingLine(page_.buf(), path_);
                page_.maybeFlush();
            }
        }
        return true;
    }

    // The foot's figures, when they are known only after the lines.
    void setFoot(int64_t total, const std::string& progressText) {
        p_.total = total;
        p_.progressText = progressText;
    }

    RenderCounts finish() {
        if (page_.active()) {
            std::string& o = page_.buf();
            if (p_.style == kStyleTable) AppendTableEnd(o);
            AppendPageFoot(o, counts.count, p_.total, UCase(p_.searchText), p_.listPath, p_.progressText);
        }
        page_.close();
        counts.pageWritten = !page_.failed();
        counts.pageError = page_.error();
        host().setCaption(ResultsCaption(counts.count));
        host().setBusy(false);
        return counts;
    }

    RenderCounts counts;

private:
    bool fileDayInRange(const std::string& path) const {
        std::string d = dayText(fileDay(path));
        return sameInstant_ ? d == fromDay_ : (fromDay_ <= d && d <= toDay_);
    }
    bool dateInRange(std::string_view d) const {
        if (d.empty()) return false;
        if (sameInstant_) return d == fromText_;
        return fromText_ <= d && d <= toText_;
    }

    RenderParams p_;
    Sink& page_;
    std::function<void(const ResultEntry&)> onResult_;
    TypeMatcher types_;
    std::string fromText_, toText_, fromDay_, toDay_;
    bool sameInstant_;
    std::string_view owner_;
    bool hasFields_ = false;
    Record rec_;
    std::string path_;
};

// The folder field of a record line: between its second and third separators.
std::string_view folderColumn(std::string_view l) {
    size_t a = l.find(kFieldSep);
    if (a == std::string_view::npos) return {};
    size_t b = l.find(kFieldSep, a + 1);
    if (b == std::string_view::npos) return {};
    size_t c = l.find(kFieldSep, b + 1);
    if (c == std::string_view::npos) return {};
    return l.substr(b + 1, c - b - 1);
}

// The folders of pre-filtered lines, each once, in order, one a line.
std::string foldersOf(std::string_view lines) {
    std::string out;
    std::unordered_set<std::string_view> seen;
    forEachLine(lines, [&](std::string_view l) {
        std::string_view f = folderColumn(l);
        if (!f.empty() && seen.insert(f).second) {
            out.append(f);
            out.append("\r\n");
        }
        return true;
    });
    return out;
}

// Feeds the lines of a file, or of a text in memory, to a renderer: the
// first line as the header.
void feedLines(const std::string& inputPath, const std::string_view* inputText, MatchConsumer& r) {
    bool first = true;
    auto feed = [&](std::string_view l) {
        if (first) {
            first = false;
            r.header(l);
            return true;
        }
        return r.line(l);
    };
    if (inputText) {
        forEachLine(*inputText, feed);
    } else {
        LineReader in(inputPath);
        std::string_view l;
        while (in.next(l))
            if (!feed(l)) break;
    }
}

} // namespace

// ---- Public operations --------------------------------------------------------

std::vector<std::string> SearchWords(std::string_view searchText) {
    std::vector<std::string> slots(10);
    splitTextIntoFields(slots, UCase(searchText) + " ", 0, " ");
    std::vector<std::string> words;
    for (std::string& s : slots) {
        if (Trim(s).empty()) break;
        words.push_back(std::move(s));
    }
    return words;
}

bool LineHasAllWords(const std::vector<std::string>& words, size_t wordCount, std::string_view upperLine) {
    if (wordCount > words.size()) {
        debugLog("ErrorFindString - 9 Subscript out of range");
        return false;
    }
    for (size_t i = 0; i < wordCount; ++i)
        if (upperLine.find(words[i]) == std::string_view::npos) return false;
    return true;
}

// The label a finished pre-filter leaves.
static std::string prefilterDoneText(const Prefilter& pf) {
    return (pf.stopped ? " (Found first " : " (Found a total of ") + formatInt(pf.lines, "###,###,###") + " files.)";
}

static int64_t prefilterInto(std::string_view searchText, const std::string& listPath, Sink& out,
                             const ProgressFn& progress, int64_t limit, std::string* progressText) {
    std::vector<std::string> words = SearchWords(searchText);
    Prefilter pf(words, out, progress, limit);
    if (!pf.run(listPath)) return 0;
    out.close();
    setLabel(progress, progressText, prefilterDoneText(pf));
    return pf.matches;
}

int64_t PrefilterToBuffer(std::string_view searchText, const std::string& listPath, std::string& out,
                          const ProgressFn& progress, int64_t limit, std::string* progressText) {
    out.clear();
    Sink sink(&out);
    return prefilterInto(searchText, listPath, sink, progress, limit, progressText);
}

int64_t PrefilterList(std::string& searchText, const std::string& listPath, const std::string& outPath,
                      const ProgressFn& progress, int64_t limit) {
    searchText = UCase(searchText);
    Sink sink;
    if (!sink.openFile(outPath)) return 0;
    return prefilterInto(searchText, listPath, sink, progress, limit, nullptr);
}

bool IsWantedFileType(std::string_view path, std::string_view typeFilter) {
    return TypeMatcher(typeFilter).wanted(path);
}

bool DoesFileHaveCorrectDateRange(std::string_view dateText, const DateTime& from, const DateTime& to) {
    if (dateText.empty()) return false;
    std::string f = formatDate(from, "yyyy-mm-dd hh:mm");
    if (from == to) return dateText == f;
    std::string t = formatDate(to, "yyyy-mm-dd hh:mm");
    return f <= dateText && dateText <= t;
}

bool IsFileDayInRange(const std::string& path, const DateTime& from, const DateTime& to) {
    std::string d = dayText(fileDay(path)), f = dayText(from);
    if (from != to) return f <= d && d <= dayText(to);
    return d == f;
}

void ExtractFolderColumn(const std::string& inputPath, const std::string& outputPath) {
    Sink out;
    if (!out.openFile(outputPath)) return;
    LineReader in(inputPath);
    std::string_view l;
    while (in.next(l)) out.line(folderColumn(l));
}

void RemoveDuplicateLines(const std::string& filePath, bool caseSensitive, const std::string& progressText,
                          const ProgressFn& progress) {
    dr::RemoveDuplicateLines(filePath, caseSensitive, progressText, progress, nullptr, PageWriteOptions());
}

ClockTime ClockDifference(std::string_view startClock, std::string_view endClock) {
    ClockTime t;
    t.hours = twoDigits(endClock, 0) - twoDigits(startClock, 0);
    t.minutes = twoDigits(endClock, 3) - twoDigits(startClock, 3);
    t.seconds = twoDigits(endClock, 6) - twoDigits(startClock, 6);
    if (t.seconds < 0) t.seconds += 60, --t.minutes;
    if (t.minutes < 0) t.minutes += 60, --t.hours;
    if (t.hours < 0) t.hours += 24; // past midnight
    return t;
}

SearchRequest SearchRequest::forWindow() {
    SearchRequest r;
    r.workPath = rt().sideFile(kWorkResults);
    r.foldersPath = rt().sideFile(kWorkFolders);
    r.pagePath = rt().sideFile(kResultsPage);
    return r;
}

RenderCounts RenderLines(std::string_view input, const RenderParams& p, std::string* page,
                         const std::function<void(const ResultEntry&)>& onResult) {
    Sink out(page);
    Renderer r(p, out, onResult, nullptr);
    feedLines({}, &input, r);
    return r.finish();
}

int64_t RenderResults(const std::string& inputPath, const std::string& outputPath, const RenderParams& p,
                      const std::function<void(const ResultEntry&)>& onResult, RenderCounts* counts) {
    Sink out;
    if (!outputPath.empty()) out.openFile(outputPath);
    Renderer r(p, out, onResult, nullptr);
    feedLines(inputPath, nullptr, r);
    RenderCounts c = r.finish();
    if (counts) *counts = c;
    return c.count;
}

// The list file for a combo entry: name + ".DR", or the name with the
// extension in another case as it stands on disk.
static std::string listPathFor(const std::string& name) {
    std::string p = rt().sideFile(name + ".DR");
    if (fileExists(p)) return p;
    std::string found;
    platform().listFolder(rt().programFolder, false, [&](const Platform::DirEntry& e) {
        std::string_view n(e.name, e.nameLen);
        if (n.size() == name.size() + 3 && n.substr(0, name.size()) == name && iequals(n.substr(name.size()), ".DR")) {
            found = rt().sideFile(std::string(n));
            return false;
        }
        return true;
    });
    return found.empty() ? p : found;
}

SearchOutcome RunSearch(const SearchRequest& req) {
    SearchOutcome out;
    const std::string startClock = formatDate(now(), "hh:mm:ss");
    const bool allTypes = req.typeText == kAllFileTypes;
    const bool anyTime = req.rangeText == kAtAnyTime;
    const bool anyUser = req.owner == "[any user]";
    const char* kTitle = "No Dirrolls Available";

    if (req.listName.empty()) {
        host().message("There are no Dirrolls available - please run Dirroll.exe, or update dirrolls from your Server "
                       "path",
                       kTitle, Buttons::OK, Icon::Critical);
        out.status = SearchOutcome::Status::NoLists;
        return out;
    }
    out.listPath = req.listPath.empty() ? listPathFor(req.listName) : req.listPath;
    if (!fileExists(out.listPath)) {
        host().message("The Dirroll '" + out.listPath +
                           "' is invalid. Please run Dirroll.exe, or update dirrolls from your Server path",
                       kTitle, Buttons::OK, Icon::Critical);
        out.status = SearchOutcome::Status::InvalidList;
        return out;
    }

    std::string label;
    auto show = [&](const std::string& text) { setLabel(req.progress, &label, text); };
    out.description = "Searching in " + req.listName + " for " + req.typeText + " containing '" + req.searchText + "'";
    show(out.description);
    host().repaint();
    out.description += " modified by " + req.owner + " " + req.rangeText;
    if (req.debugMode) debugLog("TIMING " + out.description);

    bool showFolders = req.showFolders && !req.searchText.empty();
    FileStat st;
    int64_t listSize = platform().fileStat(out.listPath, st) ? int64_t(st.size) : 0;
    if (req.askQuestions && listSize > 10000000 && req.searchText.size() < 4) {
        Answer a = host().message("The dirroll is " + formatDouble(double(listSize) / 1000000.0, "###.#") +
                                      " MBytes so a short search may take a long time.\r\nDo you want to continue?",
                                  "Short search will take a long time - Continue?", Buttons::YesNo);
        if (a == Answer::No) {
            out.status = SearchOutcome::Status::Cancelled;
            return out;
        }
    }
    if (req.askQuestions && req.searchText.size() < 5 && showFolders) {
        Answer a = host().message("Do you want to turn off 'Show Folders' for this search? (it may take a long time)",
                                  "Warning", Buttons::YesNoCancel);
        if (a == Answer::Cancel) {
            out.status = SearchOutcome::Status::Cancelled;
            return out;
        }
        if (a == Answer::Yes) showFolders = false;
    }

    host().setBusy(true);
    if (req.debugMode) {
        debugLog("-------------------------------------");
        debugLog(" Searching for '" + req.searchText + "'");
        debugLog("cmbDateRange = " + req.rangeText);
        debugLog("cmbUser      = " + req.owner);
        debugLog("cmbDirroll  = " + req.listName);
        debugLog("cmbType      = " + req.typeText);
    }

    RenderParams p;
    p.searchText = req.searchText;
    p.description = out.description;
    p.listPath = out.listPath;
    p.typeFilter = req.typeFilter;
    p.owner = req.owner;
    p.from = req.from;
    p.to = req.to;
    p.style = req.style;
    p.limit = req.maxResults;
    p.previewSize = req.previewSize;
    p.showMissing = req.showMissing;
    p.showFolders = showFolders;
    p.debugMode = req.debugMode;
    p.foldersPath = req.foldersPath;
    auto collect = [&](const ResultEntry& e) {
        if (req.onResult)
            req.onResult(e);
        else
            out.results.push_back(e);
    };

    // One pass: the pre-filter hands each line holding the words to the
    // filters, the existence check and the page, and stops when the page
    // has its limit of results, so the first N results are the first N
    // records that pass everything. Nothing grows with the number of results.
    // An empty search text has no words: every record goes to the filters,
    // and the label keeps the description.
    const bool toFiles = !req.workPath.empty();
    const std::vector<std::string> words = SearchWords(req.searchText);
    const ProgressFn passLabel = req.searchText.empty() ? ProgressFn() : ProgressFn(show);
    // With Show Folders the lines also stay in memory for the second pass.
    std::string kept;
    Sink work(showFolders ? &kept : nullptr);
    if (toFiles) work.openFile(req.workPath); // a failure is logged when it is closed
    std::string* pageMem = req.pageInMemory ? &out.page : nullptr;
    Sink page(pageMem);
    if (!req.pagePath.empty()) page.openFile(req.pagePath, req.pageOptions);

    auto pass = [&](MatchConsumer& consumer) {
        Prefilter pf(words, work, passLabel, 0, &consumer);
        if (pf.run(out.listPath)) {
            if (!req.searchText.empty()) {
                out.total = pf.matches;
                show(prefilterDoneText(pf));
            }
        } else if (!req.searchText.empty()) {
            out.total = 0;
        }
        if (!work.close()) debugLog("Search could not write " + req.workPath + ": " + work.error());
        if (!req.searchText.empty() && !showFolders && allTypes && anyTime && anyUser) out.total = -1;
        out.progressText = label;
    };

    RenderCounts c;
    if (!showFolders) {
        Renderer r(p, page, collect, nullptr);
        pass(r);
        show("Formatting Results");
        host().repaint();
        r.setFoot(out.total, out.progressText);
        c = r.finish();
    } else {
        // The folders box stands before the entries: a first pass finds where
        // the search stops (the filters without a page), then the folders of
        // those lines, then the page from them.
        RenderParams probeParams = p;
        probeParams.debugMode = false;
        probeParams.showFolders = false;
        Sink none;
        Renderer probe(probeParams, none, {}, nullptr);
        pass(probe);
        std::string folderLines;
        const bool foldersInMemory = !toFiles || req.foldersPath.empty();
        if (foldersInMemory) {
            folderLines = foldersOf(kept);
        } else {
            ExtractFolderColumn(req.workPath, req.foldersPath);
            RemoveDuplicateLines(req.foldersPath, true, "Getting Folder List ", show);
        }
        show("Formatting Results");
        host().repaint();
        p.total = out.total;
        p.progressText = out.progressText;
        Renderer r(p, page, collect, foldersInMemory ? &folderLines : nullptr);
        std::string_view text(kept);
        feedLines({}, &text, r);
        c = r.finish();
    }
    out.count = c.count;
    out.missing = c.missing;
    out.pageWritten = c.pageWritten;
    out.pageError = c.pageError;
    out.caption = ResultsCaption(c.count);

    ClockTime elapsed = ClockDifference(startClock, formatDate(now(), "hh:mm:ss"));
    int64_t secs = elapsed.totalSeconds();
    if (req.debugMode) {
        debugLog("TIMING - Finished saving files to " + req.pagePath);
        if (secs != 0)
            debugLog("STATS - " + formatInt(c.count, "###,###,###") + " of " + formatInt(out.total, "###,###,###") +
                     " files in " + FormatClock(elapsed) + " = " +
                     formatDouble(double(c.count) / double(secs), "#,##0.#####") + " files/second");
        else
            debugLog("STATS - " + formatInt(c.count, "###,###,###") + " of " + formatInt(out.total, "###,###,###") +
                     " files in under one second");
    }
    host().setBusy(false);
    return out;
}

} // namespace dr::client
