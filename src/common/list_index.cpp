#include "common/list_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include "common/atomic_file.h"
#include "common/fold.h"

namespace dr {

namespace {

constexpr char kMagic[8] = {'D', 'R', 'I', 'D', 'X', '\0', '\r', '\n'};
constexpr size_t kHeaderSize = 72;
constexpr size_t kEntrySize = 24;
constexpr uint32_t kTrigramSpace = uint32_t(1) << 24;
// In a directory entry's trigram: the list is every block's records (four bytes each).
constexpr uint32_t kDenseList = uint32_t(1) << 31;

struct Header {
    uint32_t version = kListIndexVersion, blockRecords = kBlockRecords;
    uint64_t listSize = 0;
    int64_t listMtimeNs = 0;
    uint64_t records = 0, blocks = 0, trigrams = 0, postingsBytes = 0;
    uint64_t checksum = 0;
};

void put32(std::string& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.push_back(char(v >> (8 * i)));
}
void put64(std::string& o, uint64_t v) {
    for (int i = 0; i < 8; ++i) o.push_back(char(v >> (8 * i)));
}
uint32_t get32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}
uint64_t get64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(p[i]);
    return v;
}

// The first 64 bytes of the header (everything but its checksum).
std::string headerBytes(const Header& h) {
    std::string o(kMagic, sizeof kMagic);
    put32(o, h.version);
    put32(o, h.blockRecords);
    put64(o, h.listSize);
    put64(o, uint64_t(h.listMtimeNs));
    put64(o, h.records);
    put64(o, h.blocks);
    put64(o, h.trigrams);
    put64(o, h.postingsBytes);
    return o;
}

bool parseHeader(const char* p, Header& h) {
    if (std::memcmp(p, kMagic, sizeof kMagic) != 0) return false;
    h.version = get32(p + 8);
    h.blockRecords = get32(p + 12);
    h.listSize = get64(p + 16);
    h.listMtimeNs = int64_t(get64(p + 24));
    h.records = get64(p + 32);
    h.blocks = get64(p + 40);
    h.trigrams = get64(p + 48);
    h.postingsBytes = get64(p + 56);
    h.checksum = get64(p + 64);
    return h.version == kListIndexVersion;
}

uint32_t postingChecksum(std::string_view bytes, uint32_t trigram) {
    return uint32_t(IndexChecksum(bytes.data(), bytes.size(), trigram));
}

uint64_t chunksOf(uint64_t n, uint64_t per) { return (n + per - 1) / per; }

// Where the sections start, from the header's counts (which the caller has
// bounded by the file's size first).
struct Layout {
    uint64_t dirChunks, offsetChunks, dirAt, offsetsAt, postingsAt;
    explicit Layout(const Header& h)
        : dirChunks(chunksOf(h.trigrams, kIndexDirChunk)), offsetChunks(chunksOf(h.blocks + 1, kIndexOffsetChunk)),
          dirAt(kHeaderSize + 8 * (dirChunks + offsetChunks)), offsetsAt(dirAt + h.trigrams * kEntrySize),
          postingsAt(offsetsAt + (h.blocks + 1) * 8) {}
};

// The checksums of each chunk of a section.
void putChunkSums(std::string& o, std::string_view section, size_t chunkBytes) {
    for (size_t at = 0; at < section.size(); at += chunkBytes)
        put64(o, IndexChecksum(section.data() + at, std::min(chunkBytes, section.size() - at), 0x43484B));
}

// The header's checksum covers its first 64 bytes and the chunk checksums.
uint64_t headChecksum(std::string_view head64, std::string_view sums) {
    return IndexChecksum(sums.data(), sums.size(), IndexChecksum(head64.data(), head64.size(), 0x44524958));
}

// Appends the UTF-8 form of c.
void appendUtf8(std::string& o, char32_t c) {
    if (c < 0x80) {
        o.push_back(char(c));
    } else if (c < 0x800) {
        o.push_back(char(0xC0 | (c >> 6)));
        o.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        o.push_back(char(0xE0 | (c >> 12)));
        o.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        o.push_back(char(0x80 | (c & 0x3F)));
    } else {
        o.push_back(char(0xF0 | (c >> 18)));
        o.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        o.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        o.push_back(char(0x80 | (c & 0x3F)));
    }
}

// The folded form of [b, e) as the search compares it: ASCII letters upper-
// cased byte by byte, any other character decoded, folded and written as UTF-8.
void foldInto(const char* b, const char* e, std::string& o) {
    o.clear();
    for (const char* p = b; p < e;) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x80) {
            o.push_back(char(c >= 'a' && c <= 'z' ? c - 32 : c));
            ++p;
            continue;
        }
        char32_t ch;
        p += client::DecodeChar(p, e, ch);
        appendUtf8(o, client::FoldChar(ch));
    }
}

// A trigram the lines can hold: none spans a field or a line.
inline bool usable(unsigned char a, unsigned char b, unsigned char c) {
    auto ok = [](unsigned char x) { return x != 0x1F && x != '\n' && x != '\r'; };
    return ok(a) && ok(b) && ok(c);
}

void putVarint(std::string& o, uint64_t v) {
    while (v >= 0x80) {
        o.push_back(char(v | 0x80));
        v >>= 7;
    }
    o.push_back(char(v));
}


