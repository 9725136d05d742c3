#include "dirroll/core/listing.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "common/format.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "dirroll/core/extra_info.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/saved_list.h"
#include "platform/datetime.h"

namespace dr::roll {

namespace {

const char* const kCRLF = "\r\n";

inline char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string dmy(const DateTime& t) { return formatDate(t, "d-MMM-yyyy"); }

int dayKey(const DateTime& t) { return t.year * 10000 + t.month * 100 + t.day; }

// Writes a small file whole; failures are ignored (the run goes on).
void writeSmallFile(const std::string& path, const std::string& text) {
    AtomicFile f;
    if (!f.open(path)) return;
    f.write(text);
    f.commit();
}

std::string halfQuestion(int64_t i, int64_t n) {
    return "Dirroll has only listed the appropriate files from  " + std::to_string(i) + " out of  " +
           std::to_string(n) + " folders." + kCRLF + "Do you want to halt the operation ?";
}

// Asks whether to halt; No clears the flag. True means halt.
bool confirmHalt(MainModel& m, const std::string& question) {
    Answer a = rt().host->message(question, "Halt during Refresh?", Buttons::YesNo, Icon::Question);
    if (a == Answer::Yes) return true;
    m.setHalt(false);
    return false;
}

bool badName(std::string_view name) {
    for (char c : name)
        if (c == '\r' || c == '\n' || c == '\x1f') return true;
    return false;
}

std::string printable(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c == '\r' || c == '\n' || c == '\x1f') c = '?';
    return out;
}

} // namespace

std::string GroupDigits(uint64_t n, bool zeroAsDigit) {
    if (n == 0) return zeroAsDigit ? "0" : "";
    char digits[24];
    int len = 0;
    while (n) {
        digits[len++] = static_cast<char>('0' + n % 10);
        n /= 10;
    }
    std::string out;
    out.reserve(static_cast<size_t>(len + len / 3));
    for (int i = len - 1; i >= 0; --i) {
        out.push_back(digits[i]);
        if (i > 0 && i % 3 == 0) out.push_back(',');
    }
    return out;
}

std::string FormatSize(uint64_t bytes, int width) {
    std::string s = GroupDigits(bytes);
    if (s.empty()) s = "0";
    if (static_cast<int64_t>(s.size()) <= width) s.insert(0, static_cast<size_t>(width) + 1 - s.size(), ' ');
    return s;
}

std::string FormatSize(std::string_view text, int width) {
    // A number with separators is regrouped; any other text keeps its form.
    size_t a = text.find_first_not_of(' ');
    size_t b = text.find_last_not_of(' ');
    std::string_view t = a == std::string_view::npos ? std::string_view() : text.substr(a, b - a + 1);
    bool numeric = !t.empty() && std::any_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
                   std::all_of(t.begin(), t.end(), [](char c) { return (c >= '0' && c <= '9') || c == ','; });
    if (numeric || t.empty()) return FormatSize(SizeTextValue(t), width);
    std::string s(t);
    if (static_cast<int64_t>(s.size()) <= width) s.insert(0, static_cast<size_t>(width) + 1 - s.size(), ' ');
    return s;
}

std::vector<std::string> BuildPatternTable(const std::vector<std::string>& patterns) {
    std::vector<std::string> table;
    for (const std::string& p : patterns) {
        if (p.empty()) continue;
        table.push_back(p.find('.') == std::string::npos ? "*." + p : p);
    }
    return table;
}

