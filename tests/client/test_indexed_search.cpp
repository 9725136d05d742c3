// The index beside a saved list: a search through it finds exactly what the
// whole-list search finds (random lists and queries, compared byte for byte),
// a stale or damaged index is never used, copies carry the copy's stamp,
// and the index file is never taken for a list.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "client/cli.h"
#include "client/indexed_search.h"
#include "client/list_model.h"
#include "client/search.h"
#include "client/server_update.h"
#include "client_fixture.h"
#include "common/atomic_file.h"
#include "common/fold.h"
#include "common/text.h"
#include "common/list_index.h"

using namespace dr::client;
using drtest::drList;
using drtest::drRecord;

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::lstat(p.c_str(), &st) == 0;
}

// Pieces of names: letters in both cases and beyond ASCII (UTF-8, and
// Windows-1252 bytes as old lists hold them), digits, short and long.
const std::vector<std::string> kPieces = {
    "report", "REPORT", "Rep", "budget", "q1", "x", "ab", "2019", "café", "CAFÉ", "Größe", "GRÖẞE", "straße",
    "σοφία", "ΣΟΦΊΑ", "λόγος", "отчёт", "ОТЧЁТ", "Ёлка", "caf\xE9", "na\xEFve", "\x85", "\x9F\xFF", "łódź",
    "ŁÓDŹ", "dž", "Ǆ", "ꙮ", "😀x", "a b", "  ", "-", "_", "notes", "NOTES", "doc", "Doc"};
const std::vector<std::string> kExts = {"doc", "DOC", "txt", "xls", "jpg", "", "Pdf"};
const std::vector<std::string> kOwners = {"", "alice", "bob", "EVERYONE", "Álvaro"};

class IndexedSearchTest : public drtest::ClientFolderTest {
protected:
    std::mt19937_64 rng{20261212};
    size_t below(size_t n) { return size_t(rng() % n); }
    template <class T>
    const T& pick(const std::vector<T>& v) {
        return v[below(v.size())];
    }

    std::string name() {
        std::string n;
        for (size_t k = 1 + below(3); k > 0; --k) n += pick(kPieces);
        std::string e = pick(kExts);
        return e.empty() ? n : n + "." + e;
    }
    std::string date() {
        char b[32];
        std::snprintf(b, sizeof b, "20%02u-%02u-%02u %02u:%02u", unsigned(20 + below(7)), unsigned(1 + below(12)),
                      unsigned(1 + below(28)), unsigned(below(24)), unsigned(below(60)));
        return below(20) == 0 ? std::string() : b;
    }

    // A random list in Work.DR: records in folders, a third of the files on
    // disk, mixed line ends, blank lines, now and then a list of plain paths.
    // The words a query may take from it go to `seen`.
    void randomList(size_t records, std::vector<std::string>& seen, size_t onDiskOneIn = 3) {
        const bool plain = below(8) == 0;
        std::string text = plain ? "" : ";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05";
        const char* ends[] = {"\r\n", "\n", "\r", "\r\n\r\n", "\n\n"};
        text += "\r\n";
        std::string folder;
        for (size_t i = 0; i < records; ++i) {
            if (i % (1 + below(12)) == 0) folder = "d" + std::to_string(below(5)) + "/" + pick(kPieces) + "/";
            std::string n = name();
            std::string rel = folder + n;
            for (char& c : rel)
                if (c == '\x1f' || c == '\r' || c == '\n') c = '_';
            std::string full = env.path(rel);
            bool onDisk = below(onDiskOneIn) == 0;
            if (onDisk) env.write(rel, "x");
            const size_t slash = full.rfind('/');
            std::string line = plain ? full
                                     : drRecord(full.substr(slash + 1), full.substr(0, slash + 1), "      1,234",
                                                date(), pick(kOwners));
            text += line;
            text += i + 1 == records && below(2) ? "" : ends[below(5)];
            seen.push_back(n);
        }
        env.write("Work.DR", text);
    }