// Opens a regular file for reading without blocking or following a link at
// its name; its stat in st.
int openRegular(const std::string& path, struct stat& st, bool noFollow) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) return -1;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// ASCII letters in capitals, every other byte as it is.
struct UpperTable {
    unsigned char up[256];
    constexpr UpperTable() : up() {
        for (int c = 0; c < 256; ++c) up[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
};
constexpr UpperTable kUpper;

// A posting: the block (as a delta) and which of its records hold the
// trigram: one byte for one record (its number) or all (32); two or three
// records as 64 + the first and a byte each for the others, or 96 + the
// first and two bytes; else 33 and the 32-bit mask.
constexpr unsigned char kAllRecords = 32, kMaskFollows = 33, kTwoRecords = 64, kThreeRecords = 96;
// Every so many postings of a list, a skip: the block and where the next posting starts.
constexpr uint32_t kSkipEvery = 64;

// Bytes of a posting list being written: room is made ahead so that a
// posting (at most a 5-byte number and 5 bytes of records) is stored in place.
struct PostBytes {
    struct Free {
        void operator()(char* p) const { std::free(p); }
    };
    // Grown with realloc: a large buffer is moved by remapping, never
    // zeroed or copied byte by byte.
    std::unique_ptr<char, Free> p;
    size_t n = 0, cap = 0;
    char* room(size_t want) {
        if (cap - n < want) {
            const size_t c = std::max<size_t>(64, std::max(cap * 2, n + want));
            char* q = static_cast<char*>(std::realloc(p.get(), c));
            if (!q) throw std::bad_alloc();
            p.release();
            p.reset(q);
            cap = c;
        }
        return p.get() + n;
    }
    // Appends a posting: the block delta and the records.
    void put(uint32_t delta, uint32_t mask) {
        char* o = room(16);
        char* const o0 = o;
        while (delta >= 0x80) {
            *o++ = char(delta | 0x80);
            delta >>= 7;
        }
        *o++ = char(delta);
        const uint32_t r1 = mask & (mask - 1), r2 = r1 & (r1 - 1), r3 = r2 & (r2 - 1);
        if (mask == 0xFFFFFFFFu) {
            *o++ = char(kAllRecords);
        } else if (r1 == 0) {
            *o++ = char(__builtin_ctz(mask));
        } else if (r3 == 0) {
            *o++ = char((r2 == 0 ? kTwoRecords : kThreeRecords) + __builtin_ctz(mask));
            *o++ = char(__builtin_ctz(r1));
            if (r2) *o++ = char(__builtin_ctz(r2));
        } else {
            *o++ = char(kMaskFollows);
            for (int i = 0; i < 4; ++i) *o++ = char(mask >> (8 * i));
        }
        n += size_t(o - o0);
    }
    void append(const std::string& s) {
        std::memcpy(room(s.size()), s.data(), s.size());
        n += s.size();
    }
    std::string_view view() const { return {p.get(), n}; }
};

// A posting list being read: the next block number and its records each time.
struct Cursor {
    const unsigned char* base = nullptr; // the postings
    const unsigned char* p = nullptr;
    const unsigned char* e = nullptr;    // end of the postings, start of the skips
    const unsigned char* sp = nullptr;   // the next skip
    const unsigned char* se = nullptr;
    uint64_t count = 0, left = 0, cur = 0, blocks = 0;
    uint64_t skipBlock = 0, skipOffset = 0, skipsTaken = 0;
    uint32_t mask = 0;
    bool first = true;

    // Over a posting list's bytes: postings, skips, the skips' length.
    bool init(std::string_view bytes, uint64_t n, uint64_t blockCount) {
        if (bytes.size() < 4) return false;
        const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
        const size_t z = bytes.size() - 4;
        const uint32_t skipBytes = uint32_t(b[z]) | uint32_t(b[z + 1]) << 8 | uint32_t(b[z + 2]) << 16 |
                                   uint32_t(b[z + 3]) << 24;
        if (skipBytes > z) return false;
        base = p = b;
        e = b + (z - skipBytes);
        sp = e;
        se = b + z;
        count = left = n;
        blocks = blockCount;
        return true;
    }

    // Moves to the first posting at or after target; false when there is none.
    bool seek(uint64_t target) {
        if (!first && cur >= target) return true;
        // Skips whose block lies before target: every posting up to them does too.
        while (sp < se) {
            const unsigned char* q = sp;
            uint64_t db, doff;
            if (!varint(q, se, db) || !varint(q, se, doff)) break;
            const uint64_t b = skipBlock + db, off = skipOffset + doff;
            if ((skipsTaken > 0 && db == 0) || b >= blocks || off > uint64_t(e - base) ||
                (skipsTaken + 1) * kSkipEvery > count)
                break; // malformed: read on without skips
            if (b >= target) break;
            sp = q;
            skipBlock = b, skipOffset = off;
            ++skipsTaken;
            if (base + off > p) {
                p = base + off;
                cur = b;
                left = count - skipsTaken * kSkipEvery;
                first = false;
            }
        }
        while (first || cur < target)
            if (!next()) return false;
        return true;
    }

    static bool varint(const unsigned char*& q, const unsigned char* end, uint64_t& v) {
        v = 0;
        for (int shift = 0; shift <= 35; shift += 7) {
            if (q >= end) return false;
            const unsigned char b = *q++;
            v |= uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80)) return true;
        }
        return false;
    }

