/*
 * Searches a list through its index. RunIndexedPass collects the trigrams of all the words and
 * opens the list together with its index. It then selects candidate blocks, hands on the header
 * line, and reads each candidate block. Only the records flagged in that block's bitmask go to
 * pass.line, numbered as in the whole list. Opened ties the descriptor and the index together for
 * one pass.
 */
#include "client/indexed_search.h"

#include <sys/stat.h>
#include <unistd.h>

#include "client/record.h"
#include "client/search.h"
#include "common/list_index.h"

namespace dr::client {

namespace {

// The list, open, and its index when it belongs to it.
struct Opened {
    // Closed by the destructor, so every early return releases it.
    int fd = -1;
    uint64_t size = 0;
    ListIndex index;
    ~Opened() {
        if (fd >= 0) ::close(fd);
    }
    bool open(const std::string& listPath) {
        fd = OpenListFile(listPath, size);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) return false;
        // The list's size and modification time in nanoseconds go to the index's open, which
        // decides whether the index belongs to this file.
        return index.open(ListIndexPath(listPath), size, mtimeNs(st));
    }
};

} // namespace

bool HasUsableIndex(const std::string& listPath) {
    Opened o;
    return o.open(listPath);
}

bool IndexServesSearch(const std::string& listPath, const std::string& searchText) {
    bool narrows = false;
    for (const std::string& w : SearchWords(searchText)) narrows = narrows || !WordTrigrams(w).empty();
    // The index is opened only when some word yields a trigram; words too short for one give
    // nothing to narrow by.
    return narrows && HasUsableIndex(listPath);
}

bool RunIndexedPass(const std::string& listPath, const std::vector<std::string>& words, IndexedPass& pass) {
    std::vector<uint32_t> trigrams;
    for (const std::string& w : words)
        for (uint32_t t : WordTrigrams(w)) trigrams.push_back(t);
    // Returns before any file is opened, so nothing has been called.
    if (trigrams.empty()) return false;
    Opened o;
    if (!o.open(listPath) || !o.index.select(trigrams)) return false;
    // The header: the first line, up to the first record (lines are at most
    // kIndexMaxLine long in an indexed list).
    uint64_t first = 0;
    if (!o.index.firstRecordOffset(first)) return false;
    // Reads up to the first record, or the whole list when there are no blocks, capped at one line
    // plus CR LF.
    std::string head(size_t(std::min<uint64_t>(o.index.blocks() ? first : o.size, kIndexMaxLine + 2)), '\0');
    if (!preadAll(o.fd, head.data(), head.size(), 0)) return false;
    const size_t h = ListLineEnd(head.data(), 0, head.size());
    pass.header(std::string_view(head).substr(0, h));

    std::string buf;
    const uint64_t perBlock = kBlockRecords;
    bool failed = false;
    o.index.forEachCandidate([&](uint64_t b, uint32_t records) {
        uint64_t s, e;
        // Block offsets are checked as they are first read: a damaged one
        // ends the pass, and the caller carries on over the whole list.
        if (!o.index.blockRange(b, s, e) || e - s > perBlock * (kIndexMaxLine + 2) || e > o.size) {
            failed = true;
            return false;
        }
        buf.resize(size_t(e - s));
        if (!preadAll(o.fd, buf.data(), buf.size(), s)) {
            failed = true;
            return false;
        }
        // The number is pre-incremented, so block 0's first record is 1.
        int64_t number = int64_t(b * perBlock);
        size_t p = 0, n = buf.size();
        // Bit k of records flags the k-th non-empty line of the block. The loop ends once every
        // set bit is used, so later lines are not scanned.
        uint32_t bit = 1;
        while (p < n && records) {
            const size_t q = ListLineEnd(buf.data(), p, n);
            // Empty spans, such as between CR and LF, take neither a number nor a bit.
            if (q > p) {
                ++number;
                const bool wanted = records & bit;
                records &= ~bit;
                bit <<= 1;
                if (wanted && !pass.line(std::string_view(buf).substr(p, q - p), number)) {
                    // A stop by the sink is not a failure: the pass still records totalRecords and
                    // returns true.
                    pass.stopped = true;
                    return false;
                }
            }
            p = q + 1;
        }
        return true;
    });
    if (failed) {
        pass.partial = true;
        return false;
    }
    // Taken from the index, not from the lines read.
    pass.totalRecords = int64_t(o.index.records());
    return true;
}

} // namespace dr::client