    // A word of the list in another case (changing case beyond ASCII too),
    // or a piece of one, or something absent.
    std::string queryWord(const std::vector<std::string>& seen) {
        switch (below(6)) {
        case 0: return pick(kPieces);
        case 1: return "zq" + std::to_string(below(100));
        case 2: return std::string(1, char('a' + below(26)));
        default: break;
        }
        if (seen.empty()) return "x";
        std::string w = pick(seen);
        size_t a = below(w.size() + 1), n = 1 + below(8);
        w = w.substr(a, n);
        if (below(2)) {
            std::string up;
            for (char32_t c : FoldWord(w)) {
                // Back to UTF-8 in capitals (the folded form).
                if (c < 0x80) up += char(c);
                else if (c < 0x800) up += char(0xC0 | (c >> 6)), up += char(0x80 | (c & 0x3F));
                else if (c < 0x10000)
                    up += char(0xE0 | (c >> 12)), up += char(0x80 | ((c >> 6) & 0x3F)), up += char(0x80 | (c & 0x3F));
                else
                    up += char(0xF0 | (c >> 18)), up += char(0x80 | ((c >> 12) & 0x3F)),
                        up += char(0x80 | ((c >> 6) & 0x3F)), up += char(0x80 | (c & 0x3F));
            }
            w = up;
        }
        return w;
    }

    SearchRequest randomRequest(const std::vector<std::string>& seen) {
        SearchRequest r;
        r.listName = "Work";
        r.pageInMemory = true;
        std::string text;
        size_t words = below(4);
        for (size_t i = 0; i < words; ++i) {
            std::string w = queryWord(seen);
            if (w.find(' ') != std::string::npos) w.erase(w.find(' '), 1);
            text += (i ? " " : "") + w;
        }
        if (below(10) == 0) text += "  tail"; // an empty word ends the words
        r.searchText = text;
        if (below(4) == 0) {
            r.typeText = "chosen";
            r.typeFilter = below(2) ? ".DOC .TXT" : ".jpg";
        }
        if (below(4) == 0) {
            r.rangeText = "custom";
            r.from = dr::DateTime{2020 + int(below(6)), 1 + int(below(12)), 1, 0, 0, 0};
            r.to = below(5) == 0 ? r.from : dr::DateTime{2026, 12, 31, 23, 59, 0};
        }
        if (below(4) == 0) r.owner = pick(std::vector<std::string>{"alice", "bob", "nobody-here"});
        r.maxResults = std::vector<int64_t>{0, 1, 3, 100}[below(4)];
        r.showMissing = below(2);
        r.style = int(below(4));
        r.askQuestions = false;
        return r;
    }

    struct Seen {
        SearchOutcome o;
        std::vector<std::string> labels;
        std::string buffer, bufferLabel;
        int64_t bufferMatches = 0;
    };
    Seen run(SearchRequest r) {
        Seen s;
        r.progress = [&](const std::string& t) { s.labels.push_back(t); };
        s.o = RunSearch(r);
        s.bufferMatches = PrefilterToBuffer(r.searchText, env.path("Work.DR"), s.buffer, {}, r.maxResults,
                                            &s.bufferLabel);
        return s;
    }
    static void expectSame(const Seen& a, const Seen& b, const std::string& what) {
        EXPECT_EQ(a.o.count, b.o.count) << what;
        EXPECT_EQ(a.o.total, b.o.total) << what;
        EXPECT_EQ(a.o.missing, b.o.missing) << what;
        EXPECT_EQ(a.o.progressText, b.o.progressText) << what;
        EXPECT_EQ(a.o.description, b.o.description) << what;
        EXPECT_EQ(a.o.caption, b.o.caption) << what;
        EXPECT_EQ(a.o.page, b.o.page) << what;
        EXPECT_EQ(a.labels, b.labels) << what;
        ASSERT_EQ(a.o.results.size(), b.o.results.size()) << what;
        for (size_t i = 0; i < a.o.results.size(); ++i) EXPECT_EQ(a.o.results[i].path, b.o.results[i].path) << what;
        EXPECT_EQ(a.buffer, b.buffer) << what;
        EXPECT_EQ(a.bufferLabel, b.bufferLabel) << what;
        EXPECT_EQ(a.bufferMatches, b.bufferMatches) << what;
    }
    std::string list() const { return env.path("Work.DR"); }

    // The requests against the whole list (no index), then through the index
    // written afterwards: both must see the same.
    void expectIndexChangesNothing(const std::vector<SearchRequest>& requests, const std::string& what) {
        ::unlink(dr::ListIndexPath(list()).c_str());
        std::vector<Seen> whole;
        for (const SearchRequest& r : requests) whole.push_back(run(r));
        ASSERT_TRUE(dr::WriteListIndex(list()));
        ASSERT_TRUE(HasUsableIndex(list()));
        for (size_t q = 0; q < requests.size(); ++q)
            expectSame(whole[q], run(requests[q]), what + " query '" + requests[q].searchText + "'");
    }
};