    // False at the end or at anything malformed.
    bool next() {
        if (left == 0) return false;
        // Most postings: a one-byte delta and one record or all of them.
        if (!first && e - p >= 2 && p[0] != 0 && p[0] < 0x80 && p[1] <= kAllRecords) {
            const uint64_t n = cur + p[0];
            if (n >= blocks) return false;
            mask = p[1] == kAllRecords ? 0xFFFFFFFFu : uint32_t(1) << p[1];
            p += 2;
            cur = n;
            --left;
            return true;
        }
        uint64_t v;
        if (!varint(p, e, v)) return false;
        if (!first && v == 0) return false;
        uint64_t n = first ? v : cur + v;
        if (n >= blocks || p >= e) return false;
        const unsigned char m = *p++;
        if (m < 32) {
            mask = uint32_t(1) << m;
        } else if (m == kAllRecords) {
            mask = 0xFFFFFFFFu;
        } else if (m == kMaskFollows && e - p >= 4) {
            mask = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
            p += 4;
            if (mask == 0) return false;
        } else if (m >= kTwoRecords && m < kThreeRecords + 32) {
            const int more = m < kThreeRecords ? 1 : 2;
            if (e - p < more) return false;
            mask = uint32_t(1) << (m & 31);
            for (int i = 0; i < more; ++i) {
                if (*p >= 32) return false;
                mask |= uint32_t(1) << *p++;
            }
        } else {
            return false;
        }
        cur = n;
        first = false;
        --left;
        return true;
    }
};

// Each block's postings as its records are read: (trigram number, records)
// pairs, led by (kBlockMark, the block's number from 1). A batch of blocks
// starts with how many trigrams are numbered by its end.
constexpr uint32_t kBlockMark = 0xFFFFFFFFu;
constexpr uint32_t kBatchBlocks = 64;
using Batch = std::vector<uint32_t>;

// The posting lists, written from batches of blocks.
class Poster {
public:
    // A posting list: its bytes, the block of its last posting (from 1), its length.
    struct List {
        PostBytes bytes;
        uint32_t prevBlock = 0, count = 0;
        std::vector<uint32_t> skips; // block and end offset of every kSkipEvery-th posting
    };

    void take(const Batch& b) {
        if (b.empty()) return;
        if (lists_.size() < b[0]) lists_.resize(b[0]);
        const uint32_t* p = b.data() + 1;
        const size_t n = b.size() - 1;
        uint32_t block = 0;
        // Each list is elsewhere in memory: the lists a few steps ahead are
        // asked for early, so that their misses overlap.
        for (size_t i = 0; i < n; i += 2) {
            if (i + 32 < n && p[i + 32] != kBlockMark) __builtin_prefetch(&lists_[p[i + 32]]);
            if (i + 16 < n && p[i + 16] != kBlockMark) {
                const PostBytes& ahead = lists_[p[i + 16]].bytes;
                __builtin_prefetch(ahead.p.get() + ahead.n, 1);
            }
            const uint32_t id = p[i];
            if (id == kBlockMark) {
                block = p[i + 1];
                continue;
            }
            List& l = lists_[id];
            // Blocks are numbered from 0 in the file, from 1 here.
            l.bytes.put(l.count ? block - l.prevBlock : block - 1, p[i + 1]);
            l.prevBlock = block;
            if (++l.count % kSkipEvery == 0) {
                l.skips.push_back(block - 1);
                l.skips.push_back(uint32_t(l.bytes.n));
            }
        }
    }

    std::vector<List>& lists() { return lists_; }

private:
    std::vector<List> lists_; // by dense number
};

// Runs a Poster on a thread of its own, so that reading the records and
// writing their postings share the cores. Batches go through a short queue
// and come back to be filled again.
class PostingThread {
public:
    explicit PostingThread(Poster& p) : poster_(p), thread_([this] { run(); }) {}
    ~PostingThread() { close(false); }
    PostingThread(const PostingThread&) = delete;
    PostingThread& operator=(const PostingThread&) = delete;

    // Hands b over and gives an empty batch back in its place.
    void push(Batch& b) {
        std::unique_lock<std::mutex> lock(mutex_);
        cv_.wait(lock, [&] { return full_.size() < kQueued || error_; });
        if (error_) std::rethrow_exception(error_);
        full_.push_back(std::move(b));
        if (spare_.empty()) {
            b = Batch();
        } else {
            b = std::move(spare_.back());
            spare_.pop_back();
        }
        b.clear();
        cv_.notify_all();
    }

    // Waits until every batch is written; rethrows what stopped the thread.
    void close(bool rethrow = true) {
        if (thread_.joinable()) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                closed_ = true;
            }
            cv_.notify_all();
            thread_.join();
        }
        if (rethrow && error_) std::rethrow_exception(error_);
    }

private:
    static constexpr size_t kQueued = 4;

    void run() {
        for (;;) {
            Batch b;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                cv_.wait(lock, [&] { return !full_.empty() || closed_; });
                if (full_.empty()) return;
                b = std::move(full_.front());
                full_.pop_front();
            }
            cv_.notify_all();
            try {
                poster_.take(b);
            } catch (...) {
                std::lock_guard<std::mutex> lock(mutex_);
                error_ = std::current_exception();
                full_.clear();
                cv_.notify_all();
                return;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            spare_.push_back(std::move(b));
        }
    }

    Poster& poster_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Batch> full_;
    std::vector<Batch> spare_;
    bool closed_ = false;
    std::exception_ptr error_;
    std::thread thread_; // last: it starts once the rest is in place
};

