#include "client/search.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_set>

#include "client/indexed_search.h"
#include "client/line_scan.h"
#include "common/fold.h"
#include "client/record.h"
#include "client/results_page.h"
#include "common/format.h"
#include "common/duplicate_lines.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/split.h"
#include "common/text.h"
#include "platform/mapped_file.h"

namespace dr::client {

namespace {

constexpr size_t kFlushAt = size_t(1) << 20;
constexpr int64_t kProgressEvery = 37;

using detail::isTerm;
using detail::up;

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

// ---- The pre-filter's pass over a list -------------------------------------

// What the pre-filter hands each line holding all words to: the filters and
// the page, so that the search stops once the page has its results.
class MatchConsumer {
public:
    virtual ~MatchConsumer() = default;
    virtual void header(std::string_view firstLine) = 0;
    // False once no more lines are wanted.
    virtual bool line(std::string_view l) = 0;
};

// The list is mapped and scanned in parts of whole lines. The first part is
// scanned and handed on directly, so a limited search ends within it; past
// it a helper thread scans every other part ahead into a small buffer of
// lines, which this thread hands on in list order between its own parts.
class Prefilter final : public HitSink {
public:
    // Stops after limit + 1 matches when limit > 0, and when the consumer
    // wants no more.
    Prefilter(const std::vector<std::string>& words, Sink& out, const ProgressFn& progress, int64_t limit,
              MatchConsumer* consumer = nullptr)
        : matcher_(words, scanPlan().isa), out_(out), progress_(progress), limit_(limit), consumer_(consumer) {}

    // Returns false when the list cannot be opened.
    bool run(const std::string& listPath);
    // The same pass over the candidate lines of the list's index; false,
    // having done nothing, when the index cannot serve.
    bool runIndexed(const std::string& listPath);

    int64_t lines = 0, matches = 0;
    bool stopped = false;

private:
    bool hit(const LineHit& h) override { return matched(h, 0); }
    // A line holding all words, numbered from `base`: true to go on.
    bool matched(const LineHit& h, int64_t base);
    // The lines of [b, e), whose byte at e is a line end.
    bool body(const char* b, const char* e);

