#include "dirroll/core/file_list.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <span>

namespace dr::roll {

namespace {
detail::Block newBlock(size_t bytes) {
    return detail::Block(static_cast<char*>(bigAlloc(bytes)), detail::BlockFree{bytes});
}
} // namespace

const std::array<const char*, kColumns> kDefaultHeaders = {
    "FullFilename", "Filename", "Path", "Size", "Type", "Modified", "Created",
    "Accessed", "Width", "Height", "Artist", "Title", "Album", "Owner"};
const std::array<int, kColumns> kDefaultWidths = {315, 1840, 1840, 1095, 540, 1540, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {
constexpr size_t kBlockBytes = size_t(4) << 20;
constexpr size_t kMaxBlockBytes = size_t(1) << 31;
// A row's own text holds every text column but Path (shared) and column 0 (a flag).
constexpr int kStored = kColumns - 2;
constexpr uint8_t kLongField = 255;
enum : uint8_t { kTagged = 1, kBold = 2, kWide = 4, kOwnBlank = 8 };
// Column -> place in a row's own text; -1 for the columns kept elsewhere.
constexpr int slotOf(int col) { return col == Filename ? 0 : col > Path && col < kColumns ? col - 2 : -1; }
} // namespace

// One row (32 bytes): where its own text starts, the lengths of its fields,
// its shared Path text. A row with a field of 255 bytes or more keeps its
// field ends in wide_ (its index in len[0..3]).
struct FileList::Row {
    uint32_t block = 0;
    uint32_t offset = 0;
    uint32_t path = 0;
    uint32_t colour = 0;
    uint8_t len[kStored] = {};
    uint8_t flags = 0;
};
FileList::FileList() {
    for (int i = 0; i < kColumns; ++i) headers[i] = kDefaultHeaders[i];
    widths = kDefaultWidths;
}

FileList::~FileList() = default;

template <class F> void FileList::notify(F f) {
    for (FileListListener* l : listeners_) f(*l);
}

void FileList::addListener(FileListListener* l) { listeners_.push_back(l); }
void FileList::removeListener(FileListListener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

const FileList::Row& FileList::rowAt(size_t pos) const { return rows_[order_[pos]]; }
FileList::Row& FileList::rowAt(size_t pos) { return rows_[order_[pos]]; }

std::string_view FileList::pathText(uint32_t id) const {
    const PathText& p = paths_[id];
    return p.size ? std::string_view(blocks_[p.block].get() + p.offset, p.size) : std::string_view();
}

std::string_view FileList::rowField(const Row& r, int col) const {
    if (col == Path) return pathText(r.path);
    const int slot = slotOf(col);
    if (slot < 0) return (col == 0 && (r.flags & kOwnBlank)) ? std::string_view(" ", 1) : std::string_view();
    const char* base = blocks_[r.block].get() + r.offset;
    uint32_t begin = 0, stop;
    if (r.flags & kWide) {
        uint32_t idx;
        std::memcpy(&idx, r.len, sizeof idx);
        const auto& w = wide_[idx];
        begin = slot == 0 ? 0 : w[static_cast<size_t>(slot - 1)];
        stop = w[static_cast<size_t>(slot)];
    } else {
        for (int i = 0; i < slot; ++i) begin += r.len[i];
        stop = begin + r.len[slot];
    }
    return std::string_view(base + begin, stop - begin);
}

std::string_view FileList::field(size_t row, int col) const { return rowField(rowAt(row), col); }

void FileList::fields(size_t row, Fields& out) const {
    const Row& r = rowAt(row);
    out[0] = (r.flags & kOwnBlank) ? std::string_view(" ", 1) : std::string_view();
    out[Path] = pathText(r.path);
    if (r.flags & kWide) {
        for (int c = 1; c < kColumns; ++c)
            if (c != Path) out[c] = rowField(r, c);
        return;
    }
    const char* p = blocks_[r.block].get() + r.offset;
    for (int c = 1; c < kColumns; ++c) {
        if (c == Path) continue;
        const size_t len = r.len[slotOf(c)];
        out[c] = std::string_view(p, len);
        p += len;
    }
}
bool FileList::tagged(size_t row) const { return rowAt(row).flags & kTagged; }
uint32_t FileList::colour(size_t row) const { return rowAt(row).colour; }
bool FileList::bold(size_t row) const { return rowAt(row).flags & kBold; }

char* FileList::alloc(size_t n, uint32_t& block, uint32_t& offset) {
    if (blocks_.empty() || blockUsed_ + n > blockSize_.back()) {
        size_t sz = std::max(kBlockBytes, n);
        blocks_.push_back(newBlock(sz));
        blockSize_.push_back(sz);
        blockUsed_ = 0;
    }
    block = static_cast<uint32_t>(blocks_.size() - 1);
    offset = static_cast<uint32_t>(blockUsed_);
    char* p = blocks_.back().get() + blockUsed_;
    blockUsed_ += n;
    return p;
}

// Rows come folder by folder (a scan, a saved list), so the folder of the
// row before is the one to share; a Path never seen just before gets a copy.
uint32_t FileList::internPath(std::string_view path) {
    if (lastPath_ != UINT32_MAX && pathText(lastPath_) == path) return lastPath_;
    PathText p{0, 0, static_cast<uint32_t>(path.size())};
    if (!path.empty()) std::memcpy(alloc(path.size(), p.block, p.offset), path.data(), path.size());
    paths_.push_back(p);
    lastPath_ = static_cast<uint32_t>(paths_.size() - 1);
    return lastPath_;
}

void FileList::store(Row& r, const Fields& f) {
    size_t total = 0;
    bool wide = false;
    for (int c = 1; c < kColumns; ++c) {
        if (c == Path) continue;
        total += f[c].size();
        wide = wide || f[c].size() >= kLongField;
    }
    char* p = alloc(total, r.block, r.offset);
    std::array<uint32_t, kColumns> ends{};
    size_t at = 0;
    for (int c = 1; c < kColumns; ++c) {
        const int slot = slotOf(c);
        if (slot < 0) continue;
        if (!f[c].empty()) std::memcpy(p + at, f[c].data(), f[c].size());
        at += f[c].size();
        ends[static_cast<size_t>(slot)] = static_cast<uint32_t>(at);
        if (!wide) r.len[slot] = static_cast<uint8_t>(f[c].size());
    }
    if (wide) {
        const uint32_t idx = static_cast<uint32_t>(wide_.size());
        wide_.push_back(ends);
        r.flags |= kWide;
        std::memcpy(r.len, &idx, sizeof idx);
    } else {
        r.flags &= static_cast<uint8_t>(~kWide);
    }
    liveBytes_ += total;
}

size_t FileList::append(const Fields& f, uint32_t colour, bool tag) {
    Row r;
    r.colour = colour;
    if (tag) r.flags |= kTagged;
    if (!f[0].empty()) r.flags |= kOwnBlank;
    r.path = internPath(f[Path]);
    store(r, f);
    rows_.push_back(r);
    order_.push_back(static_cast<uint32_t>(rows_.size() - 1));
    return order_.size() - 1;
}

// The row's own text (its Path is shared and not counted).
static size_t rowBytes(const FileList& fl, size_t row) {
    size_t n = 0;
    for (int c = 1; c < kColumns; ++c)
        if (c != Path) n += fl.field(row, c).size();
    return n;
}

namespace {
// A saved-list record cannot hold a line break or character 31.
bool storable(std::string_view t) {
    for (char c : t)
        if (c == '\r' || c == '\n' || c == '\x1f') return false;
    return true;
}
} // namespace

void FileList::setFields(size_t row, std::initializer_list<std::pair<int, std::string_view>> colsIn) {
    publish();
    // Texts from file contents (tags and the like) get blanks for unstorable characters.
    constexpr size_t kMax = 2 * kColumns;
    std::array<std::pair<int, std::string_view>, kMax> buf;
    std::array<std::string, kMax> cleaned; // empty strings allocate nothing
    size_t n = 0;
    for (const auto& ct : colsIn) {
        if (n == kMax) break;
        buf[n] = ct;
        if (!storable(ct.second)) {
            cleaned[n].assign(ct.second);
            for (char& ch : cleaned[n])
                if (ch == '\r' || ch == '\n' || ch == '\x1f') ch = ' ';
            buf[n].second = cleaned[n];
        }
        ++n;
    }
    const std::span<const std::pair<int, std::string_view>> cols(buf.data(), n);
    Row& r = rowAt(row);
    Fields f;
    for (int c = 0; c < kColumns; ++c) f[c] = rowField(r, c);
    bool sameLengths = true, ownText = false;
    for (auto& [c, t] : cols) {
        if (c < 0 || c >= kColumns) continue;
        if (c == 0) {
            r.flags = static_cast<uint8_t>(t.empty() ? (r.flags & ~kOwnBlank) : (r.flags | kOwnBlank));
            continue;
        }
        if (c == Path) {
            // The old Path text may be shared with other rows: the row gets its own.
            if (t != f[Path]) r.path = internPath(t);
            continue;
        }
        ownText = true;
        if (t.size() != f[c].size()) sameLengths = false;
        f[c] = t;
    }
    if (ownText && sameLengths) {
        // Same lengths: overwrite in place.
        for (auto& [c, t] : cols) {
            if (c <= 0 || c >= kColumns || c == Path || t.empty()) continue;
            std::string_view old = rowField(r, c);
            if (old.data() != t.data()) std::memmove(const_cast<char*>(old.data()), t.data(), t.size());
        }
    } else if (ownText) {
        size_t old = rowBytes(*this, row);
        // The old text stays valid until compaction, so the views in f are safe.
        uint8_t keep = r.flags;
        store(r, f);
        r.flags = static_cast<uint8_t>((keep & ~kWide) | (r.flags & kWide));
        liveBytes_ -= old;
        deadBytes_ += old;
    }
    notify([&](FileListListener& l) { l.rowsChanged(row, row); });
    compactIfWasteful();
}

void FileList::setField(size_t row, int col, std::string_view text) { setFields(row, {{col, text}}); }

void FileList::setTagged(size_t row, bool on) {
    setTaggedQuiet(row, on);
    announceChanged(row, row);
}

void FileList::setTaggedQuiet(size_t row, bool on) {
    Row& r = rowAt(row);
    r.flags = static_cast<uint8_t>(on ? (r.flags | kTagged) : (r.flags & ~kTagged));
}

void FileList::announceChanged(size_t first, size_t last) {
    publish();
    if (first <= last && first < order_.size())
        notify([&](FileListListener& l) { l.rowsChanged(first, std::min(last, order_.size() - 1)); });
}

void FileList::setColour(size_t row, uint32_t colour) {
    publish();
    rowAt(row).colour = colour;
    notify([&](FileListListener& l) { l.rowsChanged(row, row); });
}

void FileList::setBold(size_t row, bool on) {
    publish();
    Row& r = rowAt(row);
    r.flags = static_cast<uint8_t>(on ? (r.flags | kBold) : (r.flags & ~kBold));
    notify([&](FileListListener& l) { l.rowsChanged(row, row); });
}

void FileList::setAllTagged(bool on) {
    publish();
    for (Row& r : rows_) r.flags = static_cast<uint8_t>(on ? (r.flags | kTagged) : (r.flags & ~kTagged));
    if (!order_.empty()) notify([&](FileListListener& l) { l.rowsChanged(0, order_.size() - 1); });
}

size_t FileList::retag(const std::function<bool(size_t, bool)>& f) {
    publish();
    size_t changed = 0, first = 0, last = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        Row& r = rows_[order_[i]];
        const bool was = r.flags & kTagged;
        const bool on = f(i, was);
        if (on == was) continue;
        r.flags = static_cast<uint8_t>(on ? (r.flags | kTagged) : (r.flags & ~kTagged));
        if (changed++ == 0) first = i;
        last = i;
    }
    if (changed) notify([&](FileListListener& l) { l.rowsChanged(first, last); });
    return changed;
}

void FileList::syncOwnTexts(Totals& t) {
    publish();
    t.taggedFiles = 0;
    t.taggedBytes = 0;
    for (uint32_t idx : order_) {
        Row& r = rows_[idx];
        if (r.flags & kTagged) {
            r.flags |= kOwnBlank;
            ++t.taggedFiles;
            t.taggedBytes += SizeTextValue(rowField(r, Size));
        } else {
            r.flags &= static_cast<uint8_t>(~kOwnBlank);
        }
    }
    if (!order_.empty()) notify([&](FileListListener& l) { l.rowsChanged(0, order_.size() - 1); });
}

void FileList::removeRow(size_t row) {
    publish();
    size_t n = rowBytes(*this, row);
    liveBytes_ -= n;
    deadBytes_ += n;
    order_.erase(order_.begin() + static_cast<std::ptrdiff_t>(row));
    published_ = order_.size();
    notify([&](FileListListener& l) { l.rowsRemoved(row, 1); });
    compactIfWasteful();
}

size_t FileList::removeIf(const std::function<bool(size_t)>& pred) {
    publish();
    std::vector<uint32_t, detail::BigAlloc<uint32_t>> kept;
    kept.reserve(order_.size());
    size_t removed = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        if (pred(i)) {
            size_t n = rowBytes(*this, i);
            liveBytes_ -= n;
            deadBytes_ += n;
            ++removed;
        } else {
            kept.push_back(order_[i]);
        }
    }
    if (removed) {
        order_.swap(kept);
        published_ = order_.size();
        notify([](FileListListener& l) { l.rowsReset(); });
        compactIfWasteful();
    }
    return removed;
}

void FileList::clear() {
    rows_.clear();
    rows_.shrink_to_fit();
    order_.clear();
    order_.shrink_to_fit();
    blocks_.clear();
    blockSize_.clear();
    wide_.clear();
    paths_.clear();
    paths_.shrink_to_fit();
    lastPath_ = UINT32_MAX;
    blockUsed_ = liveBytes_ = deadBytes_ = published_ = 0;
    notify([](FileListListener& l) { l.rowsReset(); });
}

void FileList::appendRows(FileList& other) {
    const uint32_t blockBase = static_cast<uint32_t>(blocks_.size());
    const uint32_t pathBase = static_cast<uint32_t>(paths_.size());
    const uint32_t wideBase = static_cast<uint32_t>(wide_.size());
    if (!other.blocks_.empty()) {
        // Later appends go on in the other list's last block.
        for (auto& b : other.blocks_) blocks_.push_back(std::move(b));
        blockSize_.insert(blockSize_.end(), other.blockSize_.begin(), other.blockSize_.end());
        blockUsed_ = other.blockUsed_;
    }
    for (PathText p : other.paths_) {
        p.block += blockBase;
        paths_.push_back(p);
    }
    wide_.insert(wide_.end(), other.wide_.begin(), other.wide_.end());
    rows_.reserve(rows_.size() + other.order_.size());
    order_.reserve(order_.size() + other.order_.size());
    // The other list's rows are let go as they are copied (when they lie in
    // display order, as a freshly read list's do), so the two copies never
    // take room at once.
    constexpr size_t kStep = 65536;
    bool inOrder = other.rows_.capacity() * sizeof(Row) >= (size_t(2) << 20);
    size_t released = 0;
    for (size_t i = 0; i < other.order_.size(); ++i) {
        const uint32_t idx = other.order_[i];
        inOrder = inOrder && idx == i;
        if (inOrder && i - released == kStep) {
            bigRelease(other.rows_.data() + released, kStep * sizeof(Row));
            released = i;
        }
        Row r = other.rows_[idx];
        r.block += blockBase;
        r.path += pathBase;
        if (r.flags & kWide) {
            uint32_t w;
            std::memcpy(&w, r.len, sizeof w);
            w += wideBase;
            std::memcpy(r.len, &w, sizeof w);
        }
        rows_.push_back(r);
        order_.push_back(static_cast<uint32_t>(rows_.size() - 1));
    }
    if (other.lastPath_ != UINT32_MAX) lastPath_ = other.lastPath_ + pathBase;
    liveBytes_ += other.liveBytes_;
    deadBytes_ += other.deadBytes_;
    other.blocks_.clear();
    other.clear();
}

void FileList::reserve(size_t rows, size_t textBytes) {
    rows_.reserve(rows_.size() + rows);
    order_.reserve(order_.size() + rows);
    // Row offsets within a block are 32-bit: a larger block would wrap them.
    textBytes = std::min(textBytes, kMaxBlockBytes);
    if (textBytes > kBlockBytes) {
        size_t spare = blocks_.empty() ? 0 : blockSize_.back() - blockUsed_;
        if (spare < textBytes) {
            blocks_.push_back(newBlock(textBytes));
            blockSize_.push_back(textBytes);
            blockUsed_ = 0;
        }
    }
}

// Rewrites the text blocks in display order once more than half is dead.
void FileList::compactIfWasteful() {
    if (deadBytes_ < (size_t(16) << 20) || deadBytes_ < liveBytes_) return;
    FileList fresh;
    fresh.rows_.reserve(order_.size());
    fresh.order_.reserve(order_.size());
    for (uint32_t idx : order_) {
        const Row& old = rows_[idx];
        Fields f;
        for (int c = 1; c < kColumns; ++c) f[c] = rowField(old, c);
        fresh.append(f, old.colour);
        Row& now = fresh.rows_.back();
        now.flags = static_cast<uint8_t>((old.flags & ~kWide) | (now.flags & kWide));
    }
    rows_.swap(fresh.rows_);
    order_.swap(fresh.order_);
    blocks_.swap(fresh.blocks_);
    blockSize_.swap(fresh.blockSize_);
    wide_.swap(fresh.wide_);
    paths_.swap(fresh.paths_);
    blockUsed_ = fresh.blockUsed_;
    lastPath_ = fresh.lastPath_;
    liveBytes_ = fresh.liveBytes_;
    deadBytes_ = 0;
}

namespace {
// The first 24 bytes of the key ride along with each entry, so most
// comparisons never touch the row text.
constexpr size_t kInline = 24;
struct SortKey {
    uint64_t word[3];
    uint32_t len;
    uint32_t pos;
    uint32_t idx;
};

inline uint64_t bigEndianWord(const unsigned char* b) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
    return v;
}

inline void fillKey(SortKey& k, std::string_view s) {
    unsigned char b[kInline] = {};
    // An empty field may have no storage at all (a null pointer).
    if (!s.empty()) std::memcpy(b, s.data(), std::min(kInline, s.size()));
    for (int i = 0; i < 3; ++i) k.word[i] = bigEndianWord(b + 8 * i);
    k.len = static_cast<uint32_t>(std::min<size_t>(s.size(), UINT32_MAX));
}

// Sizes, widths and heights are ordered by the numbers their texts denote:
// the texts' widths differ from 1,000,000,000 on, so byte order would put
// 12G before 9G. Empty fields come first, then numbers, then other texts.
bool numericColumn(int col) { return col == Size || col == Width || col == Height; }
enum : uint64_t { kEmptyText = 0, kNumberText = 1, kOtherText = 2 };

inline void fillNumberKey(SortKey& k, std::string_view s) {
    uint64_t v = 0;
    k.word[0] = s.empty() ? kEmptyText : GroupedNumberValue(s, v) ? kNumberText : kOtherText;
    k.word[1] = v;
    k.word[2] = 0;
    k.len = static_cast<uint32_t>(std::min<size_t>(s.size(), UINT32_MAX));
}
} // namespace