// The index being built: the records read in list order, their trigrams
// numbered and each block's postings handed to the Poster.
class Builder {
    // Per trigram in the order first met (its dense number): the last block
    // (from 1) that holds it and the records of that block holding it. Dense
    // numbers keep the working set small: a list holds some thousands of
    // trigrams, and a table over all 2^24 of them costs a cache and TLB miss
    // at every step.
    struct Slot {
        uint32_t last = 0, mask = 0;
    };
    // Trigram -> dense number + 1, in pages of 256 by the first two bytes.
    struct Page {
        uint32_t id[256];
    };

public:
    // A long list's postings are written on a second thread.
    explicit Builder(bool twoThreads) : pages_(size_t(1) << 16) {
        if (twoThreads) thread_ = std::make_unique<PostingThread>(poster_);
    }
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The previous line is no longer readable where it was: its fields can
    // no longer be compared (what they hold stays pending).
    void forgetPrevious() {
        for (Run& r : runs_) r.comparable = false;
    }

    void record(uint64_t offset, const char* b, const char* e) {
        if (records_ % kBlockRecords == 0) {
            endBlock();
            offsets_.push_back(offset);
            ++block_;
        }
        bit_ = uint32_t(1) << (records_ % kBlockRecords);
        ++records_;
        // A field equal to the same field of the previous record (folders,
        // types, owners repeat) holds the same trigrams: it only adds this
        // record's bit to its run, and the run's records are given to its
        // trigrams once, when the field changes or the block ends.
        size_t k = 0;
        for (const char* p = b;; ++k) {
            const char* q = static_cast<const char*>(std::memchr(p, 0x1F, size_t(e - p)));
            if (!q) q = e;
            if (k == runs_.size()) runs_.emplace_back();
            Run& r = runs_[k];
            const uint32_t s = uint32_t(p - b), n = uint32_t(q - p);
            if (r.comparable && r.n == n && std::memcmp(prev_ + r.s, p, n) == 0) {
                r.mask |= bit_;
            } else {
                give(r);
                r.ids.clear();
                r.mask = bit_;
                r.n = n;
                if (indexed(p, q)) addField(p, q, r.ids);
            }
            r.s = s;
            r.comparable = true;
            if (q == e) break;
            p = q + 1;
        }
        // Fields the previous record had and this one lacks.
        for (size_t i = k + 1; i < runs_.size(); ++i) {
            give(runs_[i]);
            runs_[i].comparable = false;
        }
        prev_ = b;
    }

    // The file's bytes.
    void finish(Header& h, std::string& head, std::string& sums, std::string& dir, std::string& offs,
                std::vector<std::string_view>& posts) {
        endBlock();
        flush();
        if (thread_) thread_->close();
        std::vector<Poster::List>& lists = poster_.lists();
        lists.resize(trigramOf_.size());
        h.records = records_;
        h.blocks = offsets_.size();
        offs.clear();
        offsets_.push_back(h.listSize);
        for (uint64_t o : offsets_) put64(offs, o);
        dir.clear();
        posts.clear();
        uint64_t at = 0;
        std::vector<uint32_t> order(trigramOf_.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) { return trigramOf_[x] < trigramOf_[y]; });
        for (uint32_t id : order) {
            const uint32_t t = trigramOf_[id];
            Poster::List& l = lists[id];
            appendSkips(l);
            std::string_view bytes = l.bytes.view();
            uint32_t entry = t;
            // A list whose postings take two bytes a block or more is kept as
            // every block's records instead (four bytes a block): at most
            // twice as large, and a search ANDs such lists without decoding
            // them, so several common words cost little more than one.
            if (h.blocks > 0 && uint64_t(bytes.size()) * 2 >= 4 * h.blocks) {
                std::string& d = dense_.emplace_back(size_t(h.blocks) * 4, '\0');
                Cursor c;
                if (!c.init(bytes, l.count, h.blocks)) throw std::logic_error("index list");
                while (c.next())
                    for (int i = 0; i < 4; ++i) d[size_t(c.cur * 4) + size_t(i)] = char(c.mask >> (8 * i));
                l.bytes = PostBytes();
                bytes = d;
                entry |= kDenseList;
            }
            put32(dir, entry);
            put32(dir, l.count);
            put64(dir, at);
            put32(dir, uint32_t(bytes.size()));
            put32(dir, postingChecksum(bytes, t));
            at += bytes.size();
            posts.push_back(bytes);
        }
        h.trigrams = dir.size() / kEntrySize;
        h.postingsBytes = at;
        head = headerBytes(h);
        sums.clear();
        putChunkSums(sums, dir, kIndexDirChunk * kEntrySize);
        putChunkSums(sums, offs, kIndexOffsetChunk * 8);
        h.checksum = headChecksum(head, sums);
        put64(head, h.checksum);
    }

