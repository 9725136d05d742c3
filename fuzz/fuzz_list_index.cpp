// The index beside a saved list, from anywhere.
//
// Input: byte 0 picks the mode.
//  even: the rest is an index file. It is read with its checksums ignored, so
//        the decoders behind them see the bytes, and queried with trigrams
//        taken from its own bytes: candidates must come ascending and inside
//        the list, and nothing may read out of bounds.
//  odd:  up to the first NUL is a search word, the rest a list. Its index is
//        written and searched: every line the search's rule accepts must be
//        among the lines the index hands out.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "client/indexed_search.h"
#include "common/atomic_file.h"
#include "common/fold.h"
#include "common/list_index.h"

namespace {

struct Setup {
    std::string folder, list;
    Setup() {
        char tmpl[] = "/tmp/fuzz-index-XXXXXX";
        folder = mkdtemp(tmpl) ? tmpl : "/tmp";
        list = folder + "/Fuzz.DR";
    }
};

uint64_t le64(const uint8_t* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

void indexBytes(const uint8_t* data, size_t size) {
    dr::ListIndex::skipChecksums = true;
    dr::ListIndex idx;
    // The stamp the bytes claim, so that the reader goes past it.
    uint64_t listSize = size >= 24 ? le64(data + 16) : 0;
    int64_t mtime = size >= 32 ? int64_t(le64(data + 24)) : 0;
    bool ok = idx.openBytes(std::string(reinterpret_cast<const char*>(data), size), listSize, mtime);
    dr::ListIndex::skipChecksums = false;
    if (!ok) return;
    std::vector<uint32_t> trigrams;
    for (size_t i = 0; i + 3 <= size && trigrams.size() < 4; i += 1 + size / 5)
        trigrams.push_back(uint32_t(data[i]) << 16 | uint32_t(data[i + 1]) << 8 | data[i + 2]);
    dr::ListIndex::skipChecksums = true;
    bool selected = idx.select(trigrams);
    if (!selected) {
        dr::ListIndex::skipChecksums = false;
        return;
    }
    int64_t last = -1;
    idx.forEachCandidate([&](uint64_t b, uint32_t records) {
        if (records == 0) std::abort();
        if (int64_t(b) <= last || b >= idx.blocks()) std::abort();
        uint64_t s, e;
        if (idx.blockRange(b, s, e) && (s >= e || e > listSize)) std::abort();
        last = int64_t(b);
        return true;
    });
    idx.checkAll();
    dr::ListIndex::skipChecksums = false;
}

void listAndWord(const Setup& s, const uint8_t* data, size_t size) {
    std::string_view in(reinterpret_cast<const char*>(data), size);
    size_t nul = in.find('\0');
    if (nul == std::string_view::npos) return;
    std::string word(in.substr(0, nul));
    for (char& c : word)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (word.find(' ') != std::string::npos || word.empty()) return;
    if (!dr::writeFileAtomic(s.list, in.substr(nul + 1))) return;
    if (!dr::WriteListIndex(s.list)) return;
    std::vector<std::string> handed;
    dr::client::IndexedPass pass;
    pass.header = [](std::string_view) {};
    pass.line = [&](std::string_view l, int64_t) {
        handed.emplace_back(l);
        return true;
    };
    if (!dr::client::RunIndexedPass(s.list, {word}, pass)) return;
    // The records the search's rule accepts, read the plain way.
    const std::u32string folded = dr::client::FoldWord(word);
    std::string_view text = in.substr(nul + 1);
    size_t pos = 0, at = 0;
    bool header = true;
    while (pos <= text.size()) {
        size_t e = pos;
        while (e < text.size() && text[e] != '\r' && text[e] != '\n') ++e;
        std::string_view l = text.substr(pos, e - pos);
        if (header) {
            header = false;
            if (e + 1 < text.size() && text[e] == '\r' && text[e + 1] == '\n') ++e;
        } else if (!l.empty() && dr::client::ContainsFoldedChars(l.data(), l.data() + l.size(), folded)) {
            while (at < handed.size() && handed[at] != l) ++at;
            if (at == handed.size()) std::abort(); // a match the index lost
        }
        pos = e + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup s;
    if (size < 1) return 0;
    if (data[0] % 2 == 0)
        indexBytes(data + 1, size - 1);
    else
        listAndWord(s, data + 1, size - 1);
    return 0;
}