void FileList::comparisonSort() {
    const int col = sortColumn_;
    const bool numeric = numericColumn(col);
    std::vector<SortKey> keys(order_.size());
    for (size_t i = 0; i < order_.size(); ++i) {
        if (numeric) fillNumberKey(keys[i], rowField(rows_[order_[i]], col));
        else fillKey(keys[i], rowField(rows_[order_[i]], col));
        keys[i].pos = static_cast<uint32_t>(i);
        keys[i].idx = order_[i];
    }
    // <0, 0, >0 by byte order of the whole text, or by number.
    auto compare = [&](const SortKey& a, const SortKey& b) -> int {
        for (int i = 0; i < 3; ++i)
            if (a.word[i] != b.word[i]) return a.word[i] < b.word[i] ? -1 : 1;
        if (numeric) {
            if (a.word[0] != kOtherText) return 0;
            return rowField(rows_[a.idx], col).compare(rowField(rows_[b.idx], col));
        }
        if (a.len <= kInline || b.len <= kInline) return a.len == b.len ? 0 : (a.len < b.len ? -1 : 1);
        return rowField(rows_[a.idx], col).substr(kInline).compare(rowField(rows_[b.idx], col).substr(kInline));
    };
    // Ties fall back to the current position, which keeps the sort stable.
    if (!descending_) {
        std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            int c = compare(a, b);
            return c != 0 ? c < 0 : a.pos < b.pos;
        });
    } else {
        std::sort(keys.begin(), keys.end(), [&](const SortKey& a, const SortKey& b) {
            int c = compare(a, b);
            return c != 0 ? c > 0 : a.pos < b.pos;
        });
    }
    for (size_t i = 0; i < keys.size(); ++i) order_[i] = keys[i].idx;
}

