/*
 * Tests tag selection in the file list: tagging and untagging by folder, by file type, by row set,
 * all at once or inverted. It also covers removing rows by tag and the tag-dependent menu and
 * pop-up captions. Rows are added directly through the fixture, and the fixture's helpers tag and
 * size them. Each check reads back which rows are tagged, the running tag totals and the status
 * lines.
 */
#include <gtest/gtest.h>

#include "dirroll/fileops/tags.h"
#include "fileops_fixture.h"

namespace {

using namespace dr::roll;
using drtest::FileOpsTest;

class TagsTest : public FileOpsTest {
protected:
    // Collects the Filename column of the tagged rows in list order, so expectations follow row
    // order, not tag order.
    std::vector<std::string> tagged() const {
        std::vector<std::string> r;
        for (size_t i = 0; i < m.files.size(); ++i)
            if (m.files.tagged(i)) r.push_back(m.files.text(i, Filename));
        return r;
    }
};

// Row sizes 1 to 5 let the tagged byte total show which rows are counted.
TEST_F(TagsTest, ByPathAFolderTagsItsTreeAtFolderBoundariesOnly) {
    addRow("/d/pro/a.txt", 1);
    addRow("/d/pro/sub/b.txt", 2);
    addRow("/d/projects/c.txt", 3);
    addRow("/e/d.txt", 4);
    addRow("nofolder.txt", 5); // a damaged row without a folder
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"/d/pro", {"a.txt", "b.txt"}},
        {"/d/pro/", {"a.txt", "b.txt"}},
        {"/d/pro*", {"a.txt", "b.txt"}},       // a folder-list entry for the tree
        {"/d/pro/*", {"a.txt", "b.txt"}},
        {"/d/pro/sub/", {"b.txt"}},
        {"/d/pr", {}},                          // no folder of that name
        {"/", {"a.txt", "b.txt", "c.txt", "d.txt"}},
        {"*", {"a.txt", "b.txt", "c.txt", "d.txt", "nofolder.txt"}},
        {"", {"nofolder.txt"}},
    };
    // Every case starts from a fully untagged list, so results do not carry over between cases.
    for (const Case& c : cases) {
        TagAllRows(m, false);
        // The text matches only whole folder names, so "/d/pro" takes neither "/d/projects" nor
        // anything from "/d/pr". A bare "/" matches every row with a folder, while "" matches only
        // the row without one.
        TagUntagByPath(m, c.text, true);
        EXPECT_EQ(tagged(), c.expected) << "'" << c.text << "'";
    }
    // Untagging takes only that folder's tags away.
    TagAllRows(m, true);
    TagUntagByPath(m, "/d/pro/sub", false);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"a.txt", "c.txt", "d.txt", "nofolder.txt"}));
    EXPECT_EQ(m.files.totals.taggedFiles, 4);
    // The remaining tagged sizes are 1 + 3 + 4 + 5 = 13 bytes. These are a.txt, c.txt, d.txt and
    // nofolder.txt.
    EXPECT_EQ(m.files.totals.taggedBytes, 13u);
}

TEST_F(TagsTest, ByTypeShortTextsMatchExactlyAndThreeLettersArePrefixes) {
    // Each row gets the type text itself as its type, and "f_none" gets an empty type.
    for (const char* t : {"HTML", "HTM", "C", "CSV", "CPP", "CSS", "", "JS", "JSON"})
        addRow(std::string("/d/f_") + (*t ? t : "none"), 1, false, t);
    struct Case {
        const char* text;
        std::vector<std::string> expected;
    } cases[] = {
        {"HTM", {"f_HTML", "f_HTM"}},    // "HTML" also tags "HTM" and the other way round
        {"HTML", {"f_HTML"}},
        {"C", {"f_C"}},                  // not CSV, CPP, CSS
        {"JS", {"f_JS"}},                // not JSON
        {"CS*", {"f_CSV", "f_CSS"}},     // an explicit wildcard is a prefix
        {"*", {"f_HTML", "f_HTM", "f_C", "f_CSV", "f_CPP", "f_CSS", "f_none", "f_JS", "f_JSON"}},
        {"", {"f_none"}},                // a row without a type tags the rows without one
        {"XYZ", {}},
    };
    // Texts shorter than three letters match only exactly, so "C" does not take CSV and "JS" does
    // not take JSON. "*" takes every row, including the one without a type.
    for (const Case& c : cases) {
        TagAllRows(m, false);
        TagUnTagByXTN(m, c.text, true);
        EXPECT_EQ(tagged(), c.expected) << "'" << c.text << "'";
    }
}

TEST_F(TagsTest, TypeTextsOfTheListRowAndOfAPattern) {
    struct Case {
        const char* in;
        const char* row;
        const char* pattern;
    } cases[] = {
        {"html", "HTM", "HTM"}, {"TXT", "TXT", "TXT"},   {"", "", ""},         {"TAR.GZ", "GZ", "GZ"},
        {"*.*", "*", "*"},      {"*.txt", "TXT", "TXT"}, {"*.js", "JS", "JS"}, {"readme", "REA", "REA"},
    };
    // For every input in the table the row and pattern conversions agree. They take the last
    // extension, upper-case it and keep at most three letters. A name with no dot keeps its first
    // three letters, and "*.*" becomes "*".
    for (const Case& c : cases) {
        EXPECT_EQ(RowTypeText(c.in), c.row) << c.in;
        EXPECT_EQ(PatternTypeText(c.in), c.pattern) << c.in;
    }
    // The pattern "*.*" of the pattern list tags every row; a type-less row only its kind.
    addRow("/d/a.txt", 1);
    addRow("/d/Makefile", 1);
    TagUnTagByXTN(m, PatternTypeText("*.*"), true);
    EXPECT_EQ(tagged().size(), 2u);
    TagAllRows(m, false);
    // The empty type text tags only the row without a type.
    TagUnTagByXTN(m, RowTypeText(""), true);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"Makefile"}));
}

