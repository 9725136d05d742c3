#include "dirroll/core/saved_list.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "common/fileio.h"
#include "common/format.h"
#include "common/list_index.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runs_in_order.h"
#include "common/runtime.h"
#include "common/name_prompt.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/listing.h"

namespace dr::roll {

namespace {
constexpr size_t kReadChunk = size_t(4) << 20;

std::string baseName(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}
} // namespace

// ---- Writing ----------------------------------------------------------------------

namespace {

// Appends the record lines of rows [from, to) to out.
void recordLines(const FileList& files, size_t from, size_t to, RunBytes& out) {
    const char sep = kFieldSep;
    FileList::Fields f;
    for (size_t r = from; r < to; ++r) {
        files.fields(r, f);
        size_t n = 2;
        for (int c = 0; c < kColumns; ++c) n += f[c].size() + 1;
        char* const line = out.room(n);
        char* o = line;
        bool control = false;
        for (int c = 0; c < kColumns; ++c) {
            if (!f[c].empty()) std::memcpy(o, f[c].data(), f[c].size());
            for (char ch : f[c]) control |= static_cast<unsigned char>(ch) < 32;
            o += f[c].size();
            *o++ = sep;
        }
        if (control) {
            // A tag value or owner holding a line break or the separator would
            // split or shift the record; it is written as a blank.
            size_t at = 0;
            for (int c = 0; c < kColumns; ++c) {
                for (size_t i = at, e = at + f[c].size(); i < e; ++i) {
                    const char ch = line[i];
                    if (ch == '\r' || ch == '\n' || ch == sep) line[i] = ' ';
                }
                at += f[c].size() + 1;
            }
        }
        *o++ = '\r';
        *o++ = '\n';
        out.size += n;
    }
}

} // namespace

std::string SavedListHeader(const DateTime& t) {
    return ";DR formatted list of files created by Dirroller - " + formatDate(t, "DDD, d/m/yyyy hh:mm:ss");
}

bool SaveListViewToDATFile(const FileList& files, const std::string& path, std::string* why) {
    return SaveListViewToDATFile(files, path, why, {});
}

bool SaveListViewToDATFile(const FileList& files, const std::string& path, std::string* why,
                           const std::function<void()>& beforeIndex) {
    AtomicFile out;
    if (!out.open(ResolveOnDisk(path))) {
        WriteLogLine("An error occurred printing to file " + path + " Err = " + out.error(), 0);
        if (why) *why = out.error();
        return false;
    }
    out.write(SavedListHeader(now()));
    out.write("\r\n");
    // A million records take longer to make than to write: they are made on both cores.
    RunsInOrder::run(
        files.size(), [&](size_t from, size_t to, RunBytes& run) { recordLines(files, from, to, run); },
        [&](std::string_view bytes) { out.write(bytes); });
    if (!out.commit()) {
        WriteLogLine("An error occurred printing to file " + path + " Err = " + out.error(), 0);
        if (why) *why = out.error();
        return false;
    }
    if (beforeIndex) beforeIndex();
    // The index beside it serves the client's searches; a list without one
    // is searched whole, so a failure here fails nothing.
    if (std::string e; !WriteListIndex(ResolveOnDisk(path), &e))
        WriteLogLine("Could not write the index of " + path + ": " + e, 0);
    return true;
}

// ---- Reading ----------------------------------------------------------------------

namespace {

std::string_view trimBlanks(std::string_view s) {
    size_t a = 0, b = s.size();
    while (a < b && s[a] == ' ') ++a;
    while (b > a && s[b - 1] == ' ') --b;
    return s.substr(a, b - a);
}

// Only the fields that hold numbers or dates (1-based field numbers).
bool trimmedOnLoad(int field) {
    const int col = field - 1;
    return col == Size || col == Modified || col == Created || col == Accessed || col == Width || col == Height;
}

// FormatSize(t, 10) of a trimmed size field, into out, for the forms a saved
// list holds (digits with thousands separators) without building strings;
// value receives the number. False for any other form.
bool quickSize(std::string_view t, char (&out)[32], std::string_view& text, uint64_t& value) {
    if (t.size() > 19) return false; // no overflow below 20 digits
    uint64_t v = 0;
    bool digit = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            v = v * 10 + static_cast<uint64_t>(c - '0');
            digit = true;
        } else if (c != ',') {
            return false;
        }
    }
    if (!digit && !t.empty()) return false;
    char digits[24];
    int len = 0;
    do {
        digits[len++] = static_cast<char>('0' + v % 10);
    } while ((v /= 10) != 0);
    char grouped[32];
    int g = 0;
    for (int i = len - 1; i >= 0; --i) {
        grouped[g++] = digits[i];
        if (i > 0 && i % 3 == 0) grouped[g++] = ',';
    }
    const int width = g <= 10 ? 11 : g;
    std::memset(out, ' ', static_cast<size_t>(width - g));
    std::memcpy(out + (width - g), grouped, static_cast<size_t>(g));
    text = std::string_view(out, static_cast<size_t>(width));
    value = 0;
    for (char c : t)
        if (c != ',') value = value * 10 + static_cast<uint64_t>(c - '0');
    return true;
}

} // namespace