bool GlobMatch(std::string_view pat, std::string_view name) {
    // Iterative '*' matching with one backtrack point; '?' is any one character.
    size_t p = 0, n = 0, star = std::string_view::npos, mark = 0;
    while (n < name.size()) {
        if (p < pat.size() && pat[p] == '*') {
            star = p++;
            mark = n;
        } else if (p < pat.size() && (pat[p] == '?' || upper(pat[p]) == upper(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pat.size() && pat[p] == '*') ++p;
    return p == pat.size();
}

bool MatchesFilePattern(std::string_view name, const std::vector<std::string>& table) {
    for (const std::string& p : table) {
        if (p.empty()) continue;
        if (p == "*.*" || GlobMatch(p, name)) return true;
    }
    return false;
}

bool InDateRange(const DateTime& modified, const DateTime& from, const DateTime& to) {
    int d = dayKey(modified);
    return d >= dayKey(from) && d <= dayKey(to);
}

bool InDateRange(const std::string& path, const DateTime& from, const DateTime& to) {
    FileStat st;
    DateTime when{1899, 12, 30, 0, 0, 0};
    if (platform().fileStat(path, st) && st.exists) when = DateTime::fromTimeT(st.modified, true);
    return InDateRange(when, from, to);
}

ListingInput InputFromModel(const MainModel& m) {
    ListingInput in;
    in.from = m.dtFrom;
    in.to = m.dtTo;
    in.folders = m.lstPath.items();
    in.patterns = m.lstXtn.items();
    in.exclusions = m.lvExclude;
    return in;
}

std::string FixedListHeader(const DateTime& t) {
    return ";DR formatted list of files created by Vaultrel - " + formatDate(t, "DDD, dd/m/yyyy hh:mm:ss");
}

// ---- Folder trees -----------------------------------------------------------

namespace {

// A folder left out because it cannot be read: logged with the reason, counted.
void skipUnreadable(MainModel& m, const std::string& folder, const std::string& why) {
    ++m.skippedFolders;
    WriteLogLine("Folder left out of the list (it could not be read: " + why + "): " + printable(folder), 0);
}

// The regular files the tree walks found, kept for the scan so that no folder
// is listed twice. Names lie in large chunks in walk order; the scan frees
// the chunks behind it.
class WalkedFiles {
public:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    size_t add(std::string_view names) {
        if (chunks_.empty() || used_ + names.size() > capacity_) {
            capacity_ = std::max(kChunk, names.size());
            chunks_.emplace_back(new char[capacity_]);
            used_ = 0;
        }
        if (!names.empty()) std::memcpy(chunks_.back().get() + used_, names.data(), names.size());
        spans_.push_back({chunks_.size() - 1, used_, names.size()});
        used_ += names.size();
        files_ += static_cast<size_t>(std::count(names.begin(), names.end(), '\0'));
        return spans_.size() - 1;
    }
    // How many files the walks found.
    size_t files() const { return files_; }
    std::string_view names(size_t id) const {
        const Span& s = spans_[id];
        return std::string_view(chunks_[s.chunk].get() + s.offset, s.size);
    }
    // Frees the chunks before the one that holds this folder's names.
    void releaseBefore(size_t id) {
        for (size_t k = released_; k < spans_[id].chunk; ++k) chunks_[k].reset();
        released_ = std::max(released_, spans_[id].chunk);
    }

private:
    static constexpr size_t kChunk = 1 << 20;
    struct Span {
        size_t chunk, offset, size;
    };
    std::vector<std::unique_ptr<char[]>> chunks_;
    std::vector<Span> spans_;
    size_t capacity_ = 0, used_ = 0, released_ = 0, files_ = 0;
};

// Removes the folders that contain an exclusion text; `ids`, when given,
// stays parallel to `actual`.
void applyExclusions(std::vector<std::string>& actual, const std::vector<std::string>& exclusions,
                     std::vector<size_t>* ids = nullptr) {
    for (const std::string& x : exclusions) {
        if (x.empty()) continue;
        size_t kept = 0;
        for (size_t i = 0; i < actual.size(); ++i) {
            // Tree folders come without their '/': "/backup/" names them too.
            const std::string& f = actual[i];
            const bool slash = !f.empty() && f.back() == '/';
            if ((slash ? f : f + '/').find(x) != std::string::npos) continue;
            if (kept != i) {
                actual[kept] = std::move(actual[i]);
                if (ids) (*ids)[kept] = (*ids)[i];
            }
            ++kept;
        }
        actual.resize(kept);
        if (ids) ids->resize(kept);
    }
}

// ExpandPathList; with `walked`, the regular files of each tree folder are
// kept there and `ids` tells, for each folder of `actual`, where (kNone: a
// folder named as it is, not walked).
bool expandPaths(MainModel& m, const std::vector<std::string>& folders, std::vector<std::string>& actual,
                 const std::vector<std::string>& exclusions, bool oneFileSystem, WalkedFiles* walked,
                 std::vector<size_t>* ids, int helpers) {
    actual.clear();
    if (ids) ids->clear();
    bool completed = true;
    for (const std::string& entry : folders) {
        if (!entry.empty() && entry.back() == '*') {
            rt().host->setBusy(true);
            // Links below the folder are not entered; a halt ends the walk.
            walkFolderTreeWithFiles(
                entry.substr(0, entry.size() - 1),
                [&](const std::string& folder, std::string_view files) {
                    if (m.halted()) return false;
                    if (actual.empty() || actual.back() != folder) {
                        actual.push_back(folder);
                        if (ids) ids->push_back(walked ? walked->add(files) : WalkedFiles::kNone);
                    }
                    return true;
                },
                [&](const std::string& folder, const std::string& why) { skipUnreadable(m, folder, why); },
                oneFileSystem, helpers);
            pump(m);
            if (m.halted()) {
                rt().host->message("Halting before directory list can be retrieved");
                completed = false;
                break;
            }
        } else {
            actual.push_back(entry);
            if (ids) ids->push_back(WalkedFiles::kNone);
        }
    }
    applyExclusions(actual, exclusions, ids);
    m.changed(SpecPart::AllPaths);
    return completed;
}

} // namespace

bool ExpandPathList(MainModel& m, const std::vector<std::string>& folders, std::vector<std::string>& actual,
                    const std::vector<std::string>& exclusions, bool oneFileSystem) {
    return expandPaths(m, folders, actual, exclusions, oneFileSystem, nullptr, nullptr, 0);
}

// ---- Rows -------------------------------------------------------------------

namespace {

// The texts of the extra columns, when a run fills them with the row.
struct ExtraTexts {
    std::string_view created, accessed, artist, title, album;
};

// "yyyy-mm-dd hh:mm", without printf's cost for each of a million rows.
void modifiedText(const DateTime& t, char* out, size_t room) {
    char b[19];
    if (room >= 17 && dateDigits(t, b)) {
        std::memcpy(out, b, 16);
        out[16] = '\0';
        return;
    }
    std::snprintf(out, room, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour, t.minute);
}

void addRow(MainModel& m, std::string_view folder, std::string_view name, const FileFacts& facts, uint32_t colour,
            const ExtraTexts* extra) {
    FileList& files = m.files;
    // Type: the file name's extension, upper-cased; a dot in a folder name is no extension.
    static thread_local std::string type;
    type.assign(ExtensionOf(name));
    for (char& c : type) c = upper(c);

    files.totals.files += 1;
    files.totals.bytes += facts.size;

    std::string size = FormatSize(facts.size, 10);
    char when[32];
    modifiedText(facts.modified, when, sizeof when);

    FileList::Fields f{};
    f[Filename] = name;
    f[Path] = folder;
    f[Size] = size;
    f[Type] = type;
    f[Modified] = when;
    f[Owner] = facts.owner;
    if (extra) {
        f[Created] = extra->created;
        f[Accessed] = extra->accessed;
        f[Artist] = extra->artist;
        f[Title] = extra->title;
        f[Album] = extra->album;
    }
    try {
        files.append(f, colour);
    } catch (const std::bad_alloc&) {
        rt().host->message("Error adding a file to list - may be out of space");
    }
    int64_t n = files.totals.files;
    if (n == 33 || n == 133 || n == 433 || n == 933) pump(m);
}

bool isMp3Type(std::string_view name) {
    std::string_view x = ExtensionOf(name);
    return x.size() == 3 && upper(x[0]) == 'M' && upper(x[1]) == 'P' && x[2] == '3';
}

} // namespace

void AddFileRow(MainModel& m, std::string_view folder, std::string_view name, const FileFacts& facts,
                uint32_t colour) {
    addRow(m, folder, name, facts, colour, nullptr);
}

namespace {

enum class FolderEnd { Done, CannotOpen, Halted };

// Owners' names by uid for one run. Files of a folder mostly share an owner,
// so the last name found answers almost every file with one comparison.
class OwnerNames {
public:
    std::string_view of(uint32_t uid) {
        if (!known_ || uid != uid_) {
            name_ = platform().accountName(uid);
            uid_ = uid;
            known_ = true;
        }
        return name_;
    }

private:
    bool known_ = false;
    uint32_t uid_ = 0;
    std::string name_;
};

// What a run asks of each file, shared by every thread (read only).
struct ScanRules {
    const std::vector<std::string>* table = nullptr;
    int fromKey = 0, toKey = 0;
    bool extraInfo = false;
};

// One file that passed the pattern and date tests, as one look at it found it.
struct ScannedFile {
    uint32_t nameOff = 0, nameLen = 0;
    bool examined = false;   // its status could be read
    bool badName = false;    // left out: the name holds a line break or character 31
    uint64_t size = 0;
    DateTime modified;
    // With the extra columns: the Created and Accessed texts in FolderScan::names,
    // made by the thread that examined the file.
    uint32_t createdOff = 0, createdLen = 0, accessedOff = 0, accessedLen = 0;
    uint32_t uid = 0;
    int32_t tag = -1;        // its MP3 fields in FolderScan::tags
};

// The files of one folder that go into the list, in the file system's order.
struct FolderScan {
    bool opened = true;
    std::string why;         // when not opened
    std::string names;
    std::vector<ScannedFile> files;
    std::vector<Mp3Tag> tags;
    void clear() {
        opened = true;
        why.clear();
        names.clear();
        files.clear();
        tags.clear();
    }
};

std::string withSlash(const std::string& folder) { return folder.back() == '/' ? folder : folder + "/"; }

// Examines one folder's files: with the names its walk found (one statx-class
// call per matching file, no second listing) or, for a folder named as it
// is, by listing it. Touches neither the model nor the host, so any thread
// may run it with its own `times`; `stop` ends it early.
void scanFolder(const std::string& folder, const std::string& dir, const std::string_view* walkedNames,
                const ScanRules& rules, FolderScan& out, LocalTimes& times, const std::atomic<bool>& stop) {
    const std::vector<std::string>& table = *rules.table;
    std::string path;
    auto take = [&](std::string_view name, const FileStat* st) {
        ScannedFile f;
        if (st && st->exists) {
            f.examined = true;
            f.size = st->size;
            f.modified = times.of(st->modified);
            f.uid = st->uid;
        } else {
            f.modified = DateTime{1899, 12, 30, 0, 0, 0};
        }
        int d = dayKey(f.modified);
        if (d < rules.fromKey || d > rules.toKey) return;
        f.nameOff = static_cast<uint32_t>(out.names.size());
        f.nameLen = static_cast<uint32_t>(name.size());
        out.names.append(name);
        f.badName = badName(name);
        if (f.examined && !f.badName && rules.extraInfo) {
            f.createdOff = static_cast<uint32_t>(out.names.size());
            AppendCreatedText(out.names, st->hasCreated, st->created, &times);
            f.createdLen = static_cast<uint32_t>(out.names.size()) - f.createdOff;
            f.accessedOff = static_cast<uint32_t>(out.names.size());
            AppendAccessedText(out.names, st->accessed, &times);
            f.accessedLen = static_cast<uint32_t>(out.names.size()) - f.accessedOff;
        }
        if (!f.badName && rules.extraInfo && isMp3Type(name)) {
            path.assign(dir);
            path.append(name);
            // A missing tag leaves the fields empty.
            std::optional<Mp3Tag> tag = ReadMp3Fields(path);
            f.tag = static_cast<int32_t>(out.tags.size());
            out.tags.push_back(tag ? std::move(*tag) : Mp3Tag{});
        }
        out.files.push_back(f);
    };
    if (walkedNames) {
        std::vector<std::string_view> names;
        std::string_view all = *walkedNames;
        for (size_t at = 0; at < all.size();) {
            size_t end = all.find('\0', at);
            if (end == std::string_view::npos) end = all.size();
            std::string_view name = all.substr(at, end - at);
            if (MatchesFilePattern(name, table)) names.push_back(name);
            at = end + 1;
        }
        if (names.empty()) return;
        out.opened = platform().statFolderEntries(
            folder, names,
            [&](size_t i, const FileStat& st) {
                if (stop.load(std::memory_order_relaxed)) return false;
                if (st.exists && !st.isRegular) return true; // no longer a file
                take(names[i], &st);
                return true;
            },
            out.why);
        return;
    }
    out.opened = platform().listFolderWhy(
        folder, true,
        [&](const Platform::DirEntry& e) {
            if (stop.load(std::memory_order_relaxed)) return false;
            if (!e.isRegular) return true;
            std::string_view name(e.name, e.nameLen);
            if (!MatchesFilePattern(name, table)) return true;
            take(name, e.stat);
            return true;
        },
        out.why);
}

// Whether a helper is held up by the disk, looked at every kEvery folders:
// it read a block a folder or more meanwhile and slept for the most part
// (its waits for room ahead left out). Blocks read while it was at work (a
// few left out of the cache, the cores busy) do not count: more helpers
// would only share the cores.
class DiskLook {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr uint64_t kEvery = 32;

    DiskLook() : reads_(platform().threadDiskReads()), knowsBlocked_(platform().threadBlockedNs(blocked_)) {}

    // A wait that was no disk's doing.
    void waited(Clock::duration d) { waited_ += d; }

    // After each folder: true when a look finds the helper held up.
    bool heldUp() {
        if (++done_ % kEvery != 0) return false;
        const uint64_t reads = platform().threadDiskReads();
        bool held = reads - reads_ >= kEvery;
        reads_ = reads;
        const Clock::time_point now = Clock::now();
        uint64_t blocked;
        if (knowsBlocked_ && platform().threadBlockedNs(blocked)) {
            const uint64_t asleep = blocked > blocked_ ? blocked - blocked_ : 0;
            held = held && (asleep - std::min(asleep, nanos(waited_))) * 2 > nanos(now - lookedAt_);
            blocked_ = blocked;
        }
        lookedAt_ = now;
        waited_ = {};
        return held;
    }

private:
    static uint64_t nanos(Clock::duration d) {
        return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count());
    }
    uint64_t done_ = 0, reads_, blocked_ = 0;
    const bool knowsBlocked_;
    Clock::time_point lookedAt_ = Clock::now();
    Clock::duration waited_{};
};

// The folders of a run, examined ahead by helper threads while the engine's
// thread turns them into rows, in the list's order. Helpers keep at most
// kAhead folders ready, and no more of them than kAheadNames bytes of walked
// names (folders of thousands of files come together), so a halt stops them
// promptly and memory stays small.
class FolderPipeline {
public:
    struct Job {
        std::string folder;          // its text with a '/' is made where needed, not kept per folder
        bool skip = false;           // no scan: the engine's thread handles it
        bool walked = false;
        std::string_view names;
    };

    // helpers: how many start; up to mostHelpers when they have to read
    // the disk (the tree is not in the system's caches), since more of them
    // then keep it busier, while on cached files more than the cores only cost.
    FolderPipeline(std::vector<Job> jobs, const ScanRules& rules, int helpers, int mostHelpers)
        : jobs_(std::move(jobs)), rules_(rules), results_(jobs_.size()), ready_(jobs_.size(), 0),
          threaded_(helpers > 0), mostHelpers_(static_cast<size_t>(std::max(helpers, mostHelpers))) {
        std::lock_guard<std::mutex> lock(mutex_); // the first helpers may already call more
        for (int k = 0; k < helpers; ++k) threads_.emplace_back([this] { work(); });
    }
    ~FolderPipeline() { stop(); }
    FolderPipeline(const FolderPipeline&) = delete;
    FolderPipeline& operator=(const FolderPipeline&) = delete;

    const Job& job(size_t i) const { return jobs_[i]; }

    // The scan of folder i (asked for in increasing order).
    FolderScan& take(size_t i) {
        if (!threaded_) {
            own_.clear();
            run(i, own_, ownTimes_);
            return own_;
        }
        std::unique_lock<std::mutex> lock(mutex_);
        if (!ready_[i]) {
            // Woken once for several folders, not once for each.
            needed_ = i;
            wanted_ = std::min(i + kWakeEvery, jobs_.size()) - 1;
            readyCv_.wait(lock, [&] { return mayGo(); });
            wanted_ = needed_ = kNobody;
        }
        return *results_[i];
    }
    // Done with folder i: its room goes to the folders ahead.
    void release(size_t i) {
        if (!threaded_) return;
        std::unique_ptr<FolderScan> done;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done = std::move(results_[i]);
            consumed_ = i + 1;
            // A folder the engine's thread listed itself may not have been taken yet: no helper need.
            if (i < next_) {
                aheadNames_ -= jobs_[i].names.size();
            } else {
                next_ = i + 1;
                markReady(i);
            }
            // Its memory serves a later folder.
            if (done && spare_.size() < kSpares && done->names.capacity() <= kSpareBytes) spare_.push_back(std::move(done));
        }
        workCv_.notify_all();
    }
    void stop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopFlag_.store(true);
        workCv_.notify_all();
        for (std::thread& t : threads_) t.join(); // none is added once stop_ is set
        threads_.clear();
    }

private:
    static constexpr size_t kAhead = 128;
    static constexpr size_t kAheadNames = size_t(1) << 20;
    static constexpr size_t kWakeEvery = 16;
    static constexpr size_t kSpares = 16, kSpareBytes = size_t(16) << 10;
    static constexpr size_t kNobody = static_cast<size_t>(-1);

    // One more helper, while folders are left and there is room for one (under the lock).
    void addHelper() {
        if (stop_ || next_ >= jobs_.size() || threads_.size() >= mostHelpers_ || noMoreHelpers_) return;
        try {
            threads_.emplace_back([this] { work(); });
        } catch (const std::system_error&) {
            noMoreHelpers_ = true; // the system has no more threads to give: those there go on
        }
    }

    // Whether the engine's thread, waiting, may go on: the folders it wants
    // are ready, or the one it needs is and the helpers take no more for now.
    bool mayGo() const {
        return needed_ != kNobody && (readyUpTo_ > wanted_ || (readyUpTo_ > needed_ && !roomAhead()));
    }
    // Folder i is ready (under the lock); true when that lets the waiting engine's thread go on.
    bool markReady(size_t i) {
        ready_[i] = 1;
        while (readyUpTo_ < ready_.size() && ready_[readyUpTo_]) ++readyUpTo_;
        return mayGo();
    }

    void run(size_t i, FolderScan& out, LocalTimes& times) {
        const Job& j = jobs_[i];
        if (j.skip) return;
        scanFolder(j.folder, withSlash(j.folder), j.walked ? &j.names : nullptr, rules_, out, times, stopFlag_);
    }
    // Room for the next folder: within kAhead folders and kAheadNames bytes,
    // but always the one the engine's thread waits for.
    bool roomAhead() const {
        return next_ < consumed_ + kAhead && (next_ == consumed_ || aheadNames_ < kAheadNames);
    }
    void work() {
        LocalTimes times; // this thread's
        DiskLook disk;    // one held up by the disk calls one more helper
        for (;;) {
            size_t i;
            std::unique_ptr<FolderScan> r;
            bool wake = false;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                auto mayTake = [&] { return stop_ || next_ >= jobs_.size() || roomAhead(); };
                if (!mayTake()) {
                    const DiskLook::Clock::time_point from = DiskLook::Clock::now();
                    workCv_.wait(lock, mayTake);
                    disk.waited(DiskLook::Clock::now() - from);
                }
                if (stop_ || next_ >= jobs_.size()) return;
                i = next_++;
                aheadNames_ += jobs_[i].names.size();
                if (!spare_.empty()) {
                    r = std::move(spare_.back());
                    spare_.pop_back();
                }
                wake = mayGo(); // this may have used the last room
            }
            if (wake) readyCv_.notify_one();
            if (r) r->clear();
            else r = std::make_unique<FolderScan>();
            run(i, *r, times);
            const bool more = disk.heldUp(); // addHelper keeps to the most
            {
                std::lock_guard<std::mutex> lock(mutex_);
                results_[i] = std::move(r);
                wake = markReady(i);
                if (more) addHelper();
            }
            if (wake) readyCv_.notify_one();
        }
    }

    std::vector<Job> jobs_;
    ScanRules rules_;
    std::vector<std::unique_ptr<FolderScan>> results_, spare_;
    std::vector<char> ready_;
    size_t readyUpTo_ = 0;       // every folder before it is ready
    size_t needed_ = kNobody, wanted_ = kNobody; // while the engine's thread sleeps: the folder it needs, the last it waits for
    FolderScan own_;
    LocalTimes ownTimes_;
    std::mutex mutex_;
    std::condition_variable workCv_, readyCv_;
    size_t next_ = 0, consumed_ = 0;
    size_t aheadNames_ = 0;   // walked names of the folders taken and not yet released
    bool stop_ = false;
    std::atomic<bool> stopFlag_{false};
    const bool threaded_;
    const size_t mostHelpers_;
    bool noMoreHelpers_ = false;
    std::vector<std::thread> threads_; // helpers add to it, under the lock, until stop_
};