private:
    // A field's value over consecutive records of a block: where it stands in
    // the previous line, its trigrams' numbers, and the records holding it
    // that its trigrams have not been given yet.
    struct Run {
        uint32_t s = 0, n = 0, mask = 0;
        bool comparable = false;
        std::vector<uint32_t> ids;
    };

    // Whether a field can hold a trigram: a short one only when it is not
    // ASCII, since it may fold to three bytes or more.
    static bool indexed(const char* b, const char* e) {
        if (e - b >= 3) return true;
        for (const char* p = b; p < e; ++p)
            if (static_cast<unsigned char>(*p) >= 0x80) return true;
        return false;
    }

    // Gives the run's pending records to its trigrams.
    void give(Run& r) {
        if (!r.mask) return;
        for (uint32_t id : r.ids) {
            Slot& s = slots_[id];
            if (s.last == block_) {
                s.mask |= r.mask;
            } else {
                s.last = block_;
                s.mask = r.mask;
                touched_.push_back(id);
            }
        }
        r.mask = 0;
    }

    uint32_t idOf(uint32_t t) {
        std::unique_ptr<Page>& pg = pages_[t >> 8];
        if (!pg) pg.reset(new Page{});
        uint32_t& r = pg->id[t & 0xFF];
        if (!r) {
            trigramOf_.push_back(t);
            slots_.emplace_back();
            r = uint32_t(trigramOf_.size());
        }
        return r - 1;
    }

    // The numbers of the field's trigrams, added to ids.
    void addField(const char* b, const char* e, std::vector<uint32_t>& ids) {
        const unsigned char* f = reinterpret_cast<const unsigned char*>(b);
        size_t n = size_t(e - b);
        bool ascii = true;
        for (size_t i = 0; i < n && ascii; ++i) ascii = f[i] < 0x80;
        if (!ascii) {
            foldInto(b, e, folded_);
            f = reinterpret_cast<const unsigned char*>(folded_.data());
            n = folded_.size();
        }
        if (n < 3) return;
        const unsigned char* up = kUpper.up; // the folded form is in capitals already
        uint32_t t = uint32_t(up[f[0]]) << 8 | up[f[1]];
        for (size_t i = 2; i < n; ++i) {
            t = (t << 8 | up[f[i]]) & 0xFFFFFF;
            ids.push_back(idOf(t));
        }
    }

    // Hands the postings of the block just ended to the batch.
    void endBlock() {
        // Runs end with their block; the next block compares afresh.
        for (Run& r : runs_) {
            give(r);
            r.comparable = false;
        }
        if (block_ == 0) return;
        // A block's last record may not fill it: "all" means all it has.
        const uint32_t n = uint32_t(records_ - uint64_t(block_ - 1) * kBlockRecords);
        const uint32_t all = n >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << n) - 1;
        if (batch_.empty()) batch_.push_back(0);
        const size_t at = batch_.size();
        batch_.resize(at + 2 + 2 * touched_.size());
        uint32_t* o = batch_.data() + at;
        *o++ = kBlockMark;
        *o++ = block_;
        for (uint32_t id : touched_) {
            const uint32_t mask = slots_[id].mask;
            *o++ = id;
            *o++ = mask == all ? 0xFFFFFFFFu : mask;
        }
        touched_.clear();
        if (block_ % kBatchBlocks == 0) flush();
    }

    // Sends the batch to the Poster.
    void flush() {
        if (batch_.empty()) return;
        batch_[0] = uint32_t(trigramOf_.size());
        if (thread_) {
            thread_->push(batch_);
        } else {
            poster_.take(batch_);
            batch_.clear();
        }
    }

    // After the postings: the skips as LEB128 deltas, then their length in
    // four bytes, so a search can jump over long stretches of a list.
    static void appendSkips(Poster::List& l) {
        std::string tail;
        uint32_t block = 0, offset = 0;
        for (size_t i = 0; i + 1 < l.skips.size(); i += 2) {
            putVarint(tail, l.skips[i] - block);
            putVarint(tail, l.skips[i + 1] - offset);
            block = l.skips[i];
            offset = l.skips[i + 1];
        }
        const uint32_t n = uint32_t(tail.size());
        for (int i = 0; i < 4; ++i) tail.push_back(char(n >> (8 * i)));
        l.bytes.append(tail);
        std::vector<uint32_t>().swap(l.skips);
    }

    std::vector<std::unique_ptr<Page>> pages_;
    std::deque<std::string> dense_;          // lists kept as every block's records
    std::vector<uint32_t> trigramOf_;        // by dense number
    std::vector<Slot> slots_;
    std::vector<uint32_t> touched_;          // trigrams of the current block
    std::vector<uint64_t> offsets_;
    uint64_t records_ = 0;
    uint32_t block_ = 0, bit_ = 0;
    std::vector<Run> runs_;                  // by field
    const char* prev_ = nullptr;
    std::string folded_;
    Batch batch_;
    Poster poster_;
    std::unique_ptr<PostingThread> thread_;  // last: stopped before the rest goes
};

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

void removeIndex(const std::string& listPath) {
    struct stat st;
    const std::string p = ListIndexPath(listPath);
    if (::lstat(p.c_str(), &st) == 0) ::unlink(p.c_str());
}

bool writeIndexFile(const std::string& path, const std::string& head, const std::string& sums, const std::string& dir,
                    const std::string& offs, const std::vector<std::string_view>& posts, std::string* why) {
    AtomicFile out;
    AtomicFile::Options o;
    o.replaceLink = true; // a link planted at the index's name is replaced, never written through
    if (!out.open(path, o)) return fail(why, out.error());
    out.write(head);
    out.write(sums);
    out.write(dir);
    out.write(offs);
    for (std::string_view p : posts) out.write(p);
    if (!out.commit()) return fail(why, out.error());
    return true;
}