std::string LastRefreshedText(const std::string& path) {
    FileStat st;
    if (!platform().fileStat(path, st) || !st.exists) return "";
    return formatDate(DateTime::fromTimeT(st.modified, true), "DDD, d-MMM-yy");
}

namespace {

// Calls fn for each line of the file (line ends CR LF, CR or LF); fn returns
// false to stop. False when the file cannot be read.
template <class Read, class Fn> bool forEachLine(Read&& read, Fn&& fn) {
    std::string buf;
    buf.resize(kReadChunk);
    size_t have = 0;
    bool eof = false;
    while (!eof) {
        if (have == buf.size()) buf.resize(buf.size() * 2); // a line longer than the buffer
        ssize_t got = read(buf.data() + have, buf.size() - have);
        if (got < 0) return false;
        if (got == 0) eof = true;
        have += static_cast<size_t>(got);
        const char* p = buf.data();
        const char* end = p + have;
        for (;;) {
            const char* nl = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
            const char* stop = nl ? nl : end;
            if (!nl && !eof) break; // wait for the rest of the line
            if (!nl && p == end) break;
            // Split at CRs too (CR-only files); CR LF gives an empty piece, skipped by callers.
            const char* q = p;
            for (;;) {
                const char* cr = static_cast<const char*>(std::memchr(q, '\r', static_cast<size_t>(stop - q)));
                const char* e = cr ? cr : stop;
                if (!fn(std::string_view(q, static_cast<size_t>(e - q)))) return true;
                if (!cr) break;
                q = cr + 1;
                if (q == stop) break;
            }
            p = nl ? nl + 1 : end;
            if (p == end) break;
        }
        size_t used = static_cast<size_t>(p - buf.data());
        if (used > 0) {
            std::memmove(buf.data(), p, have - used);
            have -= used;
        }
    }
    return true;
}

// Splits a record at the separators into field[1..14]; fields past the end
// of the line stay empty, text past the 14th separator is ignored. One pass
// over the line, sixteen bytes at a time where the machine allows.
void splitFields(std::string_view line, std::string_view (&field)[kColumns + 1]) {
    const char* p = line.data();
    const char* const end = p + line.size();
    const char* start = p;
    int i = 1;
#ifdef __SSE2__
    const __m128i sep = _mm_set1_epi8(kFieldSep);
    for (; end - p >= 16; p += 16) {
        unsigned m = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), sep)));
        while (m) {
            const char* s = p + __builtin_ctz(m);
            field[i] = std::string_view(start, static_cast<size_t>(s - start));
            start = s + 1;
            if (++i > kColumns) return;
            m &= m - 1;
        }
    }
#endif
    for (; p < end; ++p) {
        if (*p != kFieldSep) continue;
        field[i] = std::string_view(start, static_cast<size_t>(p - start));
        start = p + 1;
        if (++i > kColumns) return;
    }
    field[i] = std::string_view(start, static_cast<size_t>(end - start));
}

// Turns record lines into rows of a list and counts them into its totals.
class RecordReader {
public:
    explicit RecordReader(FileList& files) : files_(files), colours_(fileTypeTable().anyColour) {}