// Turns one folder's scan into rows, with the logging, halts and pending
// events of the engine's thread.
FolderEnd addFolderRows(MainModel& m, const std::string& dir, const FolderScan& scan, bool extraInfo,
                        OwnerNames& owners, const std::function<bool()>& askHalt) {
    if (!scan.opened) {
        skipUnreadable(m, dir, scan.why);
        return FolderEnd::CannotOpen;
    }
    const bool colours = fileTypeTable().anyColour;
    int64_t added = 0;
    const Mp3Tag none;
    for (const ScannedFile& f : scan.files) {
        std::string_view name(scan.names.data() + f.nameOff, f.nameLen);
        if (f.badName) {
            WriteLogLine("File left out of the list (its name holds a line break or character 31): " + dir +
                             printable(name),
                         0);
            continue;
        }
        FileFacts facts;
        facts.size = f.size;
        facts.modified = f.modified;
        if (f.examined) facts.owner = owners.of(f.uid);
        if (extraInfo) {
            std::string_view created(scan.names.data() + f.createdOff, f.createdLen);
            std::string_view accessed(scan.names.data() + f.accessedOff, f.accessedLen);
            const Mp3Tag& t = f.tag >= 0 ? scan.tags[static_cast<size_t>(f.tag)] : none;
            ExtraTexts x{created, accessed, t.artist, t.title, t.album};
            addRow(m, dir, name, facts, colours ? DisplayColourOf(name) : 0, &x);
        } else {
            addRow(m, dir, name, facts, colours ? DisplayColourOf(name) : 0, nullptr);
        }
        ++added;
        if (m.halted()) {
            if (!askHalt || askHalt()) return FolderEnd::Halted;
        }
        if (added % 60 == 0) pump(m);
    }
    return FolderEnd::Done;
}

