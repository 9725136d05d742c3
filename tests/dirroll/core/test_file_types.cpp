/*
 * Checks how file names map to a display mode and a row colour through a FileTypeTable loaded from
 * the [HowToDisplayFiles] section of a settings file. DefaultTableTest writes the settings a first
 * start produces and loads them before each test. tableFrom writes a hand-made section into
 * dirroll.INI in the test directory and loads that instead. Other tests cover the helpers that
 * take a name's extension, match whole list items and read colour texts, and the process-wide
 * table used by the one-argument overloads.
 */
#include <gtest/gtest.h>

#include "common/runtime.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/startup.h"
#include "support/scoped_restore.h"
#include "support/test_env.h"

using namespace dr::roll;

namespace {

// A settings file as the first start writes it.
class DefaultTableTest : public drtest::EnvTest {
protected:
    void SetUp() override {
        // If the write fails, the fatal assertion stops the test before it runs against an empty
        // table.
        ASSERT_TRUE(WriteLineFile(SettingsPath(), DefaultIniLines({})));
        LoadFileTypeTable(table, SettingsPath());
    }
    FileTypeTable table;
};

class FileTypesTest : public drtest::EnvTest {};

// A table from a hand-written [HowToDisplayFiles] section.
FileTypeTable tableFrom(const drtest::TestEnv& env, const std::string& section) {
    // The header is followed by "\r\n", and callers separate their entries the same way.
    env.write("dirroll.INI", "[HowToDisplayFiles]\r\n" + section);
    FileTypeTable t;
    LoadFileTypeTable(t, env.path("dirroll.INI"));
    return t;
}

} // namespace

// Only the last path component is searched, so a dot in a folder gives no extension. A trailing
// dot gives an empty extension, and a leading dot counts (".bashrc" gives "bashrc"). The extension
// keeps its case.
TEST(ExtensionOf, TakesTheTextAfterTheLastDotOfTheFileName) {
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"/data/report.doc", "doc"},     {"/data/archive.tar.gz", "gz"}, {"/data/README", ""},
        {"/data/my.dir/README", ""},     {"/usr/share/x.d/README", ""},  {"my.dir/a.b.TXT", "TXT"},
        {"/data/trailing.", ""},         {"", ""},                       {".bashrc", "bashrc"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExtensionOf(c.path), c.ext) << c.path;
}

// The extension is compared regardless of its case ("a.Doc", "a.jpg"). A name whose extension is
// in no list, or that has none, gets fixed text.
TEST_F(DefaultTableTest, ModeTakesTheListHoldingTheExtensionAsAWholeItem) {
    struct Case {
        const char* name;
        int mode;
    } cases[] = {
        {"a.XLS", kModeOle},      {"a.DOC", kModeWeb},     {"a.PDF", kModeWeb},        {"a.PNG", kModeWeb},
        {"a.HTML", kModeWeb},     {"a.HTM", kModeWeb},     {"a.GIF", kModePicture},    {"a.BMP", kModePicture},
        {"a.JPG", kModePicture},  {"a.DLL", kModeStrings}, {"a.COM", kModeStrings},    {"a.EXE", kModeDetails},
        {"a.MP3", kModeDetails},  {"a.WAV", kModeDetails}, {"a.TXT", kModeFixedText},  {"a.INI", kModeFixedText},
        {"a.HH", kModeFixedText}, {"a.Doc", kModeWeb},     {"a.jpg", kModePicture},
        // The last item of a list without its final comma.
        {"a.OGG", kModeDetails},
        // Parts of items are no items: "C" in "COM,", "H" in "HTML,", "L" in "XLS,".
        {"a.c", kModeFixedText},  {"a.C", kModeFixedText}, {"a.CO", kModeFixedText},   {"a.h", kModeFixedText},
        {"a.HT", kModeFixedText}, {"a.s", kModeFixedText}, {"a.l", kModeFixedText},    {"a.x", kModeFixedText},
        {"a.LS", kModeFixedText}, {"a.MP", kModeFixedText},
        // Only the last extension counts; dots in folder names do not make one.
        {"/files/archive.tar.gz", kModeFixedText}, {"/files/page.htm.txt", kModeFixedText},
        {"/files/v1.2/photo.jpeg", kModePicture},  {"/files/v1.2/README", kModeFixedText},
        {"/files/a.", kModeFixedText},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseDisplayMode(table, c.name), c.mode) << c.name;
}

