/*
 * Tests the separator-delimited list file: SaveListViewToDATFile writes a header line and then one
 * record per row of a FileList, in its current sort order, and LoadSavedList reads such a file
 * back into a MainModel, filling its rows, totals, status panels and row colours. The helpers
 * build records by ending each field with the separator S, and split written files on CRLF so
 * lines can be compared one by one. The EnvTest host records status texts, message boxes, dialogs
 * and event pumps, so a halt or a visibility change can be driven from a callback in the middle of
 * a load. The save tests also check that a failed or killed save leaves the old file whole and
 * that no temporary file outlives the next save.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <dirent.h>

#include <array>
#include <string>
#include <vector>

#include "dirroll/core/file_types.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/saved_list.h"
#include "support/scoped_restore.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;
using dr::DateTime;

namespace {

// The one-byte field separator; every field in a record, the last one included, is followed by it,
// so a record of k fields holds exactly k separators.
const std::string S(1, '\x1f');

// Splits only on CRLF, so a lone CR or LF stays inside a line; a final CRLF adds no empty line,
// because at jumps to e + 2, which equals the size: "a\r\nb\r\n" gives {"a", "b"}.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find("\r\n", at);
        if (e == std::string::npos) e = text.size();
        out.push_back(text.substr(at, e - at));
        // Without a final CRLF, e is the size and at passes it by two, which still ends the loop.
        at = e + 2;
    }
    return out;
}

// A row's texts. The list's fields only view texts, so these must outlive them.
struct RowTexts {
    std::array<std::string, kColumns> text;
    // Builds the field array from text, column by column; columns that rowOf leaves unset are
    // empty strings.
    FileList::Fields fields() const {
        FileList::Fields f{};
        for (size_t c = 0; c < f.size(); ++c) f[c] = text[c];
        return f;
    }
};

// Sets only the name, folder and size plus a fixed type and modified date; every other column
// stays empty. The size is passed already right-aligned in 11 characters, the way the list shows
// it, e.g. "      1,234".
RowTexts rowOf(const std::string& name, const std::string& path, const std::string& size) {
    RowTexts r;
    r.text[Filename] = name;
    r.text[Path] = path;
    r.text[Size] = size;
    r.text[Type] = "DOC";
    r.text[Modified] = "2026-12-09 17:05";
    return r;
}

// A record of n fields: field 1 empty, field 2 the name, then the given texts.
std::string record(std::vector<std::string> fields) {
    std::string r;
    // Appends S after each field, so record({"", "a"}) is S + "a" + S.
    for (const std::string& f : fields) r += f + S;
    return r;
}

// m is a fresh MainModel for each test. list(n, eol) gives the header plus n six-field records
// f0.txt, f1.txt, … of size 1,000 each, joined by eol, so list(500) totals 500,000 bytes.
class SavedListTest : public drtest::EnvTest {
protected:
    std::string list(int records, const std::string& eol = "\r\n") {
        // The loader accepts a file only when it starts with ";DR" in this exact case; a lowercase
        // ";dr" is rejected below.
        std::string t = ";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05" + eol;
        for (int i = 0; i < records; ++i)
            t += record({"", "f" + std::to_string(i) + ".txt", "/d/", "      1,000", "TXT", "2026-12-09 17:05"}) + eol;
        return t;
    }
    MainModel m;
};

// Records each visibilityChanged call together with the row count at that moment, showing when a
// load hides the list and with how many rows it shows it again.
struct Visibility : FileListListener {
    explicit Visibility(const FileList& f) : files(f) {}
    void visibilityChanged(bool on) override { events.push_back({on, files.size()}); }
    const FileList& files;
    std::vector<std::pair<bool, size_t>> events;
};

} // namespace

TEST_F(SavedListTest, FormatByteForByte) {
    for (int i = 0; i < 10; ++i) m.files.append(rowOf("report" + std::to_string(i) + ".doc", "/Docs/", "      1,234").fields());
    m.files.setTagged(3, true);
    UpdateFileStatus(m); // a tagged row's own text becomes one blank
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("out.DR")));
    const std::string text = env.read("out.DR");
    const auto ls = lines(text);
    // Header plus ten records; the file must also end with CRLF, checked on the next line.
    ASSERT_EQ(ls.size(), 11u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    EXPECT_EQ(ls[0], ";DR formatted list of files created by Dirroller - Fri, 11/12/2026 10:30:00");
    // Six fields are given and 8 columns stay empty, so 9 separators follow the date: its own,
    // plus one for each empty field, 14 in all.
    EXPECT_EQ(ls[1], S + "report0.doc" + S + "/Docs/" + S + "      1,234" + S + "DOC" + S + "2026-12-09 17:05" +
                         std::string(9, '\x1f'));
    for (size_t i = 1; i < ls.size(); ++i) {
        EXPECT_EQ(std::count(ls[i].begin(), ls[i].end(), '\x1f'), 14) << i;
        EXPECT_EQ(ls[i].back(), '\x1f');
        EXPECT_EQ(ls[i].substr(0, 1), i == 4 ? " " : S) << i;
    }

    // An empty list is the header alone.
    m.files.clear();
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("empty.DR")));
    EXPECT_EQ(lines(env.read("empty.DR")).size(), 1u);
}

// Two clicks on the Filename header leave the list ascending, so the save must follow the view's
// order, not the order of appending.
TEST_F(SavedListTest, WritesInTheCurrentSortOrderAndLoadsBack) {
    m.files.append(rowOf("b.doc", "/x/", "         20").fields());
    RowTexts f = rowOf("a.mp3", "/y/", "  1,000,000");
    f.text[Created] = "2020-01-01 10:00";
    f.text[Width] = "640";
    f.text[Artist] = "Someone";
    f.text[Owner] = "alice";
    m.files.append(f.fields());
    m.files.columnClick(Filename);
    m.files.columnClick(Filename); // ascending: a.mp3 first
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("l.DR")));
    // Seven characters: the empty first field's separator, the five-letter name and its separator.
    EXPECT_EQ(lines(env.read("l.DR"))[1].substr(0, 7), S + "a.mp3" + S);

    MainModel back;
    ASSERT_EQ(LoadSavedList(back, env.path("l.DR")), LoadResult::Loaded);
    ASSERT_EQ(back.files.size(), 2u);
    // Starts at Filename, skipping the first column, whose own text a load does not restore.
    for (int c = Filename; c < kColumns; ++c) EXPECT_EQ(back.files.field(0, c), m.files.field(0, c)) << c;
    EXPECT_EQ(back.files.totals.files, 2);
    // Totals are derived from the loaded size texts: 20 + 1,000,000 = 1,000,020 bytes.
    EXPECT_EQ(back.files.totals.bytes, 1000020u);
}

// Each CR, LF or separator inside a field is written as one blank, so "one\r\ntwo" comes back as
// "one  two" with two blanks, and the record keeps its 14 separators and stays on one line.
TEST_F(SavedListTest, FieldTextsNeverSplitOrShiftARecord) {
    // Tag values and owners come from file contents and accounts.
    RowTexts f = rowOf("a.mp3", "/m/", "         10");
    f.text[Artist] = "one\r\ntwo";
    f.text[Title] = "x" + S + "y";
    f.text[Album] = "cr\ronly";
    f.text[Owner] = "bob";
    m.files.append(f.fields());
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("t.DR")));
    const auto ls = lines(env.read("t.DR"));
    ASSERT_EQ(ls.size(), 2u);
    EXPECT_EQ(std::count(ls[1].begin(), ls[1].end(), '\x1f'), 14);

    MainModel back;
    ASSERT_EQ(LoadSavedList(back, env.path("t.DR")), LoadResult::Loaded);
    ASSERT_EQ(back.files.size(), 1u);
    EXPECT_EQ(back.files.field(0, Artist), "one  two");
    EXPECT_EQ(back.files.field(0, Title), "x y");
    EXPECT_EQ(back.files.field(0, Album), "cr only");
    EXPECT_EQ(back.files.field(0, Owner), "bob");
}

TEST_F(SavedListTest, LoadTrimsNumbersAndDatesFormatsAndSkipsBlankLines) {
    // The file holds a record, a line of blanks, an empty line, a comment line and a 16-field
    // record whose last two fields go beyond the columns.
    env.write("x.DR", ";DR any text\r\n" + record({" ", " a.doc ", "/d/", "1234", "DOC", "2026-12-09 17:05"}) +
                          "\r\n   \r\n\r\n; a comment becomes a row\r\n" +
                          record({"", "b.txt", "/e/", " n/a ", "TXT", " 2026-12-09 17:05 ", " c ", " d ", " 1,024 ",
                                  " 768 ", "Padded   ", " g", "h ", "owner", "15th", "16th"}) +
                          "\r\n");
    ASSERT_EQ(LoadSavedList(m, env.path("x.DR")), LoadResult::Loaded);
    // Blank and empty lines are skipped, but the comment line still becomes a row of its own, with
    // an empty name and a size of 0.
    ASSERT_EQ(m.files.size(), 3u);
    // Six fields: columns 7 to 14 empty; the own text is not restored.
    EXPECT_EQ(m.files.field(0, FullFilename), "");
    EXPECT_EQ(m.files.field(0, Filename), " a.doc ");
    EXPECT_EQ(m.files.field(0, Size), "      1,234");
    for (int c = Created; c < kColumns; ++c) EXPECT_EQ(m.files.field(0, c), "") << c;
    EXPECT_EQ(m.files.field(1, Filename), "");
    EXPECT_EQ(m.files.field(1, Size), "          0");
    EXPECT_EQ(m.files.field(2, Owner), "owner");
    // A size that is not a number keeps its text, right-aligned in 11 characters like any size.
    EXPECT_EQ(m.files.field(2, Size), "        n/a");
    // Numbers and dates lose their blanks; tag texts keep theirs.
    const std::vector<std::string> rest = {"2026-12-09 17:05", "c", "d", "1,024", "768", "Padded   ", " g", "h "};
    // rest maps columns Modified through Album in order: the first five are trimmed, the last
    // three tag texts keep their blanks.
    for (int c = Modified; c <= Album; ++c) EXPECT_EQ(m.files.field(2, c), rest[size_t(c - Modified)]) << c;
    EXPECT_EQ(m.files.totals.files, 3);
    // Only "1234" adds to the byte total; the comment row and "n/a" add nothing, while all three
    // rows count as files.
    EXPECT_EQ(m.files.totals.bytes, 1234u);
    EXPECT_EQ(m.status(1), "3 files ");
    EXPECT_EQ(m.status(2), "1,234 bytes ");
}

// Every size form a list may hold becomes what FormatSize makes of it, and
// the total adds what each denotes.
TEST_F(SavedListTest, SizeFieldsLoadAsFormatSizeMakesThem) {
    // Covers empty, grouped, padded, wrongly grouped, blank-split, signed, fractional and
    // non-numeric forms, and 20-digit values beyond what 64 bits hold; the expected texts and
    // totals come from FormatSize and SizeTextValue themselves, so the loader must agree with them
    // on every form.
    const std::vector<std::string> sizes = {"", "0", "7", "1234", "1,234", " 12,345,678 ", "001,2", "1234567890",
                                            "12345678901", "9999999999999999999", "99999999999999999999", "1 234",
                                            "n/a", ",", ",,5", "-5", "12.5", "18,446,744,073,709,551,615"};
    std::string text = ";DR\r\n";
    uint64_t total = 0;
    for (const std::string& s : sizes) {
        text += record({"", "a", "/d/", s, "", ""}) + "\r\n";
        total += SizeTextValue(s);
    }
    env.write("sizes.DR", text);
    ASSERT_EQ(LoadSavedList(m, env.path("sizes.DR")), LoadResult::Loaded);
    ASSERT_EQ(m.files.size(), sizes.size());
    for (size_t i = 0; i < sizes.size(); ++i) EXPECT_EQ(m.files.field(i, Size), FormatSize(sizes[i], 10)) << sizes[i];
    EXPECT_EQ(m.files.totals.bytes, total);
}

// RowFullPath joins folder and name exactly as loaded, so names that differ only by a leading or
// trailing blank stay three distinct files.
TEST_F(SavedListTest, NamesAndFoldersKeepTheirBlanksThroughLoadAndSave) {
    // Three files whose names differ only by blanks, and a folder ending in one.
    const std::string text = list(0) + record({"", " dup.txt", "/d/", "          1", "TXT", "2026-12-09 17:05"}) +
                             "\r\n" + record({"", "dup.txt ", "/d/", "          1", "TXT", "2026-12-09 17:05"}) +
                             "\r\n" + record({"", "dup.txt", "/d/", "          1", "TXT", "2026-12-09 17:05"}) +
                             "\r\n" + record({"", "x", " /e /", "          1", "", "2026-12-09 17:05"}) + "\r\n";
    env.write("dup.DR", text);
    ASSERT_EQ(LoadSavedList(m, env.path("dup.DR")), LoadResult::Loaded);
    ASSERT_EQ(m.files.size(), 4u);
    EXPECT_EQ(RowFullPath(m.files, 0), "/d/ dup.txt");
    EXPECT_EQ(RowFullPath(m.files, 1), "/d/dup.txt ");
    EXPECT_EQ(RowFullPath(m.files, 2), "/d/dup.txt");
    EXPECT_EQ(RowFullPath(m.files, 3), " /e /x");
    // Written back, every record is as it was (the header carries the new date).
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("again.DR")));
    std::vector<std::string> before = lines(text), after = lines(env.read("again.DR"));
    ASSERT_EQ(after.size(), before.size());
    // Starts at 1 to skip the header; each original record had 6 fields, and the save writes all
    // 14, which adds 8 separators.
    for (size_t i = 1; i < before.size(); ++i) EXPECT_EQ(after[i], before[i] + std::string(8, '\x1f')) << i;
}

TEST_F(SavedListTest, AnyLineEndLoadsTheSame) {
    // Every pass loads into the same m, so the count of 5 also shows that a load replaces the
    // previous rows instead of adding to them.
    for (const char* eol : {"\r\n", "\n", "\r"}) {
        env.write("e.DR", list(5, eol));
        ASSERT_EQ(LoadSavedList(m, env.path("e.DR")), LoadResult::Loaded) << int(eol[0]);
        EXPECT_EQ(m.files.size(), 5u);
        EXPECT_EQ(m.files.field(4, Filename), "f4.txt");
    }
}

TEST_F(SavedListTest, WhatIsNotASavedListLoadsNothing) {
    m.files.append(rowOf("old.doc", "/d/", "1").fields());
    // m starts with one row, and each rejected file must still leave the list empty.
    struct Case { const char* name; std::string content; } cases[] = {
        {"lower.DR", ";dr formatted list\r\n" + record({"", "a", "/d/", "1", "", ""}) + "\r\n"},
        {"empty.DR", ""},
        {"text.DR", "hello\r\n"},
    };
    for (const Case& c : cases) {
        env.write(c.name, c.content);
        EXPECT_EQ(LoadSavedList(m, env.path(c.name)), LoadResult::NotAList) << c.name;
        EXPECT_TRUE(m.files.empty());
    }
    EXPECT_EQ(LoadSavedList(m, env.path("missing.DR")), LoadResult::NotAList);

    // A large file of another kind reserves no room for rows.
    env.write("big.DR", "");
    // Grows the empty file to 64 MB of zero bytes without writing them; the load must reject it
    // without sizing its row storage by the file.
    ASSERT_EQ(::truncate(env.path("big.DR").c_str(), off_t(64) << 20), 0);
    EXPECT_EQ(LoadSavedList(m, env.path("big.DR")), LoadResult::NotAList);
    EXPECT_LT(m.files.memoryBytes(), size_t(16) << 20);
    // None of the three status panels received any text while the rejected file was read.
    for (int p = 1; p <= 3; ++p) EXPECT_TRUE(env.host.status[p].empty()) << p;
}

TEST_F(SavedListTest, StatusPanelsAndWhenTheListShows) {
    env.write("small.DR", list(500));
    // The file's time supplies the "last refreshed" date shown in status panel 3.
    drtest::setFileTime(env.path("small.DR"), DateTime{2026, 12, 9, 8, 0, 0});
    {
        Visibility vis(m.files);
        m.files.addListener(&vis);
        ASSERT_EQ(LoadSavedList(m, env.path("small.DR")), LoadResult::Loaded);
        m.files.removeListener(&vis);
        // The list is hidden while empty and shown once, with all 500 rows, at the end.
        EXPECT_EQ(vis.events, (std::vector<std::pair<bool, size_t>>{{false, 0}, {true, 500}}));
    }
    EXPECT_EQ(m.status(3), "Loaded 'small.DR' (last refreshed on Wed, 9-Dec-26 click refresh to update list)");
    EXPECT_EQ(m.status(1), "500 files ");
    EXPECT_EQ(m.status(2), "500,000 bytes ");
    // The first file count posted to panel 1 during the load; a 500-record load never pumps
    // events.
    EXPECT_EQ(env.host.status[1].front(), "22 files "); // counted before the 23rd row is added
    EXPECT_EQ(env.host.doEventsCount, 0);

    env.write("big.DR", list(5000));
    Visibility vis(m.files);
    m.files.addListener(&vis);
    ASSERT_EQ(LoadSavedList(m, env.path("big.DR")), LoadResult::Loaded);
    m.files.removeListener(&vis);
    // With 5000 records the list is shown part-way through, when it holds 799 rows, instead of
    // after the last record.
    EXPECT_EQ(vis.events, (std::vector<std::pair<bool, size_t>>{{false, 0}, {true, 799}}));
    EXPECT_EQ(env.host.doEventsCount, 1 + 1); // at record 800 and at 2863
}

TEST_F(SavedListTest, HaltWhileLoadingWithYesAndNo) {
    env.write("big.DR", list(5000));
    bool pressed = false;
    // Presses halt from inside the first event pump only, once per load, since pressed is reset
    // before the second load.
    env.host.onDoEvents = [&] {
        if (!pressed) {
            pressed = true;
            HaltCommand(m);
        }
    };
    env.host.expectBox(Answer::No, "Dirroll has only listed  800 files.\r\nDo you want to halt the operation ?");
    EXPECT_EQ(LoadSavedList(m, env.path("big.DR")), LoadResult::Loaded);
    EXPECT_EQ(m.files.size(), 5000u);
    // Answering No lets the load read all 5000 records and clears the halt.
    EXPECT_FALSE(m.halted());

    pressed = false;
    env.host.expectBox(Answer::Yes, "Dirroll has only listed  800 files.");
    EXPECT_EQ(LoadSavedList(m, env.path("big.DR")), LoadResult::Partial);
    EXPECT_EQ(m.files.size(), 800u);
    EXPECT_TRUE(m.files.visible());
    EXPECT_EQ(m.status(3).rfind("PARTIALLY Loaded 'big.DR' (last refreshed on ", 0), 0u);
    EXPECT_EQ(m.status(1), "800 files ");
    // Boxes accumulate across both loads, so index 1 is the box answered Yes.
    EXPECT_EQ(env.host.boxes[1].req.title, "Halt during Refresh?");

    // A halt left over does not cut the next load short.
    env.host.onDoEvents = nullptr;
    // A halt set before a load starts is cleared by the load itself, so the whole file is read.
    m.setHalt(true);
    EXPECT_EQ(LoadSavedList(m, env.path("big.DR")), LoadResult::Loaded);
    EXPECT_EQ(m.files.size(), 5000u);
}

// A list large enough to be read on two cores (over 16 MB): every record in
// file order, blank lines skipped in both halves, totals of both halves, the
// same file written back; a halt drops what the second core read.
TEST_F(SavedListTest, ALargeListLoadsWholeAndInOrder) {
    std::string text = ";DR formatted list of files created by Dirroller - Wed, 9/12/2026 17:14:05\r\n";
    const int records = 150000;
    uint64_t bytes = 0;
    std::string body;
    for (int i = 0; i < records; ++i) {
        const std::string folder = "/srv/share/department-" + std::to_string(i / 200) + "/projects/quarterly/reports/";
        // Sizes spread over 0 to 99,999,999; FormatSize gives the same 11-character texts a save
        // writes, so the file written back can match body exactly.
        const uint64_t size = uint64_t(i) * 7919 % 100000000;
        bytes += size;
        body += record({"", "file-" + std::to_string(i) + ".txt", folder, FormatSize(size, 10), "TXT",
                        "2026-12-09 17:05", "", "", "", "", "", "", "", i % 3 ? "owner" : ""}) +
                "\r\n";
        // One whitespace-only line after each 50,000th record lands in either half of the split
        // read.
        if (i % 50000 == 49999) body += "   \r\n"; // blank lines in either half
    }
    text += body;
    ASSERT_GT(text.size(), size_t(16) << 20);
    env.write("large.DR", text);
    ASSERT_EQ(LoadSavedList(m, env.path("large.DR")), LoadResult::Loaded);
    ASSERT_EQ(m.files.size(), size_t(records));
    for (int i = 0; i < records; ++i) ASSERT_EQ(m.files.field(size_t(i), Filename), "file-" + std::to_string(i) + ".txt");
    EXPECT_EQ(m.files.totals.files, records);
    EXPECT_EQ(m.files.totals.bytes, bytes);
    EXPECT_EQ(m.status(1), "150,000 files ");
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("again.DR")));
    std::string blankless = body;
    for (size_t at; (at = blankless.find("   \r\n")) != std::string::npos;) blankless.erase(at, 5);
    const std::string again = env.read("again.DR");
    // Compares everything after the header, whose date differs, with the body minus its blank
    // lines.
    EXPECT_TRUE(again.substr(again.find("\r\n") + 2) == blankless);
    // Rows appended after the load share folders as usual.
    m.files.append(rowOf("late.txt", "/srv/share/department-599/projects/quarterly/reports/", "1").fields());
    EXPECT_EQ(RowFullPath(m.files, m.files.size() - 1), "/srv/share/department-599/projects/quarterly/reports/late.txt");

    bool pressed = false;
    env.host.onDoEvents = [&] {
        if (!pressed) {
            pressed = true;
            HaltCommand(m);
        }
    };
    env.host.expectBox(Answer::Yes, "Dirroll has only listed  800 files.");
    EXPECT_EQ(LoadSavedList(m, env.path("large.DR")), LoadResult::Partial);
    // A halt at the first pump keeps only the first 800 rows, in file order, and counts only them
    // in the totals.
    EXPECT_EQ(m.files.size(), 800u);
    EXPECT_EQ(m.files.totals.files, 800);
    EXPECT_EQ(m.files.field(799, Filename), "file-799.txt");
}

TEST_F(SavedListTest, LoadedRowsTakeTheDisplayColourOfTheirFullPath) {
    // Puts the file type table back after the test, since LoadFileTypeTable changes it.
    drtest::ScopedRestore<FileTypeTable> keep(fileTypeTable());
    env.write("dirroll.INI", "[HowToDisplayFiles]\r\nPicture=GIF,JPG,\r\nColorPicture = &H800080\r\n");
    LoadFileTypeTable();
    // The extension is the full path's: a folder without its closing '/'
    // lends the name its own ("/q/x.jpg" + "y" is no picture, "/q/x" + ".gif" is).
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"a.jpg", "/p/"}, {"b.txt", "/p/"}, {"c.JPG", "/p/"}, {"y", "/q/x.jpg"}, {".gif", "/q/x"},
        {"d.jpg", "/p/"}, {"sub/e.jpg", "/p/"}, {"f.jpg.txt", "/p/"}, {"g", "/p/"}};
    std::string text = ";DR\r\n";
    for (const auto& [name, folder] : rows) text += record({"", name, folder, "1", "", "2026-12-09 17:05"}) + "\r\n";
    env.write("c.DR", text);
    ASSERT_EQ(LoadSavedList(m, env.path("c.DR")), LoadResult::Loaded);
    // c.JPG matches in any case, "/q/x.jpgy" has no picture extension, "/q/x.gif" has one,
    // sub/e.jpg counts by its last part and f.jpg.txt by its last extension.
    const std::vector<uint32_t> expected = {0x800080u, 0, 0x800080u, 0, 0x800080u, 0x800080u, 0x800080u, 0, 0};
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(m.files.colour(i), expected[i]) << rows[i].first;
}

TEST_F(SavedListTest, AFailedWriteLeavesTheOldListWhole) {
    env.write("keep.DR", list(3));
    m.files.append(rowOf("x", "/d/", "1").fields());
    // A folder in the way makes the rename fail after the data was written.
    env.mkdir("blocked.DR/inside");
    // blocked.DR is a folder that is not empty, so the rename onto it fails after the data has
    // been written.
    EXPECT_FALSE(SaveListViewToDATFile(m.files, env.path("blocked.DR")));
    EXPECT_FALSE(SaveListViewToDATFile(m.files, env.path("no/such/dir/x.DR")));
    EXPECT_EQ(env.read("keep.DR"), list(3));
    // No temporary files are left behind.
    int entries = 0;
    DIR* d = opendir(env.folder().c_str());
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).find(".XXXX") != std::string::npos || e->d_name[0] == '.') ++entries;
    closedir(d);
    EXPECT_EQ(entries, 2); // "." and ".."
    // A failed save also writes its error, with the target path, to the log.
    EXPECT_NE(env.read("dirroll.log").find("An error occurred printing to file " + env.path("blocked.DR")),
              std::string::npos);
}

TEST_F(SavedListTest, TheNextSaveRemovesWhatAKilledSaveLeftBehind) {
    env.write("big.DR", list(2));
    // A save killed half-way: its temporary file beside the list stays behind.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dr::AtomicFile f;
        if (f.open(env.path("big.DR"))) f.write(std::string(3 << 20, 'x'));
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Lists names starting with a dot in the test folder, other than "." and "..".
    auto hidden = [&] {
        std::vector<std::string> names;
        DIR* d = opendir(env.folder().c_str());
        while (dirent* e = readdir(d))
            if (e->d_name[0] == '.' && std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
        return names;
    };
    ASSERT_EQ(hidden().size(), 1u);
    // The one hidden file is recognised as a temporary belonging to big.DR, and big.DR itself is
    // still the old list.
    EXPECT_TRUE(dr::isAtomicTempOf("big.DR", hidden()[0]));
    EXPECT_EQ(env.read("big.DR"), list(2));

    m.files.append(rowOf("new.doc", "/d/", "1").fields());
    ASSERT_TRUE(SaveListViewToDATFile(m.files, env.path("big.DR")));
    EXPECT_TRUE(hidden().empty());
    // The next save removes the leftover temporary and writes the header plus the one new row.
    EXPECT_EQ(lines(env.read("big.DR")).size(), 2u);
}

TEST_F(SavedListTest, SaveListForClient) {
    for (int i = 0; i < 1234; ++i) m.files.append(rowOf("f" + std::to_string(i), "/d/", "1").fields());
    env.host.expectSaveFile(env.path("client.DR"));
    env.host.expectBox(Answer::OK);
    SaveListForClient(m);
    ASSERT_EQ(env.host.dialogs.size(), 1u);
    const auto& d = env.host.dialogs[0];
    EXPECT_EQ(d.title, "Choose a name to save the List of File Details");
    EXPECT_EQ(d.startFolder, env.folder());
    EXPECT_EQ(d.fileName, "*.DR");
    EXPECT_EQ(d.defaultExt, "DR");
    // The count is grouped with commas and the path follows on a new line.
    EXPECT_EQ(env.host.boxes.back().req.text, "Saved 1,234 records to\r\n" + env.path("client.DR"));
    EXPECT_EQ(lines(env.read("client.DR")).size(), 1235u);

    m.files.clear();
    env.host.expectSaveFile(env.path("none.DR"));
    env.host.expectBox(Answer::OK);
    SaveListForClient(m);
    // With no rows the count is empty, leaving two blanks in the message.
    EXPECT_EQ(env.host.boxes.back().req.text, "Saved  records to\r\n" + env.path("none.DR"));

    env.mkdir("taken.DR/x");
    env.host.expectSaveFile(env.path("taken.DR"));
    env.host.expectBox(Answer::OK);
    SaveListForClient(m);
    // A target that cannot be replaced reports the error, with the path and an error code, in an
    // OK box instead of saving.
    EXPECT_EQ(env.host.boxes.back().req.text.rfind("An error occurred printing to file " + env.path("taken.DR") +
                                                       "\r\nErr = ",
                                                   0),
              0u);

    // A name that is still the "*.DR" pattern and a cancelled dialog (nullopt) both save nothing
    // and show no box, so the box count stays at the 3 earlier OK boxes.
    env.host.expectSaveFile(std::string("*.DR"));
    SaveListForClient(m);
    env.host.expectSaveFile(std::nullopt);
    SaveListForClient(m);
    EXPECT_EQ(env.host.boxes.size(), 3u);
    EXPECT_FALSE(env.host.busy);
}