// Whether a folder's name keeps it out of the list (logged once, here).
bool leftOutFolder(const std::string& dir) {
    if (!badName(dir)) return false;
    WriteLogLine("Folder left out of the list (its name holds a line break or character 31): " + printable(dir), 0);
    return true;
}

FolderEnd listFolder(MainModel& m, const std::string& folder, const ScanRules& rules, OwnerNames& owners,
                     const std::function<bool()>& askHalt) {
    if (folder.empty() || rules.table->empty()) return folder.empty() ? FolderEnd::CannotOpen : FolderEnd::Done;
    const std::string dir = withSlash(folder);
    if (leftOutFolder(dir)) return FolderEnd::Done;
    FolderScan scan;
    std::atomic<bool> never{false};
    LocalTimes times;
    scanFolder(folder, dir, nullptr, rules, scan, times, never);
    return addFolderRows(m, dir, scan, rules.extraInfo, owners, askHalt);
}

constexpr int kMostHelpers = 8;

int helperThreads(int asked) {
    if (asked == 1) return 0;
    if (asked > 1) return asked - 1;
    // As many helpers as cores: examining files is most of the work and the
    // engine's thread often waits for it.
    unsigned cores = std::thread::hardware_concurrency();
    return cores > 1 ? static_cast<int>(std::min(cores, 4u)) : 0;
}

} // namespace