    LineMatcher matcher_;
    Sink& out_;
    const ProgressFn& progress_;
    int64_t limit_;
    MatchConsumer* consumer_;
    MappedFile* list_ = nullptr;
    // After an indexed pass that failed part way: its header and matches
    // were handed on, and the whole list's first `skip_` matches are those.
    bool headerSent_ = false;
    int64_t skip_ = 0;
};

bool Prefilter::matched(const LineHit& h, int64_t base) {
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    const std::string_view l = h.line();
    out_.line(l);
    ++matches;
    bool stop = (limit_ > 0 && matches > limit_) || (consumer_ && !consumer_->line(l));
    if (stop || matches % kProgressEvery == 0) {
        int64_t at = base + h.lineNumber();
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

bool Prefilter::body(const char* b, const char* e) {
    const ScanPlan& plan = scanPlan();
    const size_t part = std::max<size_t>(plan.partBytes, 1);
    // Part ends: a line end at least `part` bytes on; the byte at each end
    // is that line end, so every part is a region the matcher can scan.
    auto partEnd = [&](const char* from) {
        if (size_t(e - from) <= part) return e;
        const char* x = from + part;
        while (x < e && !isTerm(*x)) ++x;
        return x;
    };
    // A part handed on is let go, so memory stays flat however long the list.
    auto own = [&](const char* from, const char* to) {
        bool go = matcher_.scan(from, to, *this, lines);
        list_->release(from, to);
        return go;
    };
    const char* firstEnd = partEnd(b);
    if (!own(b, firstEnd)) return false;
    if (firstEnd == e) return true;
    if (plan.threads < 2) {
        for (const char* from = firstEnd; from < e;) {
            const char* to = partEnd(from);
            if (!own(from, to)) return false;
            from = to;
        }
        return true;
    }

    // Parts 1, 3, 5, ... here; 2, 4, 6, ... by the helper, at most two ahead.
    struct Slot {
        std::vector<LineHit> hits;
        int64_t lines = 0;
        bool ready = false;
    };
    Slot slots[2];
    std::mutex mu;
    std::condition_variable cv;
    std::atomic<bool> quit{false};
    struct Collect final : HitSink {
        explicit Collect(std::vector<LineHit>& to, const std::atomic<bool>& quit) : to(to), quit(quit) {}
        bool hit(const LineHit& h) override {
            to.push_back(h);
            return !quit.load(std::memory_order_relaxed);
        }
        std::vector<LineHit>& to;
        const std::atomic<bool>& quit;
    };
    auto helper = [&] {
        const char* from = partEnd(firstEnd);
        for (size_t n = 0; from < e; ++n) {
            const char* to = partEnd(from);
            Slot& s = slots[n % 2];
            {
                std::unique_lock<std::mutex> lk(mu);
                cv.wait(lk, [&] { return quit || !s.ready; });
                if (quit) return;
            }
            s.hits.clear();
            s.lines = 0;
            Collect c(s.hits, quit);
            matcher_.scan(from, to, c, s.lines);
            {
                std::lock_guard<std::mutex> lk(mu);
                s.ready = true;
            }
            cv.notify_all();
            from = to < e ? partEnd(to) : e;
        }
    };
    std::thread worker(helper);
    // The helper ends whatever way this thread leaves.
    struct Join {
        std::thread& t;
        std::mutex& mu;
        std::condition_variable& cv;
        std::atomic<bool>& quit;
        ~Join() {
            {
                std::lock_guard<std::mutex> lk(mu);
                quit = true;
            }
            cv.notify_all();
            t.join();
        }
    } join{worker, mu, cv, quit};

    const char* from = firstEnd;
    for (size_t n = 0; from < e; ++n) {
        const char* to = partEnd(from);
        if (!own(from, to)) return false;
        if (to == e) break;
        Slot& s = slots[n % 2];
        {
            std::unique_lock<std::mutex> lk(mu);
            cv.wait(lk, [&] { return s.ready; });
        }
        for (const LineHit& h : s.hits)
            if (!matched(h, lines)) return false;
        lines += s.lines;
        const char* next = partEnd(to);
        list_->release(to, next);
        {
            std::lock_guard<std::mutex> lk(mu);
            s.ready = false;
        }
        cv.notify_all();
        from = next;
    }
    return true;
}

bool Prefilter::runIndexed(const std::string& listPath) {
    IndexedPass pass;
    pass.header = [&](std::string_view h) {
        out_.line(h);
        if (consumer_) consumer_->header(h);
        headerSent_ = true;
    };
    // A candidate holds every trigram of the words; the matcher's own rule decides.
    pass.line = [&](std::string_view l, int64_t number) {
        if (!matcher_.lineMatches(l)) return true;
        const char* le = l.data() + l.size();
        return matched(LineHit{l.data(), le, le, number}, 0);
    };
    if (!RunIndexedPass(listPath, matcher_.words(), pass)) {
        skip_ = matches;
        return false;
    }
    if (!stopped) lines = pass.totalRecords;
    return true;
}

bool Prefilter::run(const std::string& listPath) {
    if (!matcher_.words().empty() && runIndexed(listPath)) return true;
    MappedFile list;
    if (!(scanPlan().map ? list.open(listPath) : list.openRead(listPath))) return false;
    list_ = &list;
    const char* d = list.data();
    const size_t n = list.size();
    // The body ends at the last line end, whose byte the scan may read; a
    // last line without one is scanned from a copy followed by one.
    size_t bodyEnd = n;
    while (bodyEnd > 0 && !isTerm(d[bodyEnd - 1])) --bodyEnd;
    std::string tail(d + bodyEnd, n - bodyEnd);
    tail.push_back('\n');
    const char* tb = tail.data();
    const char* te = tb + tail.size() - 1;
    // Where the body's scan stops: at its last line end.
    const char* e = bodyEnd > 0 ? d + bodyEnd - 1 : d;

    // The header: the first line, wherever it ends.
    const char* start = d;
    std::string_view head;
    if (bodyEnd == 0) {
        const char* h = tb;
        while (h < te && !isTerm(*h)) ++h;
        head = std::string_view(tb, size_t(h - tb));
        tb = te; // a list of one line has nothing more
        start = e;
    } else {
        const char* h = d;
        while (!isTerm(*h)) ++h;
        head = std::string_view(d, size_t(h - d));
        if (h[0] == '\r' && h + 1 < d + n && h[1] == '\n') ++h;
        start = std::min(h + 1, e);
    }
    if (!headerSent_) {
        out_.line(head);
        if (consumer_) consumer_->header(head);
    }
    if (start < e)
        matcher_.learn(start, std::min<size_t>(size_t(e - start), size_t(1) << 16));
    else
        matcher_.learn(tb, size_t(te - tb));
    if (start < e && !body(start, e)) return true;
    if (tb < te) matcher_.scan(tb, te, *this, lines);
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
        std::string_view folder = hasFields_ ? rec_.field(kFieldFolder) : std::string_view();
        if (exists(folder)) {
            ++counts.count;
            host().doEvents();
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

    // Whether the record's file (path_) is there. A list holds a folder's
    // files together: once a missing file's folder is found gone too, the
    // rest of that folder's files need no look of their own.
    bool exists(std::string_view folder) {
        if (!folder.empty() && folder == lastFolder_ && !lastFolderThere_) return false;
        if (fileExists(path_)) return true;
        if (!folder.empty() && folder != lastFolder_) {
            lastFolder_.assign(folder);
            lastFolderThere_ = fileExists(lastFolder_);
        }
        return false;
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
    std::string lastFolder_; // the folder of the last missing file, and whether it is there
    bool lastFolderThere_ = true;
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

ScanPlan& scanPlan() {
    static ScanPlan plan = [] {
        ScanPlan p;
        p.threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
        return p;
    }();
    return plan;
}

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