    void add(std::string_view line) {
        // Fields 1..14; the row's own text (field 1) is not restored. Names,
        // folders and tag texts are kept exactly: " a.txt" and "a.txt" are
        // two files.
        std::string_view field[kColumns + 1];
        splitFields(line, field);
        for (int i = 1; i <= kColumns; ++i)
            if (trimmedOnLoad(i)) field[i] = trimBlanks(field[i]);
        FileList::Fields f{};
        for (int c = 1; c < kColumns; ++c) f[c] = field[c + 1];
        uint64_t bytes = 0;
        if (!quickSize(field[4], sizeBuf_, f[Size], bytes)) {
            size_ = FormatSize(field[4], 10);
            f[Size] = size_;
            bytes = SizeTextValue(field[4]);
        }
        files_.append(f, colours_ ? colourOf(field[2], field[3]) : 0);
        files_.totals.files += 1;
        files_.totals.bytes += bytes;
    }

private:
    uint32_t colourOf(std::string_view name, std::string_view folder) {
        // The colour follows the extension alone: when the folder ends in
        // '/' and the name holds none, the name's extension is the full
        // path's, and a few recent extensions keep their colours.
        if ((folder.empty() || folder.back() == '/') && name.find('/') == std::string_view::npos) {
            const std::string_view ext = ExtensionOf(name);
            size_t i = 0;
            while (i < cache_.size() && cache_[i].first != ext) ++i;
            if (i == cache_.size()) {
                if (cache_.size() == 32) cache_.pop_back();
                cache_.insert(cache_.begin(), {std::string(ext), DisplayColourOf(name)});
                i = 0;
            }
            return cache_[i].second;
        }
        fullPath_.assign(folder);
        fullPath_.append(name);
        return DisplayColourOf(fullPath_);
    }

    FileList& files_;
    const bool colours_;
    std::string fullPath_, size_;
    std::vector<std::pair<std::string, uint32_t>> cache_;
    char sizeBuf_[32];
};

// Where a large list is cut in two for a second core: just after the first
// line end past 45% of it (this core also shows progress and lets events
// run), when the header line ends before that. 0: read it whole on one core.
uint64_t secondHalfStart(const RegularFileReader& file) {
    constexpr uint64_t kMinSplit = uint64_t(16) << 20;
    const uint64_t size = file.size();
    if (size < kMinSplit || std::thread::hardware_concurrency() < 2) return 0;
    char buf[64 * 1024];
    const size_t headLen = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size));
    if (!file.readAt(0, buf, headLen)) return 0;
    const std::string_view head(buf, headLen);
    if (head.find_first_of("\r\n") == std::string_view::npos) return 0;
    const uint64_t from = size / 20 * 9;
    for (uint64_t at = from; at < size && at < from + (uint64_t(4) << 20);) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(sizeof buf, size - at));
        if (!file.readAt(at, buf, n)) return 0;
        const void* nl = std::memchr(buf, '\n', n);
        if (nl) {
            const uint64_t start = at + static_cast<uint64_t>(static_cast<const char*>(nl) - buf) + 1;
            return start < size ? start : 0;
        }
        at += n;
    }
    return 0;
}

} // namespace