bool ListFolderFiles(MainModel& m, const std::string& folder, const DateTime& from, const DateTime& to,
                     const std::vector<std::string>& table, bool* opened) {
    OwnerNames owners;
    ScanRules rules{&table, dayKey(from), dayKey(to), false};
    FolderEnd end = listFolder(m, folder, rules, owners, {});
    if (opened) *opened = end != FolderEnd::CannotOpen;
    return end == FolderEnd::Done;
}

// ---- One run ------------------------------------------------------------------

bool BuildListing(MainModel& m, const ListingInput& in) {
    // A halt left over from an earlier click must not stop this run.
    m.setHalt(false);
    const std::string backup = rt().sideFile("BackupFiles.DR");
    const std::string home = rt().sideFile("Homestack.DR");
    ::unlink(backup.c_str());
    const std::string header = FixedListHeader(now()) + kCRLF;
    writeSmallFile(backup, header);
    writeSmallFile(home, header);

    FileList& files = m.files;
    files.setSorting(false);
    files.clear();
    files.totals = Totals{};
    m.skippedFolders = 0;
    rt().host->setBusy(true);

    auto progress = [&](int pct) {
        if (!in.showProgress) return;
        if (in.progress) in.progress(pct);
        else m.setProgress(pct);
    };

    const std::vector<std::string> table = BuildPatternTable(in.patterns);
    // The walk keeps the files it lists, so no folder is listed twice.
    WalkedFiles walked;
    std::vector<size_t> ids;
    // A halted expansion leaves the folder list short: the list is never whole.
    // The helpers that examine the files list the folders first.
    const int helpers = helperThreads(in.threads);
    const bool expanded =
        expandPaths(m, in.folders, m.lstAllPaths, in.exclusions, in.oneFileSystem, &walked, &ids, helpers);

    {
        std::string text;
        for (const std::string& f : m.lstAllPaths) text += f + "    " + kCRLF;
        writeSmallFile(rt().sideFile("folders.lis"), text);
    }
    pump(m);

    const int64_t n = static_cast<int64_t>(m.lstAllPaths.size());
    // Room for every file the walks found, so the rows are not copied as they grow.
    files.reserve(walked.files(), 0);
    const ScanRules rules{&table, dayKey(in.from), dayKey(in.to), in.extraInfo};
    std::vector<FolderPipeline::Job> jobs(static_cast<size_t>(n));
    for (size_t k = 0; k < jobs.size(); ++k) {
        FolderPipeline::Job& j = jobs[k];
        j.folder = m.lstAllPaths[k];
        // Empty, badly named or without patterns: the engine's thread deals with it as it comes.
        j.skip = j.folder.empty() || table.empty() || badName(withSlash(j.folder));
        if (j.skip) continue;
        if (ids[k] != WalkedFiles::kNone) {
            j.walked = true;
            j.names = walked.names(ids[k]);
        }
    }
    // As many helpers as cores to start with; more when the files must be read from disk.
    const int examiners = n > 1 ? helpers : 0;
    FolderPipeline pipeline(std::move(jobs), rules, examiners, in.threads == 0 ? kMostHelpers : examiners);

    bool halted = false;
    OwnerNames owners;
    for (int64_t i = 1; i <= n && !halted; ++i) {
        progress(static_cast<int>(i * 100 / n));
        if (m.halted() && confirmHalt(m, halfQuestion(i, n))) {
            halted = true;
            break;
        }
        if (i % 30 == 0) pump(m);
        const size_t k = static_cast<size_t>(i - 1);
        const FolderPipeline::Job& job = pipeline.job(k);
        auto askHalt = [&] { return confirmHalt(m, halfQuestion(i, n)); };
        FolderEnd end;
        // A pump may have let the window change the list: such a folder is listed as it now is.
        if (job.skip || (k < m.lstAllPaths.size() && m.lstAllPaths[k] != job.folder)) {
            const std::string folder = k < m.lstAllPaths.size() ? m.lstAllPaths[k] : job.folder;
            end = listFolder(m, folder, rules, owners, askHalt);
        } else {
            end = addFolderRows(m, withSlash(job.folder), pipeline.take(k), rules.extraInfo, owners, askHalt);
        }
        pipeline.release(k);
        if (ids[k] != WalkedFiles::kNone) walked.releaseBefore(ids[k]);
        if (end == FolderEnd::Halted) halted = true;
        m.setStatus(1, FilesPanelText(files.totals.files));
        m.setStatus(2, BytesPanelText(files.totals.bytes));
        rt().host->repaint();
        if (i % 20 == 0) pump(m);
    }
    pipeline.stop();

    if (!halted) {
        if (in.checkAll) files.setAllTagged(true);
        files.setSorting(true);
    }
    files.publish();
    rt().host->setBusy(false);
    return !halted && expanded;
}