// Counts rowsChanged notifications, to bound how many passes a tag operation makes over the list.
class CountingListener : public FileListListener {
public:
    int changes = 0;
    void rowsChanged(size_t, size_t) override { ++changes; }
};

TEST_F(TagsTest, AllSelectedAndInvertAreOnePassAndInvertTwiceRestores) {
    for (int i = 0; i < 6; ++i) addRow("/d/f" + std::to_string(i), 100 * (i + 1));
    CountingListener l;
    m.files.addListener(&l);
    // The row indices are given out of order, but the tags still show in list order.
    TagRows(m, {4, 1}, true);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"f1", "f4"}));
    EXPECT_LE(l.changes, 2); // the tags, then the status recount
    EXPECT_EQ(m.status(1), "6 files (2 tagged files) ");
    // Sizes are 100 to 600, which total 2,100. The tagged rows f1 and f4 give 200 + 500 = 700.
    EXPECT_EQ(m.status(2), "2,100 bytes  (700 tagged bytes) ");

    // Inverting flips each row's tag. Doing it twice gives back the set from before.
    InvertAllTags(m);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"f0", "f2", "f3", "f5"}));
    InvertAllTags(m);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"f1", "f4"}));
    TagRows(m, {1}, false);
    EXPECT_EQ(tagged(), (std::vector<std::string>{"f4"}));
    TagAllRows(m, true);
    EXPECT_EQ(m.files.totals.taggedFiles, 6);
    TagAllRows(m, false);
    EXPECT_EQ(m.status(1), "6 files (0 tagged files) ");
    m.files.removeListener(&l);
}

TEST_F(TagsTest, RemovingRowsKeepsTheFilesAndTheTotalsNeverGoBelowZero) {
    const std::string a = addFile("d/a.txt", "aaaa", true);
    addFile("d/b.txt", "bb");
    addFile("d/c.txt", "c", true);
    // With true, only tagged rows go, and the count removed is returned. The files stay on disk.
    EXPECT_EQ(RemoveRowsByTag(m, true), 2u);
    EXPECT_EQ(names(), (std::vector<std::string>{"b.txt"}));
    EXPECT_EQ(m.files.totals.files, 1);
    EXPECT_EQ(m.files.totals.bytes, 2u);
    EXPECT_TRUE(env.exists("d/a.txt"));

    // Nothing tagged: nothing goes, the status is rewritten.
    m.setStatus(1, "stale");
    // Even when nothing is removed, the status line is recounted rather than left stale.
    EXPECT_EQ(RemoveRowsByTag(m, true), 0u);
    EXPECT_EQ(m.status(1), "1 files (0 tagged files) ");

    // Totals that a damaged list made too small stop at zero.
    addRow(a, 4, true);
    // Forces totals below what the list holds. Removing the untagged b.txt would take them to -1
    // files and -1 bytes, but they stop at 0.
    m.files.totals.files = 0;
    m.files.totals.bytes = 1;
    // With false, the untagged rows go, which here is only b.txt.
    EXPECT_EQ(RemoveRowsByTag(m, false), 1u);
    EXPECT_EQ(m.files.totals.files, 0);
    EXPECT_EQ(m.files.totals.bytes, 0u);
    EXPECT_EQ(names(), (std::vector<std::string>{"a.txt"}));
}

TEST_F(TagsTest, MenusAndPopUpCaptionsFollowTheTags) {
    addRow("/d/x/a.html", 1);
    // With nothing tagged and an empty exclusion list, both menu flags are false.
    EXPECT_FALSE(UpdateTagMenus(m).anyTagged);
    EXPECT_FALSE(UpdateTagMenus(m).clearExcluded);
    ListPopupTags p = ListPopupTagsFor(m, 0);
    EXPECT_EQ(p.tagPath, "Tag all listed files in '/d/x/'");
    EXPECT_EQ(p.untagPath, "UnTag all listed files in '/d/x/'");
    // Unlike RowTypeText, the caption shows the full upper-cased extension rather than three
    // letters.
    EXPECT_EQ(p.tagType, "Tag all listed files of type 'HTML'");
    EXPECT_EQ(p.untagType, "UnTag all listed of type 'HTML'");
    // Untag entries are disabled while no row is tagged.
    EXPECT_FALSE(p.untagEnabled);
    TagAllRows(m, true);
    // Adding an exclusion entry and tagging every row turns both menu flags on.
    m.lvExclude.push_back("/tmp/");
    EXPECT_TRUE(UpdateTagMenus(m).anyTagged);
    EXPECT_TRUE(UpdateTagMenus(m).clearExcluded);
    EXPECT_TRUE(ListPopupTagsFor(m, 0).untagEnabled);
}

} // namespace