LoadResult LoadSavedList(MainModel& w, const std::string& pathIn) {
    FileList& files = w.files;
    files.clear();
    files.totals = Totals{};
    w.setHalt(false);

    const std::string path = ResolveOnDisk(pathIn);
    // A pipe or device of that name would block the load: only a regular file is read.
    RegularFileReader file(path);
    if (!file.ok()) return LoadResult::NotAList;
    char head[3] = {};
    // Room for the rows only when the file starts like a saved list: a large
    // file of another kind must not make us reserve memory for it.
    const bool looksLikeList = file.readAt(0, head, 3) && std::string_view(head, 3) == ";DR";
    const uint64_t split = looksLikeList ? secondHalfStart(file) : 0;
    const uint64_t firstEnd = split ? split : file.size();
    if (looksLikeList) {
        size_t sz = static_cast<size_t>(firstEnd);
        files.reserve(sz / 48 + 16, sz + sz / 8);
    }

    // A large list: the second half is read into a list of its own on
    // another core while this one reads the first half, shows progress and
    // answers Halt; the second half's rows follow when both are done (and
    // are dropped after a halt). Its lines are counted only then.
    FileList second;
    std::atomic<bool> stop{false};
    std::exception_ptr failure;
    std::thread worker;
    // Whatever way this function is left, the second core stops first.
    struct Join {
        std::thread& t;
        std::atomic<bool>& stop;
        ~Join() {
            if (t.joinable()) {
                stop = true;
                t.join();
            }
        }
    } join{worker, stop};
    auto readSecond = [&] {
        const size_t sz = static_cast<size_t>(file.size() - split);
        second.reserve(sz / 48 + 16, sz + sz / 8);
        RecordReader records(second);
        uint64_t at = split;
        size_t lines = 0;
        forEachLine(
            [&](char* buf, size_t n) -> ssize_t {
                const size_t take = static_cast<size_t>(std::min<uint64_t>(n, file.size() - at));
                if (take == 0) return 0;
                if (!file.readAt(at, buf, take)) return -1;
                at += take;
                return static_cast<ssize_t>(take);
            },
            [&](std::string_view line) {
                if ((++lines & 1023) == 0 && stop.load(std::memory_order_relaxed)) return false;
                if (!trimBlanks(line).empty()) records.add(line);
                return true;
            });
    };
    if (split) {
        worker = std::thread([&] {
            try {
                readSecond();
            } catch (...) {
                failure = std::current_exception(); // out of memory: passed on as the first half's would be
            }
        });
    }
    uint64_t readSoFar = 0;
    auto readFirst = [&](char* buf, size_t n) -> ssize_t {
        const size_t take = static_cast<size_t>(std::min<uint64_t>(n, firstEnd - readSoFar));
        if (take == 0) return 0;
        const ssize_t got = file.read(buf, take);
        if (got > 0) readSoFar += static_cast<uint64_t>(got);
        return got;
    };

    bool first = true, isList = false, partial = false;
    int64_t k = 0;
    RecordReader records(files);
    Host& host = *rt().host;

    forEachLine(readFirst, [&](std::string_view line) {
        if (first) {
            first = false;
            isList = line.size() >= 3 && line.substr(0, 3) == ";DR";
            if (!isList) return false;
            files.setVisible(false);
            host.setBusy(true);
            return true;
        }
        if (trimBlanks(line).empty()) return true;
        ++k;
        if (k % 23 == 0) {
            w.setStatus(1, FilesPanelText(files.totals.files));
            w.setStatus(2, BytesPanelText(files.totals.bytes));
            host.repaint();
        }
        if (k == 800) {
            files.setVisible(true);
            host.repaint();
            pump(w);
        }
        if (k % 2863 == 0) pump(w);

        records.add(line);

        if (w.halted()) {
            Answer a = host.message("Dirroll has only listed  " + std::to_string(files.totals.files) + " files." +
                                        "\r\n" + "Do you want to halt the operation ?",
                                    "Halt during Refresh?", Buttons::YesNo, Icon::Question);
            if (a == Answer::Yes) {
                partial = true;
                return false;
            }
            w.setHalt(false);
        }
        return true;
    });
    if (worker.joinable()) {
        if (partial || !isList) stop = true;
        worker.join();
        if (failure) std::rethrow_exception(failure);
        // Rows read before a read error stay, as they do in the first half.
        if (!partial && isList) {
            const Totals more = second.totals;
            files.appendRows(second);
            files.totals.files += more.files;
            files.totals.bytes += more.bytes;
        }
    }
    if (!isList) return LoadResult::NotAList;

    if (files.sorting()) files.sortNow();
    host.setBusy(false);
    // Shown after a halt as well, so the rows read so far are not left hidden.
    files.setVisible(true);
    files.publish();
    w.setStatus(1, FilesPanelText(files.totals.files));
    w.setStatus(2, BytesPanelText(files.totals.bytes));
    w.setStatus(3, std::string(partial ? "PARTIALLY Loaded '" : "Loaded '") + baseName(path) +
                       "' (last refreshed on " + LastRefreshedText(path) + " click refresh to update list)");
    return partial ? LoadResult::Partial : LoadResult::Loaded;
}

void SaveListForClient(MainModel& w) {
    const std::string path =
        AskSaveName("Choose a name to save the List of File Details", "DR", "Saved lists (*.DR)|*.DR");
    if (path.empty()) return;
    rt().host->setBusy(true);
    std::string why;
    bool ok = SaveListViewToDATFile(w.files, path, &why);
    rt().host->setBusy(false);
    if (ok) rt().host->message("Saved " + GroupDigits(w.files.size()) + " records to" + "\r\n" + path);
    else rt().host->message("An error occurred printing to file " + path + "\r\n" + "Err = " + why);
}

} // namespace dr::roll