TEST_F(IndexedSearchTest, FindsExactlyWhatTheWholeListSearchFinds) {
    int indexed = 0;
    for (int round = 0; round < 24; ++round) {
        std::vector<std::string> seen;
        randomList(size_t(below(4) == 0 ? below(5) : 20 + below(300)), seen);
        std::vector<SearchRequest> requests;
        for (int q = 0; q < 25; ++q) requests.push_back(randomRequest(seen));
        for (const SearchRequest& r : requests) {
            bool hasTrigram = false;
            for (const std::string& w : SearchWords(r.searchText)) hasTrigram = hasTrigram || !dr::WordTrigrams(w).empty();
            indexed += hasTrigram;
        }
        expectIndexChangesNothing(requests, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
    EXPECT_GT(indexed, 200); // most queries went through the index
}

// Lists long enough for posting lists with skips (every 64th block).
TEST_F(IndexedSearchTest, LongListsFindTheSameThroughTheirSkips) {
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> seen;
        randomList(6000 + below(3000), seen, 150);
        std::vector<SearchRequest> requests;
        for (int q = 0; q < 30; ++q) requests.push_back(randomRequest(seen));
        expectIndexChangesNothing(requests, "long list,");
        if (HasFailure()) return;
    }
}

// A long list's postings are written on a second thread while its records
// are read: the file must be byte for byte the one a single thread writes,
// whether the list ends inside a batch of blocks, on its edge or is empty.
TEST_F(IndexedSearchTest, TheSecondThreadWritesTheSameIndex) {
    struct Restore {
        uint64_t was = dr::indexThreadFrom;
        ~Restore() { dr::indexThreadFrom = was; }
    } restore;
    auto indexBytes = [&](uint64_t threadFrom) {
        dr::indexThreadFrom = threadFrom;
        EXPECT_TRUE(dr::WriteListIndex(list()));
        std::ifstream in(dr::ListIndexPath(list()), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    for (size_t records : {size_t(0), size_t(1), size_t(2048), size_t(2049), size_t(7000) + below(3000)}) {
        std::vector<std::string> seen;
        randomList(records, seen, 150);
        const std::string one = indexBytes(UINT64_MAX), two = indexBytes(0);
        EXPECT_FALSE(one.empty()) << records;
        EXPECT_TRUE(one == two) << records << " records";
    }
}

TEST_F(IndexedSearchTest, CommandLineOutputIsTheSame) {
    for (int round = 0; round < 6; ++round) {
        std::vector<std::string> seen;
        randomList(100 + below(200), seen);
        std::vector<std::vector<std::string>> commands;
        for (int q = 0; q < 12; ++q) {
            std::vector<std::string> a{"--search", queryWord(seen) + " " + queryWord(seen), "--list", list()};
            if (below(3) == 0) a.insert(a.end(), {"--limit", std::to_string(below(4))});
            if (below(4) == 0) a.insert(a.end(), {"--type", ".DOC .TXT"});
            if (below(4) == 0) a.insert(a.end(), {"--owner", "alice"});
            if (below(4) == 0) a.insert(a.end(), {"--from", "2023-01-01", "--to", "2025-06-30"});
            commands.push_back(a);
        }
        auto runAll = [&] {
            std::vector<std::string> outs;
            for (const auto& a : commands) {
                std::ostringstream out, err;
                int rc = runClientCli(a, out, err);
                outs.push_back(std::to_string(rc) + "\n" + out.str() + "\n" + err.str());
            }
            return outs;
        };
        ::unlink(dr::ListIndexPath(list()).c_str());
        std::vector<std::string> whole = runAll();
        ASSERT_TRUE(dr::WriteListIndex(list()));
        EXPECT_EQ(whole, runAll()) << "round " << round;
    }
}

// The pass hands out a superset of the matching lines, in order, numbered as
// the list counts them: for a rare word, only the records holding all its
// trigrams.
TEST_F(IndexedSearchTest, PassReadsOnlyCandidateBlocks) {
    std::vector<std::string> records;
    for (int i = 0; i < 3200; ++i)
        records.push_back(drRecord("file" + std::to_string(i) + (i == 1234 ? "kangaroo" : "") + ".doc", "/srv/x/"));
    env.write("Work.DR", drList(records));
    ASSERT_TRUE(dr::WriteListIndex(list()));
    IndexedPass pass;
    std::string header;
    std::vector<int64_t> numbers;
    pass.header = [&](std::string_view h) { header = h; };
    pass.line = [&](std::string_view l, int64_t n) {
        if (l.find("kangaroo") != std::string_view::npos) {
            EXPECT_EQ(n, 1235);
        }
        numbers.push_back(n);
        return true;
    };
    ASSERT_TRUE(RunIndexedPass(list(), {"KANGAROO"}, pass));
    EXPECT_EQ(header.substr(0, 3), ";DR");
    EXPECT_EQ(pass.totalRecords, 3200);
    EXPECT_FALSE(pass.stopped);
    // Only the records holding every trigram of the word: here the one match.
    EXPECT_THAT(numbers, ::testing::ElementsAre(1235));

    // Words too short to narrow anything, or no words: the whole list.
    IndexedPass none;
    none.header = pass.header;
    none.line = pass.line;
    EXPECT_FALSE(RunIndexedPass(list(), {"AB", "X"}, none));
    EXPECT_FALSE(RunIndexedPass(list(), {}, none));
}

TEST_F(IndexedSearchTest, StaleOrDamagedIndexIsNeverUsed) {
    std::vector<std::string> seen;
    randomList(200, seen);
    ASSERT_TRUE(dr::WriteListIndex(list()));
    const std::string good = env.read("Work.DR.idx");

    // The list replaced by another of the same size: its time differs.
    std::string text = env.read("Work.DR");
    std::string changed = text;
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'Q' ? 'R' : 'Q';
    env.write("Work.DR", changed, dr::DateTime{2026, 1, 2, 3, 4, 5});
    EXPECT_FALSE(HasUsableIndex(list()));
    env.write("Work.DR", text);
    ASSERT_TRUE(dr::WriteListIndex(list()));

    // Every single-byte change, cut or growth of the index: either refused or
    // the results stay those of the whole list.
    SearchRequest r;
    r.listName = "Work";
    r.pageInMemory = true;
    r.askQuestions = false;
    r.maxResults = 0;
    std::vector<std::string> queries;
    for (int i = 0; i < 6; ++i) queries.push_back(queryWord(seen) + " " + queryWord(seen));
    ::unlink(dr::ListIndexPath(list()).c_str());
    std::vector<std::vector<std::string>> whole;
    auto paths = [&](const std::string& q) {
        r.searchText = q;
        std::vector<std::string> p;
        for (const ResultEntry& e : RunSearch(r).results) p.push_back(e.path);
        return p;
    };
    for (const std::string& q : queries) whole.push_back(paths(q));
    struct stat st;
    ASSERT_EQ(::stat(list().c_str(), &st), 0);
    const int64_t mt = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    int refused = 0, tries = 0;
    for (size_t at = 0; at < good.size(); at += 1 + below(good.size() / 300 + 1)) {
        std::string bad = good;
        switch (below(3)) {
        case 0: bad[at] = char(bad[at] ^ (1 << below(8))); break;
        case 1: bad.resize(at); break;
        default: bad.insert(at, 1, 'x'); break;
        }
        dr::ListIndex idx;
        ++tries;
        refused += !idx.openBytes(bad, uint64_t(st.st_size), mt) || !idx.checkAll();
        dr::writeFileAtomic(dr::ListIndexPath(list()), bad);
        for (size_t q = 0; q < queries.size(); ++q) EXPECT_EQ(paths(queries[q]), whole[q]) << "at " << at;
        if (HasFailure()) return;
    }
    // The others have the damage in a posting list, checked when a query reads it.
    EXPECT_GT(refused, tries / 2);
}

// A search checks only the parts of the index it reads; damage in a block
// offset read after some results were handed on ends in the whole list's
// results all the same, each once.
TEST_F(IndexedSearchTest, DamageFoundPartWayEndsInTheWholeListsResults) {
    std::vector<std::string> records;
    const int n = int(dr::kBlockRecords * (dr::kIndexOffsetChunk + 100));
    int64_t wombats = 0;
    for (int i = 0; i < n; ++i) {
        wombats += i % 1000 == 7;
        records.push_back(drRecord("f" + std::to_string(i) + (i % 1000 == 7 ? "wombat" : "") + ".doc", "/srv/x/"));
    }
    env.write("Work.DR", drList(records));
    ASSERT_TRUE(dr::WriteListIndex(list()));
    std::string idx = env.read("Work.DR.idx");
    auto le64 = [&](size_t at) {
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(idx[at + size_t(i)]);
        return v;
    };
    const uint64_t blocks = le64(40), trigrams = le64(48);
    ASSERT_GT(blocks + 1, dr::kIndexOffsetChunk); // two chunks of offsets
    const uint64_t chunks = (trigrams + dr::kIndexDirChunk - 1) / dr::kIndexDirChunk +
                            (blocks + 1 + dr::kIndexOffsetChunk - 1) / dr::kIndexOffsetChunk;
    const uint64_t offsetsAt = 72 + 8 * chunks + 24 * trigrams;
    // The offset of a block in the second chunk, past the first results.
    idx[size_t(offsetsAt + 8 * (dr::kIndexOffsetChunk + 10))] ^= 0x10;

    SearchRequest r;
    r.listName = "Work";
    r.pageInMemory = true;
    r.askQuestions = false;
    r.showMissing = true;
    r.searchText = "wombat";
    for (int64_t limit : {int64_t(0), int64_t(3), int64_t(100)}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        r.maxResults = limit;
        ::unlink(dr::ListIndexPath(list()).c_str());
        const Seen whole = run(r);
        if (limit == 0) {
            ASSERT_EQ(whole.bufferMatches, wombats);
        }
        dr::writeFileAtomic(dr::ListIndexPath(list()), idx);
        expectSame(whole, run(r), "damaged offset");
    }

    // The pass itself says it handed on lines before it failed.
    IndexedPass pass;
    int64_t handed = 0;
    pass.header = [](std::string_view) {};
    pass.line = [&](std::string_view, int64_t) { return ++handed, true; };
    EXPECT_FALSE(RunIndexedPass(list(), {"WOMBAT"}, pass));
    EXPECT_TRUE(pass.partial);
    EXPECT_GT(handed, 0);
    dr::ListIndex index;
    struct stat st;
    ASSERT_EQ(::stat(list().c_str(), &st), 0);
    ASSERT_TRUE(index.open(dr::ListIndexPath(list()), uint64_t(st.st_size),
                           int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec));
    EXPECT_FALSE(index.checkAll());
}

TEST_F(IndexedSearchTest, CopiesCarryTheCopysStampAndFollowTheList) {
    std::vector<std::string> seen;
    randomList(150, seen);
    ASSERT_TRUE(dr::WriteListIndex(list()));
    env.write("server/placeholder", "");
    const std::string copy = env.path("server/Work.DR");
    ASSERT_TRUE(dr::SafeFileCopy(list(), copy, true));
    EXPECT_FALSE(HasUsableIndex(copy));
    // A source replaced since it was copied (another time) is not what was copied.
    struct stat st;
    ASSERT_EQ(::stat(list().c_str(), &st), 0);
    EXPECT_FALSE(dr::CopyListIndex(list(), copy, int64_t(st.st_mtim.tv_sec) - 5));
    EXPECT_FALSE(HasUsableIndex(copy));
    ASSERT_TRUE(dr::CopyListIndex(list(), copy, int64_t(st.st_mtim.tv_sec)));
    EXPECT_TRUE(HasUsableIndex(copy));

    // An index that does not belong to its list is not copied, and none stays.
    env.write("Work.DR", env.read("Work.DR") + "\x1fmore\x1f\r\n");
    EXPECT_FALSE(dr::CopyListIndex(list(), copy));
    EXPECT_FALSE(exists(dr::ListIndexPath(copy)));

    // A list that could not be indexed leaves no old index behind it.
    ASSERT_TRUE(dr::WriteListIndex(list()));
    env.write("Work.DR", ";DR\r\n" + std::string(dr::kIndexMaxLine + 5, 'a') + "\r\n");
    EXPECT_FALSE(dr::WriteListIndex(list()));
    EXPECT_FALSE(exists(dr::ListIndexPath(list())));
}

TEST_F(IndexedSearchTest, UpdateFromTheServerBringsTheIndexWithTheList) {
    std::vector<std::string> seen;
    env.write("server/Shared.DR", drList({drRecord("kangaroo report.doc", "/srv/")}), dr::DateTime{2026, 12, 1, 9, 0, 0});
    ASSERT_TRUE(dr::WriteListIndex(env.path("server/Shared.DR")));
    settings().serverUpdatePath = env.path("server");
    RunServerUpdate(nullptr, settings());
    ASSERT_TRUE(exists(env.path("Shared.DR")));
    EXPECT_TRUE(HasUsableIndex(env.path("Shared.DR")));
    // The index is no list.
    std::vector<std::string> names;
    for (const SavedList& l : FindSavedLists()) names.push_back(l.name);
    EXPECT_THAT(names, ::testing::ElementsAre("Shared"));
}

} // namespace