bool BuildListing(MainModel& m, bool checkAll) {
    ListingInput in = InputFromModel(m);
    in.checkAll = checkAll;
    return BuildListing(m, in);
}

// ---- Date range ---------------------------------------------------------------

void DateRangeClick(MainModel& m) {
    const DateTime t = now();
    switch (m.dateRangeIndex) {
    case AnyDates:
        m.dtFrom = DateTime{1984, 1, 1, 0, 0, 0};
        m.dtTo = DateTime{2999, 12, 31, 0, 0, 0};
        break;
    case LastYear: m.dtFrom = t.addDays(-365); m.dtTo = t; break;
    case LastMonth: m.dtFrom = t.addDays(-31); m.dtTo = t; break;
    case LastWeek: m.dtFrom = t.addDays(-7); m.dtTo = t; break;
    case Last3Days: m.dtFrom = t.addDays(-3); m.dtTo = t; break;
    case TodayOnly: m.dtFrom = t; m.dtTo = t; break;
    case CustomRange:
        if (!m.loading) rt().host->message("Use the dates in the side panel ('view Specification panel' from options menu)");
        m.dateRangeToolTip = "Custom Date from " + dmy(m.dtFrom) + " to " + dmy(m.dtTo);
        break;
    default: return;
    }
    m.changed(SpecPart::Dates);
    if (!m.loading) RefreshDirrollFromSelectedDates(m);
}