namespace {
// Stable LSD radix sort of n (key, id) pairs by key, a byte at a time; bytes
// in which all keys agree cost no pass. tk and tid are scratch of n entries.
void radixSort(uint64_t* k, uint32_t* id, size_t n, uint64_t* tk, uint32_t* tid) {
    if (n < 2) return;
    if (n < 64) {
        // Small runs: an insertion sort is stable and quicker than the passes.
        for (size_t i = 1; i < n; ++i) {
            const uint64_t key = k[i];
            const uint32_t v = id[i];
            size_t j = i;
            for (; j > 0 && k[j - 1] > key; --j) {
                k[j] = k[j - 1];
                id[j] = id[j - 1];
            }
            k[j] = key;
            id[j] = v;
        }
        return;
    }
    std::array<std::array<uint32_t, 256>, 8> count{};
    for (size_t i = 0; i < n; ++i) {
        const uint64_t key = k[i];
        for (int b = 0; b < 8; ++b) ++count[static_cast<size_t>(b)][(key >> (8 * b)) & 0xff];
    }
    uint64_t* sk = k;
    uint32_t* sid = id;
    uint64_t* dk = tk;
    uint32_t* did = tid;
    for (int b = 0; b < 8; ++b) {
        auto& c = count[static_cast<size_t>(b)];
        if (c[(sk[0] >> (8 * b)) & 0xff] == n) continue;
        uint32_t at = 0;
        for (uint32_t& x : c) {
            const uint32_t here = x;
            x = at;
            at += here;
        }
        for (size_t i = 0; i < n; ++i) {
            const uint32_t dst = c[(sk[i] >> (8 * b)) & 0xff]++;
            dk[dst] = sk[i];
            did[dst] = sid[i];
        }
        std::swap(sk, dk);
        std::swap(sid, did);
    }
    if (sk != k) {
        std::memcpy(k, sk, n * sizeof *k);
        std::memcpy(id, sid, n * sizeof *id);
    }
}

// Eight bytes of text from `at` on, big-endian, zero-padded: their order is
// the byte order of the text.
inline uint64_t textWord(std::string_view s, size_t at) {
    unsigned char b[8] = {};
    if (at < s.size()) std::memcpy(b, s.data() + at, std::min<size_t>(8, s.size() - at));
    uint64_t v = 0;
    for (unsigned char c : b) v = (v << 8) | c;
    return v;
}
} // namespace

