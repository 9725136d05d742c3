/*
 * Exercises the folder and pattern choosers against their side files in the test environment. Each
 * chooser is loaded from its file, edited with add, tick, browse and remove, and only ok() writes
 * the list back, as CRLF lines. Scripted host answers stand in for message boxes and the folder
 * picker. The last test checks the free helpers for dropped items, folder identity and line
 * breaks.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dirroll/core/choosers.h"
#include "support/test_env.h"

using namespace dr::roll;
using dr::Answer;

namespace {

// Only the texts, in list order, so the expectations ignore the tick state of each item.
std::vector<std::string> texts(const FolderChooser& c) {
    std::vector<std::string> out;
    for (const FolderItem& i : c.items()) out.push_back(i.text);
    return out;
}

class ChooserTest : public drtest::EnvTest {};

} // namespace

TEST_F(ChooserTest, FolderChooserStartsFromItsSideFileEachEntryOnce) {
    env.write("ff_paths.lis", "/b/*\r\n/a/\r\n/b/*\r\n");
    FolderChooser c;
    c.load();
    EXPECT_EQ(texts(c), (std::vector<std::string>{"/b/*", "/a/"}));
    EXPECT_TRUE(c.items()[0].ticked);
    EXPECT_FALSE(c.items()[1].ticked);
}

TEST_F(ChooserTest, TickingTakesTheWholeTreeAndOkWritesIt) {
    env.write("ff_paths.lis", "/docs/\r\n");
    FolderChooser c;
    c.load();
    // Ticking appends '*' to the folder text and a second tick must not add another; unticking
    // takes the star off again.
    c.setTicked(0, true);
    EXPECT_EQ(c.items()[0].text, "/docs/*");
    c.setTicked(0, true); // one star only
    EXPECT_EQ(c.items()[0].text, "/docs/*");
    ASSERT_TRUE(c.ok());
    EXPECT_EQ(env.read("ff_paths.lis"), "/docs/*\r\n");
    c.setTicked(0, false);
    EXPECT_EQ(c.items()[0].text, "/docs/");
}

TEST_F(ChooserTest, AddSkipsFoldersListedAlreadyAndRefusesLineBreaks) {
    env.write("ff_paths.lis", "/data/*\r\n");
    FolderChooser c;
    c.load();
    using R = FolderChooser::AddResult;
    struct Case { std::string folder; R result; };
    const std::vector<Case> cases = {
        {"/data", R::Duplicate},     // the tree holds it already
        {"/data/", R::Duplicate},
        {"/photos", R::Added},        // a '/' is added
        {"/photos/", R::Duplicate},
        {"/data/backup", R::Added},
        {"", R::Empty},
    };
    for (const Case& k : cases) EXPECT_EQ(c.add(k.folder), k.result) << k.folder;
    // A text holding CR or LF must be refused, raising a box about the line break that is answered
    // OK, and must not reach the list.
    env.host.expectBox(Answer::OK, "line break");
    EXPECT_EQ(c.add("/data/evil\r\n~/home"), R::Refused);
    EXPECT_EQ(texts(c), (std::vector<std::string>{"/data/*", "/photos/", "/data/backup/"}));
    // "/x" is stored as "/x/", so the third entry repeats it and only two of the three are
    // counted.
    EXPECT_EQ(c.addAll({"/x", "/y/", "/x/"}), 2);
}

TEST_F(ChooserTest, BrowseAddsThePickedFolderAndItemsAddedNowCanBeRemoved) {
    FolderChooser c;
    c.load();
    env.host.expectFolder(std::string("/net/share"));
    EXPECT_EQ(c.browse(), FolderChooser::AddResult::Added);
    env.host.expectFolder(std::nullopt);
    EXPECT_EQ(c.browse(), FolderChooser::AddResult::Empty);
    EXPECT_EQ(texts(c), (std::vector<std::string>{"/net/share/"}));
    c.remove(0);
    // An index past the end is ignored rather than failing.
    c.remove(5); // nothing there
    EXPECT_TRUE(c.items().empty());
}

TEST_F(ChooserTest, CancelLeavesTheSideFileAsItWas) {
    env.write("ff_paths.lis", "/a/\r\n");
    env.write("ff_specs.lis", "*.TXT\r\n");
    {
        FolderChooser c;
        c.load();
        c.add("/b");
        PatternChooser p;
        p.load();
        p.add("jpg");
    } // closed without OK
    // Both choosers went out of scope without ok(), so neither side file may have been rewritten.
    EXPECT_EQ(env.read("ff_paths.lis"), "/a/\r\n");
    EXPECT_EQ(env.read("ff_specs.lis"), "*.TXT\r\n");
}

TEST_F(ChooserTest, PatternTextsBecomePatterns) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"jpg", "*.JPG"}, {"*.mp3", "*.MP3"}, {"", "*."}, {"report.doc", "REPORT.DOC"}, {"*.*", "*.*"}};
    // A bare extension gains "*." and every text is upper-cased; the empty text becomes "*." and
    // "*.*" stays as it is.
    for (const auto& [in, out] : cases) EXPECT_EQ(PatternChooser::Normalise(in), out) << in;
}

TEST_F(ChooserTest, AllFilesPatternAsksWhetherToRemoveTheOthers) {
    struct Case { Answer answer; std::vector<std::string> after; };
    const std::vector<Case> cases = {
        {Answer::Yes, {"*.*"}},
        {Answer::No, {"*.JPG", "*.*"}},
        {Answer::Cancel, {"*.JPG"}},
    };
    for (const Case& k : cases) {
        env.write("ff_specs.lis", "*.JPG\r\n");
        PatternChooser p;
        p.load();
        env.host.expectBox(k.answer, "duplicate listings");
        // add returns false only on Cancel; Yes keeps just the all-files pattern, and No keeps
        // both patterns.
        EXPECT_EQ(p.add("*.*"), k.answer != Answer::Cancel);
        EXPECT_EQ(p.items(), k.after);
    }
    PatternChooser empty; // nothing to duplicate: no question
    EXPECT_TRUE(empty.add("*.*"));
    // Every answer queued in the loop above must have been taken by its own question.
    EXPECT_TRUE(env.host.scriptUsedUp());
}

TEST_F(ChooserTest, PatternOkWritesTheListAndRemoveTakesTheSelected) {
    PatternChooser p;
    p.load();
    p.add("jpg");
    p.add("");
    p.add("png");
    // add("") stores "*." at index 1, between JPG and PNG, so removing index 1 leaves just those
    // two for the file.
    p.remove(1);
    ASSERT_TRUE(p.ok());
    EXPECT_EQ(env.read("ff_specs.lis"), "*.JPG\r\n*.PNG\r\n");
}

TEST_F(ChooserTest, AFailedWriteIsReportedNotCountedAsDone) {
    // A folder in the file's place makes the write fail; ok() must report it in a box naming the
    // file and return false.
    env.mkdir("ff_paths.lis"); // a folder where the file should go
    FolderChooser c;
    c.add("/a");
    env.host.expectBox(Answer::OK, "ff_paths.lis");
    EXPECT_FALSE(c.ok());
}

TEST(FolderTexts, DroppedItemsAndFolderIdentity) {
    // A dropped file gives its containing folder, and a dropped folder gets exactly one trailing
    // slash.
    EXPECT_EQ(DroppedFolder("/work/report.doc", false), "/work/");
    EXPECT_EQ(DroppedFolder("/work", true), "/work/");
    EXPECT_EQ(DroppedFolder("/work/", true), "/work/");
    EXPECT_TRUE(SameFolder("/a/*", "/a"));
    EXPECT_FALSE(SameFolder("/data/back/", "/data/backup/"));
    // Built with length 3 so the NUL stays in the text; a NUL counts as a line break.
    EXPECT_TRUE(HasLineBreak(std::string("a\0b", 3)));
    EXPECT_FALSE(HasLineBreak("a b"));
}