bool buildIndex(const std::string& listPath, std::string* why) {
    struct stat st;
    int fd = openRegular(listPath, st, false);
    if (fd < 0) return fail(why, "cannot open " + listPath + ": " + std::strerror(errno));
    Header h;
    h.listSize = uint64_t(st.st_size);
    h.listMtimeNs = mtimeNs(st);
    Builder builder(h.listSize >= indexThreadFrom && std::thread::hardware_concurrency() > 1);
    constexpr size_t kBlock = size_t(8) << 20;
    std::vector<char> buf(size_t(std::min<uint64_t>(kBlock, h.listSize + 1)));
    size_t have = 0;
    uint64_t left = h.listSize, base = 0; // base: file offset of buf[0]
    bool eof = false, header = true, tooLong = false, readError = false;
    while (!tooLong) {
        if (!eof) {
            const size_t chunk = size_t(std::min<uint64_t>(kBlock, left + 1));
            if (buf.size() - have < chunk) buf.resize(have + chunk);
            size_t want = size_t(std::min<uint64_t>(buf.size() - have, left));
            ssize_t n = want ? ::read(fd, buf.data() + have, want) : 0;
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) readError = true;
            if (n <= 0) {
                eof = true;
            } else {
                have += size_t(n);
                left -= uint64_t(n);
            }
        }
        // Whole lines up to the last line end; at the end of the file, all.
        size_t p = 0;
        while (p < have) {
            size_t q = ListLineEnd(buf.data(), p, have);
            if (q == have && !eof) break;
            if (q - p > kIndexMaxLine) {
                tooLong = true;
                break;
            }
            if (header) {
                header = false;
            } else if (q > p) {
                builder.record(base + p, buf.data() + p, buf.data() + q);
            }
            // The first line's CR LF is one line end; later ones end an empty line anyway.
            if (q + 1 < have && buf[q] == '\r' && buf[q + 1] == '\n') ++q;
            p = q + 1;
        }
        if (p > have) p = have;
        if (!tooLong && have - p > kIndexMaxLine) tooLong = true;
        builder.forgetPrevious();
        std::memmove(buf.data(), buf.data() + p, have - p);
        have -= p;
        base += p;
        if (eof) break;
    }
    struct stat after;
    bool same = ::fstat(fd, &after) == 0 && uint64_t(after.st_size) == h.listSize && mtimeNs(after) == h.listMtimeNs;
    ::close(fd);
    if (readError) return fail(why, "read error in " + listPath);
    if (tooLong) return fail(why, "a line of " + listPath + " is too long for an index");
    if (!same) return fail(why, listPath + " changed while it was read");
    std::string head, sums, dir, offs;
    std::vector<std::string_view> posts;
    builder.finish(h, head, sums, dir, offs, posts);
    return writeIndexFile(ListIndexPath(listPath), head, sums, dir, offs, posts, why);
}


} // namespace

uint64_t IndexChecksum(const void* data, size_t n, uint64_t seed) {
    constexpr uint64_t k1 = 0x9E3779B185EBCA87ULL, k2 = 0xC2B2AE3D27D4EB4FULL;
    const auto* p = static_cast<const unsigned char*>(data);
    uint64_t h[4] = {seed ^ k1, seed + k2, seed ^ 0x165667B19E3779F9ULL, seed - k1};
    size_t i = 0;
    for (; i + 32 <= n; i += 32) {
        for (int l = 0; l < 4; ++l) {
            uint64_t w;
            std::memcpy(&w, p + i + 8 * l, 8);
            h[l] = ((h[l] ^ w) * k1);
            h[l] = (h[l] << 31 | h[l] >> 33);
        }
    }
    uint64_t r = h[0] ^ (h[1] * k2) ^ (h[2] << 17 | h[2] >> 47) ^ (h[3] * k1) ^ uint64_t(n);
    for (; i + 8 <= n; i += 8) {
        uint64_t w;
        std::memcpy(&w, p + i, 8);
        r = ((r ^ w) * k2);
        r = r << 29 | r >> 35;
    }
    for (; i < n; ++i) r = (r ^ p[i]) * k1;
    r ^= r >> 33;
    r *= k2;
    r ^= r >> 29;
    r *= k1;
    r ^= r >> 32;
    return r;
}

std::string ListIndexPath(const std::string& listPath) { return listPath + kListIndexSuffix; }

bool WriteListIndex(const std::string& listPath, std::string* why) {
    if (buildIndex(listPath, why)) return true;
    removeIndex(listPath);
    return false;
}

bool CopyListIndex(const std::string& fromList, const std::string& toList, int64_t fromModified, std::string* why) {
    struct stat from, to;
    if (::stat(fromList.c_str(), &from) != 0 || ::stat(toList.c_str(), &to) != 0) {
        removeIndex(toList);
        return fail(why, "no list");
    }
    ListIndex idx;
    std::string bytes;
    {
        struct stat st;
        int fd = openRegular(ListIndexPath(fromList), st, true);
        if (fd < 0) {
            removeIndex(toList);
            return fail(why, "no index beside " + fromList);
        }
        bytes.resize(size_t(st.st_size));
        bool ok = preadAll(fd, bytes.data(), bytes.size(), 0);
        ::close(fd);
        if (!ok) {
            removeIndex(toList);
            return fail(why, "cannot read the index of " + fromList);
        }
    }
    // The copy must be of this very list: the same size, the source's time
    // the one it had when it was copied, and an index that checks out.
    if (uint64_t(to.st_size) != uint64_t(from.st_size) ||
        (fromModified >= 0 && int64_t(from.st_mtim.tv_sec) != fromModified) ||
        !idx.openBytes(bytes, uint64_t(from.st_size), mtimeNs(from)) || !idx.checkAll()) {
        removeIndex(toList);
        return fail(why, "the index of " + fromList + " does not belong to it");
    }
    Header h;
    parseHeader(bytes.data(), h);
    h.listSize = uint64_t(to.st_size);
    h.listMtimeNs = mtimeNs(to);
    const Layout at(h);
    std::string head = headerBytes(h);
    put64(head, headChecksum(head, std::string_view(bytes).substr(kHeaderSize, size_t(at.dirAt - kHeaderSize))));
    std::memcpy(bytes.data(), head.data(), kHeaderSize);
    if (writeFileAtomic(ListIndexPath(toList), bytes, why, [] {
            AtomicFile::Options o;
            o.replaceLink = true;
            return o;
        }()))
        return true;
    removeIndex(toList);
    return false;
}

