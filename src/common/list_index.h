#pragma once
// The index beside a saved list ("NAME.DR" -> "NAME.DR.idx"): for each
// trigram of the case-folded record lines, the blocks of records holding it
// and which of their records do, so that a search reads only the records
// that hold every trigram of its words and checks them with its own rule.
// The index only narrows the lines down: every line the search's rule
// accepts is among the candidates.
//
// Lines are folded as the search compares them (common/fold.h: each character
// decoded from the line's start, folded, written back as UTF-8), and a
// trigram never spans a field separator or a line end. Records are the
// non-empty lines after the first (the header), counted from 1, grouped in
// blocks of kBlockRecords in list order.
//
// File: a 72-byte header (magic, version, block size, the list's size and
// modification time in nanoseconds, record and block counts, directory and
// postings sizes, then a checksum of the header and the chunk checksums),
// the chunk checksums (8 bytes for each kIndexDirChunk entries of the
// directory, then for each kIndexOffsetChunk block offsets), the directory
// (one 24-byte entry a trigram, ascending: trigram, block count, postings
// offset, length, checksum of its postings), the byte offset of each block's
// first record in the list (plus the list's size), and the postings: for each block holding the trigram, ascending, its
// number as a LEB128 delta and which of its records hold it (a record's
// number below 32, or 32 for all; 64 or 96 plus the first of two or three
// records, then a byte for each other; else 33 and a 32-bit mask); after
// them the block and end offset of every 64th posting (LEB128 deltas) and the
// length of those in four bytes, so that a search skips over long lists. A
// list holding half the blocks or more is instead every block's records as a
// 32-bit mask (0 for none), marked by the top bit of its entry's trigram.
// Numbers are little-endian. An index whose list stamp differs from the
// list, or that fails any check, is not used; nothing in it is trusted
// unchecked. A search checks only the chunks it reads, so its cost does not
// grow with the list.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mapped_file.h"

struct stat;

namespace dr {

// The reads the index and its search share: [at, at + n) of an open file
// whole (false on a short read), and a file's modification time as an index
// records it (nanoseconds).
bool preadAll(int fd, char* buf, size_t n, uint64_t at);
int64_t mtimeNs(const struct stat& st);

inline constexpr const char* kListIndexSuffix = ".idx";
inline constexpr uint32_t kListIndexVersion = 2;
inline constexpr uint32_t kBlockRecords = 32;
// Directory entries and block offsets under one checksum.
inline constexpr uint64_t kIndexDirChunk = 512, kIndexOffsetChunk = 128;
// A list with a longer line gets no index (the search cuts such lines).
inline constexpr size_t kIndexMaxLine = size_t(1) << 20;
// A list of this size or more has its postings written on a second thread
// while its records are read (short lists are not worth one); the file is
// the same either way. Tests lower it.
inline uint64_t indexThreadFrom = uint64_t(8) << 20;

// Where the line that starts at p in [d, d + n) ends: at its first LF or CR,
// or at n. The index and its search split a list's lines by this one rule.
inline size_t ListLineEnd(const char* d, size_t p, size_t n) {
    const char* lf = static_cast<const char*>(std::memchr(d + p, '\n', n - p));
    const size_t q = lf ? size_t(lf - d) : n;
    const char* cr = static_cast<const char*>(std::memchr(d + p, '\r', q - p)); // rare in a list
    return cr ? size_t(cr - d) : q;
}

std::string ListIndexPath(const std::string& listPath);

// Writes the index of the list at listPath beside it, through the atomic
// writer. False (why says) when it could not; an index of an older list
// there is then removed, so none but a matching index ever stays.
bool WriteListIndex(const std::string& listPath, std::string* why = nullptr);

// Brings the index of `fromList` beside `toList` after the list itself was
// copied there: only an index that belongs to `fromList`, of a copy of the
// same size, is copied, and the copy records what `toList` is now (its size
// and time in nanoseconds). fromModified (seconds, -1 for any) is the time
// the source had when it was copied: a source replaced since then is not
// the list that was copied. Otherwise any index beside `toList` is removed.
// False when none was written.
bool CopyListIndex(const std::string& fromList, const std::string& toList, int64_t fromModified = -1,
                   std::string* why = nullptr);

// The trigrams (three bytes of the folded form, as b0 << 16 | b1 << 8 | b2)
// a line must hold to contain `word` by the search's rule; ascending, each
// once. Words shorter than three bytes when folded give none.
std::vector<uint32_t> WordTrigrams(std::string_view word);

// The index of one list, opened for a search.
class ListIndex {
public:
    ListIndex() = default;
    ListIndex(const ListIndex&) = delete;
    ListIndex& operator=(const ListIndex&) = delete;

    // Reads and checks the index's header at indexPath against the list's
    // stamp; the rest is read and checked as a search needs it.
    bool open(const std::string& indexPath, uint64_t listSize, int64_t listMtimeNs);
    // The same over the bytes of an index in memory (tests, fuzzing).
    bool openBytes(std::string bytes, uint64_t listSize, int64_t listMtimeNs);
    // Checks the whole directory and every block offset (a copy is made
    // only of an index that checks out).
    bool checkAll();

    uint64_t records() const { return records_; }
    uint64_t blocks() const { return blocks_; }
    // Byte range of block b in the list, [start, end); false when the
    // offsets fail their checks.
    bool blockRange(uint64_t b, uint64_t& start, uint64_t& end);
    // Where the first record starts (the header's end); false as above.
    bool firstRecordOffset(uint64_t& at);

    // Chooses the posting lists of the trigrams a line must all hold, each
    // checked whole first: false when one fails (the index is not to be used).
    bool select(const std::vector<uint32_t>& trigrams);
    // Calls f(block, records) for each block where some record holds every
    // selected trigram, ascending, until f returns false; bit i of records
    // stands for the block's record i.
    void forEachCandidate(const std::function<bool(uint64_t, uint32_t)>& f) const;

    // Fuzzing reaches the decoders behind the checksums with this set.
    static inline bool skipChecksums = false;

    ~ListIndex();

private:
    bool checkSizes(uint64_t listSize, int64_t listMtimeNs) const;
    bool parse();
    bool postings(uint32_t trigram, std::string_view& bytes, uint32_t& count, bool& dense);
    // The checked bytes of a chunk of the directory or of the block
    // offsets; null when it fails its checks.
    const char* chunk(bool dir, uint64_t c);
    bool offsetAt(uint64_t i, uint64_t& v);

    struct List {
        std::string_view bytes;
        uint32_t count;
        bool dense;
    };
    MappedFile map_;        // the file, when opened from its path
    std::string mem_;       // or its bytes
    const char* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t records_ = 0, blocks_ = 0, trigrams_ = 0, listSize_ = 0;
    uint64_t dirAt_ = 0, offsetsAt_ = 0, postingsAt_ = 0, postingsBytes_ = 0;
    const char* sums_ = nullptr; // chunk checksums: the directory's, then the offsets'
    uint64_t dirChunks_ = 0, offsetChunks_ = 0;
    std::vector<const char*> checked_; // each chunk once checked (directory chunks first)
    std::vector<List> lists_;
    bool none_ = false;
};

// A fast checksum of bytes (not cryptographic).
uint64_t IndexChecksum(const void* data, size_t n, uint64_t seed = 0);

} // namespace dr