// Scratch memory for a sort, left uninitialised (the system hands it out zeroed).
template <class T> class Scratch {
public:
    explicit Scratch(size_t n) : p_(static_cast<T*>(bigAlloc(std::max<size_t>(n, 1) * sizeof(T)))), n_(std::max<size_t>(n, 1)) {}
    ~Scratch() { bigFree(p_, n_ * sizeof(T)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* data() { return p_; }
    T& operator[](size_t i) { return p_[i]; }

private:
    T* p_;
    size_t n_;
};

// Radix sorts: numbers by value, Path by the rank of its shared text, other
// texts eight bytes at a time (runs that agree go on to the next eight).
// All are stable, and a descending sort inverts the keys, so equal rows keep
// the order they had. The first keys are read in storage order, where the
// text lies, and then gathered into display order: reading the rows of a
// shuffled list one by one would cost a cache miss each.
void FileList::sortNow() {
    publish();
    const size_t n = order_.size();
    if (n < 2) return;
    const int col = sortColumn_;
    const bool desc = descending_;
    const uint64_t flip = desc ? ~uint64_t(0) : 0;
    const size_t stored = rows_.size();
    const bool numeric = numericColumn(col), text = !numeric && col != Path;
    auto textOf = [&](uint32_t idx) { return rowField(rows_[idx], col); };

    Scratch<uint64_t> keys(n);
    Scratch<uint32_t> lens(text ? stored : 0);
    {
        Scratch<uint64_t> byRow(stored);
        if (numeric) {
            for (size_t r = 0; r < stored; ++r) {
                const std::string_view t = rowField(rows_[r], col);
                uint64_t v = 0;
                const uint64_t kind = t.empty() ? kEmptyText : GroupedNumberValue(t, v) ? kNumberText : kOtherText;
                // Texts that are no numbers, and numbers beyond 62 bits, need the comparison sort.
                if (kind == kOtherText || v >> 62) {
                    comparisonSort();
                    notify([](FileListListener& l) { l.rowsReordered(); });
                    return;
                }
                byRow[r] = ((kind << 62) | v) ^ flip;
            }
        } else if (col == Path) {
            std::vector<uint32_t> byText(paths_.size());
            for (size_t i = 0; i < byText.size(); ++i) byText[i] = static_cast<uint32_t>(i);
            std::sort(byText.begin(), byText.end(), [&](uint32_t a, uint32_t b) { return pathText(a) < pathText(b); });
            std::vector<uint32_t> rank(paths_.size());
            uint32_t rk = 0;
            for (size_t i = 0; i < byText.size(); ++i) {
                if (i > 0 && pathText(byText[i]) != pathText(byText[i - 1])) ++rk;
                rank[byText[i]] = rk;
            }
            for (size_t r = 0; r < stored; ++r) byRow[r] = uint64_t(rank[rows_[r].path]) ^ flip;
        } else {
            bool any = false;
            for (size_t r = 0; r < stored; ++r) {
                const std::string_view t = rowField(rows_[r], col);
                byRow[r] = textWord(t, 0) ^ flip;
                lens[r] = static_cast<uint32_t>(std::min<size_t>(t.size(), UINT32_MAX));
                any = any || !t.empty();
            }
            if (!any) { // a column of empty texts: every order is sorted
                notify([](FileListListener& l) { l.rowsReordered(); });
                return;
            }
        }
        for (size_t i = 0; i < n; ++i) {
            if (i + 16 < n) __builtin_prefetch(&byRow[order_[i + 16]]);
            keys[i] = byRow[order_[i]];
        }
    }
    // The display order is sorted in place.
    struct {
        uint32_t* p;
        uint32_t* data() { return p; }
        uint32_t& operator[](size_t i) { return p[i]; }
    } ids{order_.data()};
    Scratch<uint64_t> tk(n);
    Scratch<uint32_t> tid(n);
    radixSort(keys.data(), ids.data(), n, tk.data(), tid.data());

    if (text) {
        auto from = [&](size_t i) { return ids.data() + i; };
        // Rows [b, e) agree in their first `depth` bytes (zero-padded).
        auto settle = [&](auto& self, size_t b, size_t e, size_t depth) -> void {
            bool longer = false;
            for (size_t i = b; i < e && !longer; ++i) longer = lens[ids[i]] > depth;
            if (!longer) {
                // Equal but for trailing zero bytes: the shorter text is the smaller.
                auto byLen = [&](uint32_t x, uint32_t y) { return desc ? lens[x] > lens[y] : lens[x] < lens[y]; };
                if (!std::is_sorted(from(b), from(e), byLen)) std::stable_sort(from(b), from(e), byLen);
                return;
            }
            if (e - b <= 16) {
                auto less = [&](uint32_t x, uint32_t y) {
                    const std::string_view a = textOf(x), c = textOf(y);
                    int k = a.substr(std::min(depth, a.size())).compare(c.substr(std::min(depth, c.size())));
                    if (k == 0) k = a.size() < c.size() ? -1 : a.size() > c.size() ? 1 : 0;
                    return desc ? k > 0 : k < 0;
                };
                std::stable_sort(from(b), from(e), less);
                return;
            }
            // The rows of a run lie anywhere: fetch each row and then its text
            // a little ahead, so the misses overlap instead of queueing.
            for (size_t i = b; i < e; ++i) {
                if (i + 16 < e) __builtin_prefetch(&rows_[ids[i + 16]]);
                if (i + 8 < e) {
                    const std::string_view t = textOf(ids[i + 8]);
                    __builtin_prefetch(t.data() + std::min(depth, t.size()));
                    __builtin_prefetch(&lens[ids[i + 8]]);
                }
                keys[i] = textWord(textOf(ids[i]), depth) ^ flip;
            }
            radixSort(keys.data() + b, ids.data() + b, e - b, tk.data(), tid.data());
            for (size_t i = b; i < e;) {
                size_t j = i + 1;
                while (j < e && keys[j] == keys[i]) ++j;
                if (j - i > 1) self(self, i, j, depth + 8);
                i = j;
            }
        };
        for (size_t i = 0; i < n;) {
            size_t j = i + 1;
            while (j < n && keys[j] == keys[i]) ++j;
            if (j - i > 1) settle(settle, i, j, 8);
            i = j;
        }
    }
    notify([](FileListListener& l) { l.rowsReordered(); });
}

void FileList::setSorting(bool on) {
    sorting_ = on;
    if (on) sortNow();
}

void FileList::setSortKey(int col, bool descending) {
    sortColumn_ = std::clamp(col, 0, kColumns - 1);
    descending_ = descending;
    if (sorting_) sortNow();
}

void FileList::columnClick(int col) {
    sorting_ = true;
    setSortKey(col, !descending_);
}

void FileList::publish() {
    if (order_.size() > published_) {
        size_t first = published_;
        published_ = order_.size();
        notify([&](FileListListener& l) { l.rowsAppended(first, published_ - first); });
    } else if (order_.size() < published_) {
        published_ = order_.size();
    }
}

void FileList::setVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    publish();
    notify([&](FileListListener& l) { l.visibilityChanged(on); });
}

size_t FileList::memoryBytes() const {
    size_t n = rows_.capacity() * sizeof(Row) + order_.capacity() * sizeof(uint32_t) +
               wide_.capacity() * sizeof(wide_[0]) + paths_.capacity() * sizeof(PathText);
    for (size_t s : blockSize_) n += s;
    return n;
}

void appendRowFullPath(std::string& out, const FileList& files, size_t row) {
    std::string_view path = files.field(row, Path);
    out.append(path);
    if (path.empty() || path.back() != '/') out.push_back('/');
    out.append(files.field(row, Filename));
}

std::string RowFullPath(const FileList& files, size_t row) {
    std::string out;
    out.reserve(files.field(row, Path).size() + files.field(row, Filename).size() + 1);
    appendRowFullPath(out, files, row);
    return out;
}

bool GroupedNumberValue(std::string_view t, uint64_t& value) {
    uint64_t v = 0;
    bool digit = false, huge = false;
    for (char c : t) {
        if (c >= '0' && c <= '9') {
            digit = true;
            uint64_t d = static_cast<uint64_t>(c - '0');
            if (huge || v > (UINT64_MAX - d) / 10) huge = true;
            else v = v * 10 + d;
        } else if (c != ',' && c != ' ' && c != '\t') {
            value = 0;
            return false;
        }
    }
    value = huge ? UINT64_MAX : v;
    return digit;
}

uint64_t SizeTextValue(std::string_view t) {
    uint64_t v = 0;
    return GroupedNumberValue(t, v) ? v : 0;
}

} // namespace dr::roll