// Items are split at commas and the spaces around them are trimmed ("HTML, HTM ," holds "HTM").
// The last item needs no comma, an empty item is never held even beside ",,", and an item
// containing a comma cannot match.
TEST(ListHoldsItem, MatchesWholeCommaSeparatedItems) {
    struct Case {
        const char* list;
        const char* item;
        bool held;
    } cases[] = {
        {"COM,DLL,", "COM", true},  {"COM,DLL,", "C", false},   {"COM,DLL,", "DLL", true},
        {"EXE,WAV,OGG", "OGG", true}, {"EXE,WAV,OGG", "OG", false}, {"HTML, HTM ,", "HTM", true},
        {"0", "0", true},           {"", "", false},            {"GIF,,JPG,", "", false},
        {"GIF,JPG,", "GIF,JPG", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ListHoldsItem(c.list, c.item), c.held) << c.list << " / " << c.item;
}

TEST_F(DefaultTableTest, NamesWithoutAnExtensionAreFixedWidthText) {
    EXPECT_EQ(ChooseDisplayMode(table, "/files/README"), kModeFixedText);
    // A dot in a folder name is no extension.
    EXPECT_EQ(ChooseDisplayMode(table, "/files/my.dir/README"), kModeFixedText);
}

// The colour is the one configured for the mode the name maps to. Fixed text and names without an
// extension get 0.
TEST_F(DefaultTableTest, RowColoursComeFromTheModeOfTheName) {
    EXPECT_EQ(DisplayColourOf(table, "a.jpg"), 0x800080u);
    EXPECT_EQ(DisplayColourOf(table, "a.html"), 0x800000u);
    EXPECT_EQ(DisplayColourOf(table, "a.dll"), 0xC0u);
    EXPECT_EQ(DisplayColourOf(table, "a.mp3"), 0x8000u);
    EXPECT_EQ(DisplayColourOf(table, "a.xls"), 0x8000u);
    EXPECT_EQ(DisplayColourOf(table, "a.txt"), 0u);
    EXPECT_EQ(DisplayColourOf(table, "README"), 0u);
}

TEST_F(DefaultTableTest, TheProcessWideTableIsWhatLoadFileTypeTableReads) {
    // The process-wide table is saved here and put back when the test ends, so clearing it affects
    // no other test.
    drtest::ScopedRestore<FileTypeTable> keep(fileTypeTable());
    fileTypeTable() = FileTypeTable{};
    EXPECT_EQ(ChooseDisplayMode("a.jpg"), kModeFixedText); // nothing loaded yet
    EXPECT_EQ(DisplayColourOf("a.jpg"), 0u);
    // The overload without arguments fills fileTypeTable(), here from the settings SetUp wrote.
    LoadFileTypeTable();
    EXPECT_EQ(ChooseDisplayMode("a.jpg"), kModePicture);
    EXPECT_EQ(DisplayColourOf("a.jpg"), 0x800080u);
}

// A missing list or a blank one such as "Picture=" is stored as "0", and so is every missing
// colour.
TEST_F(FileTypesTest, MissingAndBlankListsBecomeZero) {
    FileTypeTable t = tableFrom(env, "Picture=\r\nWeb=HTML,\r\n");
    EXPECT_EQ(t.lists[kModePicture], "0");
    EXPECT_EQ(t.lists[kModeOle], "0");
    EXPECT_EQ(t.lists[kModeWeb], "HTML,");
    // Only an extension holding "0" reaches the picture list now.
    EXPECT_EQ(ChooseDisplayMode(t, "a.gif"), kModeFixedText);
    // The Picture and OLE lists both hold "0", and the result is OLE, so the OLE list wins over
    // the Picture list.
    EXPECT_EQ(ChooseDisplayMode(t, "a.0"), kModeOle); // "0" is also the missing OLE list
    for (const auto& c : t.colours) EXPECT_EQ(c, "0");
}

// Lowercase extensions match uppercase lists ("a.jpg" is a picture by default), yet here neither
// "a.gif" nor "a.GIF" matches a lowercase list. The colour is 0 because the mode falls back to
// fixed text.
TEST_F(FileTypesTest, ListsTypedInLowerCaseNeverMatch) {
    FileTypeTable t = tableFrom(env, "Picture=gif,jpg,\r\nColorPicture = &H800080\r\n");
    EXPECT_EQ(ChooseDisplayMode(t, "a.gif"), kModeFixedText);
    EXPECT_EQ(ChooseDisplayMode(t, "a.GIF"), kModeFixedText);
    EXPECT_EQ(DisplayColourOf(t, "a.gif"), 0u);
}

// "&HZZ" has no hex digits and gives 0. A plain "255" is read as a decimal number, and a lowercase
// "&h" prefix is accepted.
TEST_F(FileTypesTest, ColourTextsThatAreNotNumbersPaintNormally) {
    FileTypeTable t = tableFrom(env, "Picture=GIF,\r\nWeb=HTM,\r\nStrings=DLL,\r\n"
                                     "ColorPicture = &HZZ\r\nColorWeb = 255\r\nColorStrings = &h00ff00\r\n");
    EXPECT_EQ(DisplayColourOf(t, "a.gif"), 0u);
    EXPECT_EQ(DisplayColourOf(t, "a.htm"), 255u);
    EXPECT_EQ(DisplayColourOf(t, "a.dll"), 0xFF00u);
}

// "&H" starts a hex number and anything else is read as decimal, with surrounding spaces ignored.
// A bad digit or a value wider than 32 bits ("&H1FFFFFFFF") gives 0, not a truncated value.
TEST(ParseColourText, ReadsTheSettingsNotation) {
    struct Case {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"&H800080", 0x800080}, {"&HC0", 0xC0}, {" &H8000 ", 0x8000}, {"0", 0},   {"", 0},
        {"&H", 0},              {"&HG1", 0},    {"12ab", 0},          {"42", 42}, {"&HFFFFFFFF", 0xFFFFFFFF},
        {"&H1FFFFFFFF", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseColourText(c.text), c.value) << c.text;
}
