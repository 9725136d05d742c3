/*
 * Checks FileList, which keeps rows of text fields, each with a colour, a tag flag and a bold
 * flag. Rows are built with row(), appended, and read back through field(), with column() giving
 * one column in the current row order. The tests cover rewriting fields, reclaiming replaced text,
 * sharing one folder text between rows, stable sorting by bytes or by number, removal, and
 * listener batching, where Recorder turns each callback into a string so a whole event sequence
 * can be compared. The remaining tests cover RowFullPath, SizeTextValue, the status texts
 * UpdateFileStatus writes into a MainModel, and SortedList ordering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "dirroll/core/file_list.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "support/test_env.h"

using namespace dr::roll;

namespace {

// Columns not named here stay empty. Fields holds views, so every text passed in must outlive the
// returned value; the defaults are literals. The default size is right-aligned with spaces, like
// the other size texts in these tests.
FileList::Fields row(std::string_view name, std::string_view path = "/d/", std::string_view size = "          1",
                     std::string_view type = "TXT") {
    FileList::Fields f{};
    f[Filename] = name;
    f[Path] = path;
    f[Size] = size;
    f[Type] = type;
    f[Modified] = "2026-12-09 17:05";
    return f;
}

// Copies each row's text of one column from row 0 up, so the order a sort left can be compared as
// one vector.
std::vector<std::string> column(const FileList& fl, int col) {
    std::vector<std::string> out;
    for (size_t i = 0; i < fl.size(); ++i) out.emplace_back(fl.field(i, col));
    return out;
}

// Appends and removals are recorded as "first+count" and changes as "a-b"; a single changed row 0
// records as "change 0-0".
struct Recorder : FileListListener {
    std::vector<std::string> events;
    void rowsReset() override { events.push_back("reset"); }
    void rowsAppended(size_t first, size_t count) override {
        events.push_back("append " + std::to_string(first) + "+" + std::to_string(count));
    }
    void rowsChanged(size_t a, size_t b) override { events.push_back("change " + std::to_string(a) + "-" + std::to_string(b)); }
    void rowsRemoved(size_t a, size_t n) override { events.push_back("remove " + std::to_string(a) + "+" + std::to_string(n)); }
    void rowsReordered() override { events.push_back("reorder"); }
};

} // namespace

// append takes the fields, then the colour, then the tagged flag. A column never set reads back as
// empty.
TEST(FileList, KeepsFieldsTagsColoursAndBold) {
    FileList fl;
    fl.append(row("a.txt"), 0x800080, false);
    FileList::Fields f = row("b.doc", "/x/", "      1,234", "DOC");
    f[Owner] = "alice";
    f[Artist] = "";
    fl.append(f, 0, true);
    ASSERT_EQ(fl.size(), 2u);
    EXPECT_EQ(fl.field(1, Filename), "b.doc");
    EXPECT_EQ(fl.field(1, Owner), "alice");
    EXPECT_EQ(fl.field(1, Created), "");
    EXPECT_EQ(fl.field(0, FullFilename), "");
    EXPECT_EQ(fl.colour(0), 0x800080u);
    EXPECT_TRUE(fl.tagged(1));
    EXPECT_FALSE(fl.tagged(0));
    fl.setBold(0, true);
    EXPECT_TRUE(fl.bold(0));
    EXPECT_FALSE(fl.bold(1));
    // Out-of-range columns read as empty, as a missing sub-item does.
    EXPECT_EQ(fl.field(0, kColumns), "");
}

TEST(FileList, SetFieldRewritesOnlyThatColumn) {
    FileList fl;
    for (int i = 0; i < 5; ++i) fl.append(row("f" + std::to_string(i) + ".txt"));
    fl.setField(2, Owner, "bob");          // longer: row moves
    fl.setField(2, Type, "XYZ");           // same length: in place
    // Several columns, Filename among them, are rewritten in one call; row 2's untouched columns
    // are checked below to show they survived its earlier move.
    fl.setFields(3, {{Created, "2026-01-01 00:00"}, {Accessed, "2026-01-02"}, {Filename, "renamed.txt"}});
    EXPECT_EQ(fl.field(2, Owner), "bob");
    EXPECT_EQ(fl.field(2, Type), "XYZ");
    EXPECT_EQ(fl.field(2, Filename), "f2.txt");
    EXPECT_EQ(fl.field(2, Modified), "2026-12-09 17:05");
    EXPECT_EQ(fl.field(3, Filename), "renamed.txt");
    EXPECT_EQ(fl.field(3, Created), "2026-01-01 00:00");
    EXPECT_EQ(fl.field(3, Accessed), "2026-01-02");
    EXPECT_EQ(fl.field(3, Path), "/d/");
    EXPECT_EQ(fl.field(4, Filename), "f4.txt");
    // A lone space is stored and read back as it is, not trimmed.
    fl.setField(0, FullFilename, " ");
    EXPECT_EQ(fl.field(0, FullFilename), " ");
    // Texts read from files (tags) cannot break a saved record.
    fl.setFields(1, {{Artist, "a\r\nb\x1f" "c"}, {Album, "ok"}});
    // Each of \r, \n and \x1f becomes one space, so "a\r\nb\x1fc" reads as "a  b c", with two
    // spaces for the line break.
    EXPECT_EQ(fl.field(1, Artist), "a  b c");
    EXPECT_EQ(fl.field(1, Album), "ok");
}

TEST(FileList, LongRowsAndRepeatedRewritesSurviveCompaction) {
    FileList fl;
    // 70000 bytes is more than 65535, so the offsets of the fields after Path do not fit in 16
    // bits.
    const std::string big(70000, 'p'); // beyond 16-bit field offsets
    fl.append(row("wide.txt", big));
    EXPECT_EQ(fl.field(0, Path), big);
    EXPECT_EQ(fl.field(0, Filename), "wide.txt");
    EXPECT_EQ(fl.field(0, Modified), "2026-12-09 17:05");

    for (int i = 0; i < 300; ++i) fl.append(row("n" + std::to_string(i)));
    // Enough dead text to force the blocks to be rewritten several times.
    std::string title(30000, 't');
    // Each round changes the first byte and adds one 'x', so every setField writes a longer,
    // different text. That is 8 rounds of 300 rows at about 30000 bytes, roughly 72 million bytes,
    // which is more than the 64 MiB bound checked below; the bound holds only if replaced text is
    // reclaimed.
    for (int round = 0; round < 8; ++round) {
        title[0] = static_cast<char>('a' + round);
        title.push_back('x');
        for (size_t r = 1; r < fl.size(); ++r) fl.setField(r, Title, title);
    }
    // The first click on a column sorts descending and the second ascending, as the header-click
    // test shows.
    fl.columnClick(Filename); // descending: n99 .. n0, then wide.txt
    fl.columnClick(Filename); // ascending
    // In ascending byte order "n0" comes before "n1" and "n10", and "wide.txt" comes last because
    // 'w' is greater than 'n'.
    EXPECT_EQ(fl.field(0, Filename), "n0");
    // After the sort each row still carries its own texts: the wide row its 70000-byte path, every
    // other row the final title.
    for (size_t r = 0; r < fl.size(); ++r) {
        if (fl.field(r, Filename) == "wide.txt") {
            EXPECT_EQ(fl.field(r, Path), big);
        } else {
            EXPECT_EQ(fl.field(r, Title), title) << r;
            EXPECT_EQ(fl.field(r, Path), "/d/");
        }
    }
    EXPECT_LT(fl.memoryBytes(), size_t(64) << 20);
}

TEST(FileList, AReservationForAHugeListKeepsEveryBlockAddressable) {
    // Loading a saved list of several gigabytes reserves by its file size;
    // rows are addressed by 32-bit offsets within a block.
    FileList fl;
    // 6 << 30 is 6 GiB. Memory must stay under 4 GiB, and a row appended afterwards must still
    // read back.
    fl.reserve(0, size_t(6) << 30);
    EXPECT_LT(fl.memoryBytes(), size_t(4) << 30);
    fl.append(row("a.txt"));
    EXPECT_EQ(fl.field(0, Filename), "a.txt");
}

TEST(FileList, SortIsStableByteOrderInBothDirections) {
    FileList fl;
    // Names sharing long prefixes, equal keys and mixed case.
    const char* names[] = {"same", "Zeta", "alpha", "same", "alphabet-soup-long-1", "alphabet-soup-long-0", "same", "beta"};
    for (int i = 0; i < 8; ++i) {
        FileList::Fields f = row(names[i]);
        std::string tag = std::to_string(i);
        f[Owner] = tag;
        fl.append(f);
    }
    // The key is chosen first; setSorting(true) then sorts. Once sorting is on, a later setSortKey
    // re-sorts by itself.
    fl.setSortKey(Filename, false);
    fl.setSorting(true);
    // Byte order puts 'Z' (0x5A) before 'a' (0x61), and a prefix before its longer extensions, so
    // "alpha" comes before "alphabet-soup-long-0".
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"Zeta", "alpha", "alphabet-soup-long-0",
                                                             "alphabet-soup-long-1", "beta", "same", "same", "same"}));
    // The rows with equal keys keep their appended order 0, 3, 6.
    EXPECT_EQ(column(fl, Owner)[5] + column(fl, Owner)[6] + column(fl, Owner)[7], "036");
    fl.setSortKey(Filename, true);
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"same", "same", "same", "beta", "alphabet-soup-long-1",
                                                             "alphabet-soup-long-0", "alpha", "Zeta"}));
    // Equal keys keep the order they had before this sort.
    EXPECT_EQ(column(fl, Owner)[0] + column(fl, Owner)[1] + column(fl, Owner)[2], "036");
}

TEST(FileList, SizeWidthAndHeightSortByTheirNumbers) {
    FileList fl;
    // Sizes as the scan writes them; from 1,000,000,000 on the texts are wider.
    const struct {
        const char* name;
        uint64_t bytes;
        const char* width;
    } files[] = {
        {"12G", 12000000000ULL, "1,024"}, {"5K", 5000, "768"},    {"1G", 1000000000, ""},
        {"999M", 999000000, "n/a"},        {"9G", 9000000000ULL, "80"}, {"zero", 0, "0"},
    };
    // Sizes are sorted by their numeric value, not by their text. By text "12,000,000,000" would
    // come before "5,000".
    for (const auto& f : files) {
        const std::string size = FormatSize(f.bytes); // the row's fields are views: it must outlive them
        FileList::Fields r = row(f.name, "/d/", size);
        r[Width] = f.width;
        r[Height] = f.width;
        fl.append(r);
    }
    fl.setSortKey(Size, false);
    fl.setSorting(true);
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"zero", "5K", "999M", "1G", "9G", "12G"}));
    fl.setSortKey(Size, true);
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"12G", "9G", "1G", "999M", "5K", "zero"}));
    // The texts stay as they were written.
    EXPECT_EQ(fl.field(0, Size), "12,000,000,000");
    // Empty first, then numbers, then texts that are no number.
    for (int col : {int(Width), int(Height)}) {
        // Width and Height sort empty texts first, then grouped numbers by value ("1,024" as 1024,
        // after "768"), then texts that are no number, such as "n/a".
        fl.setSortKey(col, false);
        EXPECT_EQ(column(fl, col), (std::vector<std::string>{"", "0", "80", "768", "1,024", "n/a"})) << col;
    }
    // Other columns keep byte order; a column of empty fields sorts without touching their storage.
    fl.setSortKey(Filename, false);
    // Byte order puts "12G" before "1G" because '2' (0x32) is less than 'G' (0x47).
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"12G", "1G", "5K", "999M", "9G", "zero"}));
    // Both columns are empty in every row, so each stable sort leaves the previous filename order
    // as it was.
    fl.setSortKey(FullFilename, false);
    fl.setSortKey(Artist, true);
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"12G", "1G", "5K", "999M", "9G", "zero"}));
}

// Every kind of column against a plain stable sort of the same rows, in
// both directions, each sort starting from the order the one before left:
// names with long shared prefixes, zero and high bytes, empty fields; one
// folder text under two separate runs of rows; numbers, and numbers mixed
// with texts.
TEST(FileList, SortAgreesWithAPlainStableSortOnEveryColumnKind) {
    // A linear congruential generator with a fixed seed, so every run builds the same rows. rnd(n)
    // takes the high bits modulo n, giving a value from 0 to n-1.
    uint64_t seed = 12345;
    auto rnd = [&](uint64_t n) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % n;
    };
    // The three-argument string constructor keeps the embedded NUL, which a bare literal would cut
    // off. "\xff\x80" checks high bytes, which std::string comparison orders as unsigned char,
    // after ASCII.
    const std::string stems[] = {"", "a", "report-2026-quarterly-summary-", std::string("x\0y", 3), "\xff\x80",
                                 "report-2026-quarterly-summary-final-version-", "B"};
    // Rows are assigned folders in blocks of 500 as i / 500 % 4, giving indices 0,1,2,3,0,1 for
    // the 3000 rows. "/srv/share/a/" therefore covers rows 0-499 and rows 1500-2499, in two
    // entries of this array.
    const char* folders[] = {"/srv/share/a/", "/srv/share/b/deeper/", "", "/srv/share/a/"};
    std::vector<std::array<std::string, kColumns>> texts(3000);
    FileList fl;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto& t = texts[i];
        // A stem, zero to two NUL bytes and a number from 0 to 39. The few choices give many equal
        // names, which test stability.
        t[Filename] = stems[rnd(7)] + std::string(rnd(3), '\0') + std::to_string(rnd(40));
        t[Path] = folders[i / 500 % 4];
        // About one size in nine is empty, and about one in five of the rest is 0, 1 or 2, which
        // gives ties among the numbers.
        t[Size] = rnd(9) == 0 ? "" : FormatSize(rnd(5) == 0 ? rnd(3) : rnd(50000000000ULL), 10);
        t[Width] = rnd(4) == 0 ? "n/a" : rnd(4) == 0 ? "" : std::to_string(rnd(2000));
        t[Owner] = rnd(3) == 0 ? "" : "user" + std::to_string(rnd(3));
        // Title holds the row's index into texts, so each row can be found again after any sort.
        t[Title] = std::to_string(i); // the row's identity
        FileList::Fields f{};
        // Column 0 is left out here and in the final read-back check.
        for (int c = 1; c < kColumns; ++c) f[c] = t[c];
        fl.append(f, 0, rnd(2) == 0);
    }
    fl.syncOwnTexts(fl.totals); // tagged rows get the own text " "
    // A key of (kind, value, text). Kind 0 is empty, 1 is a number GroupedNumberValue accepts, and
    // 2 is any other text, whose bytes then decide the order. So "" becomes (0,0,""), and "n/a"
    // becomes (2,0,"n/a").
    auto numberKey = [](const std::string& s) {
        uint64_t v = 0;
        int kind = s.empty() ? 0 : GroupedNumberValue(s, v) ? 1 : 2;
        return std::tuple<int, uint64_t, std::string>(kind, v, kind == 2 ? s : "");
    };
    // expected is never reset between sorts, so each stable sort starts from the order the
    // previous one left, just as the list does.
    std::vector<size_t> expected(texts.size());
    for (size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    for (int col : {int(Filename), int(Path), int(Size), int(Width), int(Owner), int(FullFilename), int(Created)}) {
        for (bool desc : {false, true}) {
            // The expectation from the rows as they stand now.
            std::vector<std::string> now(texts.size());
            // The keys are read from the list as it stands, so texts the list itself changed are
            // part of the expectation.
            for (size_t r = 0; r < fl.size(); ++r) now[std::stoul(std::string(fl.field(r, Title)))] = std::string(fl.field(r, col));
            std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) {
                // Descending swaps the arguments instead of negating the result, so equal keys
                // still compare false and keep their order.
                if (col == Size || col == Width) return desc ? numberKey(now[b]) < numberKey(now[a]) : numberKey(now[a]) < numberKey(now[b]);
                return desc ? now[b] < now[a] : now[a] < now[b];
            });
            fl.setSortKey(col, desc);
            fl.setSorting(true);
            std::vector<size_t> got;
            for (size_t r = 0; r < fl.size(); ++r) got.push_back(std::stoul(std::string(fl.field(r, Title))));
            ASSERT_EQ(got, expected) << "column " << col << (desc ? " descending" : " ascending");
        }
    }
    // Every field reads back as it was appended.
    for (size_t r = 0; r < fl.size(); ++r) {
        const auto& t = texts[std::stoul(std::string(fl.field(r, Title)))];
        for (int c = 1; c < kColumns; ++c) ASSERT_EQ(fl.field(r, c), t[c]) << r << " " << c;
    }
}

TEST(FileList, RowsOfOneFolderShareItsTextAndAChangeCopiesIt) {
    FileList fl;
    // The folder is 11 + 200 + 1 = 212 bytes. Stored once per row, 100000 rows would need about 21
    // MB, more than the 16 MiB bound below.
    const std::string folder = "/srv/share/" + std::string(200, 'f') + "/";
    const std::string size = FormatSize(1234, 10);
    for (int i = 0; i < 100000; ++i) fl.append(row("n" + std::to_string(i), folder, size));
    // One copy of the folder, not one a row (20 MB of text).
    EXPECT_LT(fl.memoryBytes(), size_t(16) << 20);
    // Changing Path on one row must leave every other row of that folder untouched.
    fl.setField(1, Path, "/elsewhere/");
    fl.setFields(2, {{Path, "/other/"}, {Filename, "renamed-to-a-longer-name"}});
    fl.setField(3, Path, folder); // the same text: nothing changes
    EXPECT_EQ(fl.field(0, Path), folder);
    EXPECT_EQ(fl.field(1, Path), "/elsewhere/");
    EXPECT_EQ(fl.field(1, Filename), "n1");
    EXPECT_EQ(fl.field(2, Path), "/other/");
    EXPECT_EQ(fl.field(2, Filename), "renamed-to-a-longer-name");
    EXPECT_EQ(fl.field(3, Path), folder);
    EXPECT_EQ(fl.field(99999, Path), folder);
    // RowFullPath joins the row's changed folder and its new name.
    EXPECT_EQ(RowFullPath(fl, 2), "/other/renamed-to-a-longer-name");
    // Rows appended after a changed one still find their folder.
    fl.append(row("late", folder, size));
    EXPECT_EQ(fl.field(fl.size() - 1, Path), folder);
    // Descending byte order compares the byte after the leading '/': 's' > 'o' > 'e'. The 100001
    // shared-folder rows come first, then "/other/", then "/elsewhere/".
    fl.columnClick(Path); // descending: the longest folder text first
    EXPECT_EQ(fl.field(0, Path), folder);
    EXPECT_EQ(fl.field(fl.size() - 2, Path), "/other/");
    EXPECT_EQ(fl.field(fl.size() - 1, Path), "/elsewhere/");
}

TEST(FileList, HeaderClicksFlipTheDirectionStartingDescending) {
    FileList fl;
    fl.append(row("a", "/d/", "        100"));
    fl.append(row("b", "/d/", "      1,000"));
    fl.append(row("c", "/d/", "         20"));
    EXPECT_FALSE(fl.sorting());
    // Sorted as numbers, descending gives 1,000 (b), 100 (a), 20 (c). The padded texts would sort
    // differently by their bytes.
    fl.columnClick(Size);
    EXPECT_TRUE(fl.sorting());
    EXPECT_TRUE(fl.sortDescending());
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"b", "a", "c"}));
    fl.columnClick(Size);
    EXPECT_FALSE(fl.sortDescending());
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"c", "a", "b"}));
}

TEST(FileList, RemovingRowsKeepsTheOthers) {
    FileList fl;
    for (int i = 0; i < 6; ++i) fl.append(row("r" + std::to_string(i)));
    fl.removeRow(0);
    // The predicate receives each row's current index, and removeIf returns how many rows it
    // removed.
    EXPECT_EQ(fl.removeIf([&](size_t i) { return fl.field(i, Filename) == "r3" || fl.field(i, Filename) == "r5"; }), 2u);
    EXPECT_EQ(column(fl, Filename), (std::vector<std::string>{"r1", "r2", "r4"}));
    fl.append(row("r9"));
    // A row appended after removals goes to the end, here at index 3.
    EXPECT_EQ(fl.field(3, Filename), "r9");
    fl.clear();
    EXPECT_TRUE(fl.empty());
}

TEST(FileList, ListenersHearBatchesNotSingleRows) {
    FileList fl;
    Recorder rec;
    fl.addListener(&rec);
    // Appends are held back until publish, so these three are reported as one "append 0+3".
    fl.append(row("a"));
    fl.append(row("b"));
    fl.append(row("c"));
    EXPECT_TRUE(rec.events.empty());
    fl.publish();
    fl.append(row("d"));
    // The pending append of "d" is reported as "append 3+1" before the change to row 0.
    fl.setTagged(0, true); // a change publishes what is pending first
    fl.columnClick(Filename);
    fl.removeRow(0);
    fl.clear();
    fl.removeListener(&rec);
    // After removeListener, neither this append nor the publish reaches the recorder.
    fl.append(row("e"));
    fl.publish();
    EXPECT_EQ(rec.events, (std::vector<std::string>{"append 0+3", "append 3+1", "change 0-0", "reorder", "remove 0+1",
                                                    "reset"}));
}

// A "/" is added only when the folder text does not already end with one: "/data" and "b.txt" give
// "/data/b.txt", and "/" and "root.txt" give "/root.txt".
TEST(FileList, RowFullPathPutsOneSeparatorBetween) {
    FileList fl;
    fl.append(row("a.txt", "/data/"));
    fl.append(row("b.txt", "/data"));
    fl.append(row("root.txt", "/"));
    EXPECT_EQ(RowFullPath(fl, 0), "/data/a.txt");
    EXPECT_EQ(RowFullPath(fl, 1), "/data/b.txt");
    EXPECT_EQ(RowFullPath(fl, 2), "/root.txt");
}

TEST(FileList, SizeTextValue) {
    // Surrounding spaces are ignored and commas are skipped anywhere ("1,2,3" gives 123). Any
    // other character makes the value 0 ("12kb"), and a value too large for 64 bits saturates at
    // UINT64_MAX.
    struct Case { const char* text; uint64_t value; } cases[] = {
        {"      1,234", 1234}, {"0", 0}, {"", 0}, {"  12,345,678,901 ", 12345678901ULL},
        {"abc", 0}, {"12kb", 0}, {"1,2,3", 123}, {"99999999999999999999999", UINT64_MAX},
    };
    for (const Case& c : cases) EXPECT_EQ(SizeTextValue(c.text), c.value) << c.text;
}

class StatusTest : public drtest::EnvTest {};

// The tagged counts come from the rows themselves: one tagged row, 200 bytes, read from its size
// text. The totals come from files.totals, and pane 3 shows the caption. Tagged rows also get
// FullFilename " ".
TEST_F(StatusTest, UpdateFileStatusCountsTagsAndSetsOwnTexts) {
    MainModel m;
    m.files.append(row("a", "/d/", "        100"));
    m.files.append(row("b", "/d/", "        200"), 0, true);
    m.files.append(row("c", "/d/", "        300"));
    m.files.totals.files = 3;
    m.files.totals.bytes = 600;
    m.setCaption("Quendal Vidazidev Dirroller - Docs");
    UpdateFileStatus(m);
    EXPECT_EQ(m.status(1), "3 files (1 tagged files) ");
    EXPECT_EQ(m.status(2), "600 bytes  (200 tagged bytes) ");
    EXPECT_EQ(m.status(3), "Quendal Vidazidev Dirroller - Docs");
    EXPECT_EQ(m.files.field(1, FullFilename), " ");
    EXPECT_EQ(m.files.field(0, FullFilename), "");
    // The host keeps every text sent to each pane, and back() is the latest one sent to pane 2.
    EXPECT_EQ(env.host.status[2].back(), "600 bytes  (200 tagged bytes) ");

    m.files.setTagged(1, false);
    UpdateFileStatus(m);
    // Untagging the row and running the update again clears its own text.
    EXPECT_EQ(m.files.field(1, FullFilename), "");

    m.files.clear();
    m.files.totals = Totals{};
    UpdateFileStatus(m);
    // With zero totals no number appears before " files" or " bytes", while the tagged counts
    // still show 0.
    EXPECT_EQ(m.status(1), " files (0 tagged files) ");
    EXPECT_EQ(m.status(2), " bytes  (0 tagged bytes) ");
}

TEST(SortedListTest, KeepsCaseBlindOrderWithNewEqualsLast) {
    SortedList l;
    for (const char* s : {"beta", "Alpha", "gamma", "alpha", "*.JPG", "ALPHA"}) l.add(s);
    // The order ignores case, so '*' (0x2A) comes before letters, and entries equal when case is
    // ignored ("Alpha", "alpha", "ALPHA") keep the order they were added in.
    EXPECT_EQ(l.items(), (std::vector<std::string>{"*.JPG", "Alpha", "alpha", "ALPHA", "beta", "gamma"}));
}
