/*
 * Tests the editable lists of file extensions kept in the HowToDisplayFiles section of the INI
 * file. Typed extensions are normalized, and comma lists are split and joined. A save writes only
 * the lists that changed and leaves every other byte of the file as it was. A saved list is then
 * seen by ChooseDisplayMode.
 */
#include <gtest/gtest.h>

#include "dirroll/core/file_types.h"
#include "dirroll/viewers/file_type_lists.h"
#include "support/test_env.h"

using namespace dr::roll;

class FileTypeListsTest : public drtest::EnvTest {};

// NormalizeExtension trims blanks and a leading "*." or "." and uppercases the rest; "*." or
// blanks alone give "". SplitListItems drops empty items. JoinListItems also drops them and ends a
// non-empty list with a comma.
TEST(FileTypeListItems, NormalizeSplitAndJoin) {
    struct Case {
        const char* typed;
        const char* ext;
    } cases[] = {{"jpg", "JPG"}, {" *.jpg ", "JPG"}, {".Tar", "TAR"}, {"*.", ""}, {"", ""}, {"  ", ""}, {"gz", "GZ"}};
    for (const Case& c : cases) EXPECT_EQ(NormalizeExtension(c.typed), c.ext) << c.typed;
    EXPECT_EQ(SplitListItems("GIF,JPG,,PNG"), (std::vector<std::string>{"GIF", "JPG", "PNG"}));
    EXPECT_EQ(SplitListItems("EXE,WAV,MP3,OGG"), (std::vector<std::string>{"EXE", "WAV", "MP3", "OGG"}));
    EXPECT_TRUE(SplitListItems("").empty());
    EXPECT_EQ(JoinListItems({"GIF", "", "JPG"}), "GIF,JPG,");
    EXPECT_EQ(JoinListItems({}), "");
}

// Keys are found with or without blanks around "=", and values keep their case ("jpg"). The
// Picture key under [other] is ignored, and a list absent from the section reads as empty.
TEST_F(FileTypeListsTest, HandWrittenListsAreReadAndOnlyChangedListsAreWritten) {
    const std::string before = "; my settings\r\n"
                               "[display]\r\nMenuCheckedWrapText = 1\r\n\r\n"
                               "[HowToDisplayFiles]\r\n"
                               "DefaultDisplay = 1\r\n"
                               "Text=TXT,C,H,\r\n"
                               "Picture = GIF,jpg\r\n"
                               "Web=HTML,HTM,\r\n"
                               "ColorPicture = &H800080\r\n"
                               "\r\n[other]\r\nPicture=ELSEWHERE,\r\n";
    env.write("dirroll.INI", before);
    FileTypeLists lists;
    lists.load(env.path("dirroll.INI"));
    EXPECT_EQ(lists.items(1), (std::vector<std::string>{"GIF", "jpg"}));
    EXPECT_EQ(lists.items(0), (std::vector<std::string>{"TXT", "C", "H"}));
    EXPECT_TRUE(lists.items(3).empty()); // Strings: missing

    // Nothing changed: nothing written, not a byte.
    EXPECT_EQ(lists.save(env.path("dirroll.INI")), 0);
    EXPECT_EQ(env.read("dirroll.INI"), before);

    ASSERT_TRUE(lists.add(1, "*.png"));
    // Text that normalizes to nothing is rejected, so add returns false.
    EXPECT_FALSE(lists.add(1, " *. "));
    EXPECT_EQ(lists.save(env.path("dirroll.INI")), 1);
    std::string after = before;
    // 17 is the length of "Picture = GIF,jpg". Only that line is rewritten, in the form Key=ITEMS,
    // with no blanks and a trailing comma. The CR LF line ends and every other line stay byte for
    // byte.
    after.replace(after.find("Picture = GIF,jpg"), 17, "Picture=GIF,jpg,PNG,");
    EXPECT_EQ(env.read("dirroll.INI"), after);

    // The mode choice sees the new list.
    FileTypeTable t;
    LoadFileTypeTable(t, env.path("dirroll.INI"));
    EXPECT_EQ(ChooseDisplayMode(t, "/x/shot.png"), kModePicture);
}

// 250 items show there is no length limit. add splits comma text and normalizes each part to A, B
// and C. remove(2, 0) drops X0, and an index of 9999 past the end changes nothing.
TEST_F(FileTypeListsTest, AddDelAndListsOfAnyLength) {
    env.write("dirroll.INI", "[HowToDisplayFiles]\r\n");
    FileTypeLists lists;
    lists.load(env.path("dirroll.INI"));
    std::vector<std::string> many;
    for (int i = 0; i < 250; ++i) many.push_back("X" + std::to_string(i));
    lists.setItems(2, many);
    lists.add(2, "a, .b ,*.c");
    lists.remove(2, 0);
    lists.remove(2, 9999);
    ASSERT_EQ(lists.save(env.path("dirroll.INI")), 1);
    FileTypeLists again;
    again.load(env.path("dirroll.INI"));
    std::vector<std::string> want(many.begin() + 1, many.end());
    for (const char* e : {"A", "B", "C"}) want.push_back(e);
    EXPECT_EQ(again.items(2), want);
}