std::vector<uint32_t> WordTrigrams(std::string_view word) {
    std::string f;
    for (char32_t c : client::FoldWord(word)) appendUtf8(f, c);
    std::vector<uint32_t> out;
    for (size_t i = 0; i + 3 <= f.size(); ++i) {
        unsigned char a = f[i], b = f[i + 1], c = f[i + 2];
        if (usable(a, b, c)) out.push_back(uint32_t(a) << 16 | uint32_t(b) << 8 | c);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// ---- Reading --------------------------------------------------------------

ListIndex::~ListIndex() = default;

bool ListIndex::open(const std::string& indexPath, uint64_t listSize, int64_t listMtimeNs) {
    // Mapped: a search touches only the chunks and lists it reads, copying none.
    if (!map_.open(indexPath, MappedFile::Access::AnyOrder)) return false;
    base_ = map_.data();
    size_ = map_.size();
    return checkSizes(listSize, listMtimeNs) && parse();
}

bool ListIndex::openBytes(std::string bytes, uint64_t listSize, int64_t listMtimeNs) {
    mem_ = std::move(bytes);
    base_ = mem_.data();
    size_ = mem_.size();
    return checkSizes(listSize, listMtimeNs) && parse();
}

bool ListIndex::checkSizes(uint64_t listSize, int64_t listMtimeNs) const {
    if (size_ < kHeaderSize) return false;
    Header h;
    if (!parseHeader(base_, h) || h.listSize != listSize || h.listMtimeNs != listMtimeNs) return false;
    // The sizes must add up to the file's before anything more is read.
    if (h.trigrams > kTrigramSpace || h.blocks >= size_ / 8 || h.postingsBytes > size_) return false;
    return Layout(h).postingsAt + h.postingsBytes == size_;
}

bool ListIndex::parse() {
    const char* base = base_;
    Header h;
    parseHeader(base, h);
    if (h.blockRecords != kBlockRecords) return false;
    // Every block but the last is full, the last holds at least one record.
    if (h.blocks != (h.records + kBlockRecords - 1) / kBlockRecords) return false;
    const Layout at(h);
    const std::string_view sums(base + kHeaderSize, size_t(at.dirAt - kHeaderSize));
    if (headChecksum(std::string_view(base, 64), sums) != h.checksum && !skipChecksums) return false;
    sums_ = sums.data();
    dirChunks_ = at.dirChunks;
    offsetChunks_ = at.offsetChunks;
    checked_.assign(size_t(dirChunks_ + offsetChunks_), nullptr);
    records_ = h.records;
    blocks_ = h.blocks;
    trigrams_ = h.trigrams;
    listSize_ = h.listSize;
    dirAt_ = at.dirAt;
    offsetsAt_ = at.offsetsAt;
    postingsAt_ = at.postingsAt;
    postingsBytes_ = h.postingsBytes;
    return true;
}

const char* ListIndex::chunk(bool dir, uint64_t c) {
    const size_t slot = size_t(dir ? c : dirChunks_ + c);
    if (const char* p = checked_[slot]) return p;
    const uint64_t per = dir ? kIndexDirChunk : kIndexOffsetChunk;
    const uint64_t items = dir ? trigrams_ : blocks_ + 1;
    const uint64_t width = dir ? kEntrySize : 8;
    const uint64_t n = std::min(per, items - c * per);
    const uint64_t from = (dir ? dirAt_ : offsetsAt_) + c * per * width;
    const char* p = base_ + from;
    if (!skipChecksums && IndexChecksum(p, size_t(n * width), 0x43484B) != get64(sums_ + 8 * slot)) return nullptr;
    // What the checksum vouches for is still checked for what the reader relies on.
    if (dir) {
        uint32_t prev = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const char* e = p + kEntrySize * i;
            const uint32_t word = get32(e), t = word & ~kDenseList, count = get32(e + 4);
            const uint64_t off = get64(e + 8), len = get32(e + 16);
            if (t >= kTrigramSpace || (i > 0 && t <= prev)) return nullptr;
            const bool sizeOk = (word & kDenseList) ? len == 4 * blocks_ : len >= 4 && (len - 4) / 2 >= count;
            if (count == 0 || count > blocks_ || !sizeOk || off > postingsBytes_ || len > postingsBytes_ - off)
                return nullptr;
            prev = t;
        }
    } else {
        // Each block holds at least a byte a record; no offset lies past the list.
        uint64_t prev = 0;
        for (uint64_t i = 0; i < n; ++i) {
            const uint64_t o = get64(p + 8 * i);
            if ((i > 0 && o <= prev) || o > listSize_) return nullptr;
            prev = o;
        }
    }
    checked_[slot] = p;
    return p;
}

bool ListIndex::checkAll() {
    for (uint64_t c = 0; c < dirChunks_; ++c)
        if (!chunk(true, c)) return false;
    for (uint64_t c = 0; c < offsetChunks_; ++c)
        if (!chunk(false, c)) return false;
    uint64_t s, e;
    for (uint64_t b = 0; b < blocks_; ++b)
        if (!blockRange(b, s, e)) return false;
    return true;
}

bool ListIndex::offsetAt(uint64_t i, uint64_t& v) {
    if (i > blocks_) return false;
    const char* c = chunk(false, i / kIndexOffsetChunk);
    if (!c) return false;
    v = get64(c + 8 * (i % kIndexOffsetChunk));
    return true;
}

bool ListIndex::blockRange(uint64_t b, uint64_t& start, uint64_t& end) {
    if (b >= blocks_ || !offsetAt(b, start) || !offsetAt(b + 1, end)) return false;
    // Offsets ascend across chunks too, and the last block ends with the list.
    return start < end && (b + 1 < blocks_ || end == listSize_);
}

bool ListIndex::firstRecordOffset(uint64_t& at) {
    at = 0;
    return blocks_ == 0 || offsetAt(0, at);
}

bool ListIndex::postings(uint32_t trigram, std::string_view& bytes, uint32_t& count, bool& dense) {
    bytes = {};
    count = 0;
    dense = false;
    // The first entry at or after the trigram, found through the chunks it touches.
    uint64_t lo = 0, hi = trigrams_;
    auto entry = [&](uint64_t i) -> const char* {
        const char* c = chunk(true, i / kIndexDirChunk);
        return c ? c + kEntrySize * (i % kIndexDirChunk) : nullptr;
    };
    while (lo < hi) {
        const uint64_t mid = (lo + hi) / 2;
        const char* e = entry(mid);
        if (!e) return false;
        if ((get32(e) & ~kDenseList) < trigram)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == trigrams_) return true; // absent
    const char* e = entry(lo);
    if (!e) return false;
    if ((get32(e) & ~kDenseList) != trigram) return true;
    dense = (get32(e) & kDenseList) != 0;
    count = get32(e + 4);
    const uint64_t off = get64(e + 8);
    const size_t len = get32(e + 16);
    bytes = std::string_view(base_ + postingsAt_ + off, len);
    return skipChecksums || postingChecksum(bytes, trigram) == get32(e + 20);
}

bool ListIndex::select(const std::vector<uint32_t>& trigrams) {
    lists_.clear();
    none_ = false;
    for (uint32_t t : trigrams) {
        std::string_view b;
        uint32_t count;
        bool dense;
        if (!postings(t, b, count, dense)) return false;
        if (count == 0) none_ = true; // a trigram no line holds: no candidates
        lists_.push_back({b, count, dense});
    }
    std::sort(lists_.begin(), lists_.end(), [](const List& a, const List& b) { return a.count < b.count; });
    // Trigrams that always come together ("REP", "EPO" of a word) have the
    // same list: walking it once is enough.
    size_t n = 0;
    for (size_t i = 0; i < lists_.size(); ++i) {
        bool dup = false;
        for (size_t j = 0; j < n && !dup; ++j) dup = lists_[j].count == lists_[i].count && lists_[j].bytes == lists_[i].bytes;
        if (!dup) lists_[n++] = lists_[i];
    }
    lists_.resize(n);
    return true;
}

void ListIndex::forEachCandidate(const std::function<bool(uint64_t, uint32_t)>& f) const {
    if (none_ || lists_.empty()) return;
    std::vector<Cursor> cs;
    std::vector<const char*> dense; // every block's records, four bytes each
    for (const List& l : lists_) {
        if (l.dense) {
            dense.push_back(l.bytes.data());
            continue;
        }
        cs.emplace_back();
        if (!cs.back().init(l.bytes, l.count, blocks_)) return;
    }
    auto denseRecords = [&](uint64_t b, uint32_t mask) {
        for (size_t i = 0; i < dense.size() && mask; ++i) mask &= get32(dense[i] + 4 * b);
        return mask;
    };
    if (cs.empty()) {
        for (uint64_t b = 0; b < blocks_; ++b)
            if (const uint32_t mask = denseRecords(b, 0xFFFFFFFFu); mask && !f(b, mask)) return;
        return;
    }
    // The rarest list leads; the others, rarest first, are moved to its block.
    // A block one of them lacks moves the lead past it, and the records are
    // narrowed as each list agrees, so most blocks are ruled out by the first
    // few lists.
    Cursor& lead = cs[0];
    if (!lead.next()) return;
    for (;;) {
        const uint64_t b = lead.cur;
        uint32_t mask = lead.mask;
        uint64_t ahead = b;
        for (size_t i = 1; i < cs.size() && mask; ++i) {
            if (!cs[i].seek(b)) return;
            if (cs[i].cur != b) {
                ahead = cs[i].cur;
                mask = 0;
                break;
            }
            mask &= cs[i].mask;
        }
        mask = denseRecords(b, mask);
        if (mask && !f(b, mask)) return;
        if (ahead > b ? !lead.seek(ahead) : !lead.next()) return;
    }
}

bool preadAll(int fd, char* buf, size_t n, uint64_t at) {
    while (n > 0) {
        ssize_t r = ::pread(fd, buf, n, off_t(at));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        buf += r;
        n -= size_t(r);
        at += uint64_t(r);
    }
    return true;
}

int64_t mtimeNs(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

} // namespace dr