void SelectDateRange(MainModel& m, int index) {
    m.dateRangeIndex = (index >= 0 && index < static_cast<int>(kDateRangeNames.size())) ? index : -1;
    m.changed(SpecPart::DateRange);
    DateRangeClick(m);
}

void DatePickerChanged(MainModel& m) {
    m.loading = true;
    SelectDateRange(m, CustomRange);
    m.loading = false;
    if (!m.menus.pauseAutoRefresh) RefreshDirrollFromSelectedDates(m);
}

// The profile's saved list is left alone: it holds the profile's own dates,
// which this list need not have, and the client keeps searching it.
void RefreshDirrollFromSelectedDates(MainModel& m) {
    BuildListing(m, false);
    UpdateFileStatus(m);
}

void RefreshCommand(MainModel& m) {
    m.setHalt(false);
    m.showProgress(true);
    const std::string name = m.profileText();
    if (name.empty()) {
        // No current profile (one opened from elsewhere): rebuild what the window holds.
        BuildListing(m, false);
    } else {
        // A scan even though a saved list exists; that list is replaced only
        // by a completed scan, so a halted or failed one leaves it whole.
        m.txtHiddenProfileName = name;
        m.setProfileEnabled(false);
        RunProfile(m, name, true);
        m.setProfileEnabled(true);
    }
    UpdateFileStatus(m);
    m.showProgress(false);
}

void RefreshWithAnyDates(MainModel& m) {
    m.setHalt(false);
    m.showProgress(true);
    const bool wasLoading = m.loading;
    m.loading = false;
    SelectDateRange(m, AnyDates); // as a choice, this refreshes once
    m.loading = wasLoading;
    m.showProgress(false);
}

void RefreshClearExcluded(MainModel& m) {
    m.lvExclude.clear();
    m.clearExcludedEnabled = false;
    m.changed(SpecPart::Exclusions);
    FileSaveProfile(m);
    RefreshCommand(m);
}

void HaltCommand(MainModel& m) {
    m.setHalt(true);
    m.setStatus(3, m.status(3) + " - Operation Halted by user");
    if (m.stopWebLoading) m.stopWebLoading();
    rt().host->setBusy(false);
}

} // namespace dr::roll
