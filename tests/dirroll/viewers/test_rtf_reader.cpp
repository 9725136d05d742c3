/*
 * Tests ReadRtf, which turns RTF into paragraphs of formatted runs, and LooksLikeRtf. Control
 * words and escapes become UTF-8 text. Destination groups such as font and colour tables, info,
 * headers and \* groups are dropped, raw line breaks are ignored and \bin data is skipped.
 * Malformed or non-RTF input still yields its text.
 */
#include <gtest/gtest.h>

#include "dirroll/viewers/rtf_reader.h"

using namespace dr::roll;

TEST(RtfReader, TextParagraphsAndSpecialCharacters) {
    struct Case {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi Hello\\par World}", "Hello\nWorld"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red255\\green0\\blue0;}\\f0 Text}", "Text"},
        {"{\\rtf1 caf\\'e9 \\'80}", "caf\xc3\xa9 \xe2\x82\xac"},
        {"{\\rtf1\\uc1 \\u8364?uro \\u-4064?}", "\xe2\x82\xac" "uro \xef\x80\xa0"},
        {"{\\rtf1 a\\tab b\\line c}", "a\tb\xe2\x80\xa8" "c"},
        {"{\\rtf1 \\{x\\} \\\\ \\emdash\\bullet}", "{x} \\ \xe2\x80\x94\xe2\x80\xa2"},
        {"{\\rtf1 {\\*\\generator Writer;}{\\*\\unknown hidden}shown}", "shown"},
        {"{\\rtf1 {\\info{\\title T}}{\\header H}body}", "body"},
        {"{\\rtf1 a\\bin3 {}\\b}", "ab"},
        {"{\\rtf1 line\r\nbreaks\r\n ignored\\par\r\n}", "linebreaks ignored"},
        {"{\\rtf1 unclosed {group", "unclosed group"},
        {"not rtf at all", "not rtf at all"},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadRtf(c.rtf).plainText(), c.text) << c.rtf;
}

TEST(RtfReader, FormattingRunsFollowGroups) {
    // A group's formatting ends when the group closes. \fs counts half-points, so \fs48 is 24
    // points, and \plain resets the size to 0. One blank after a control word is its delimiter,
    // which is why "\fs48  big" gives " big".
    RtfDocument d = ReadRtf("{\\rtf1\\fs20 plain {\\b bold {\\i both}} \\ul under\\ulnone\\fs48  big\\plain  end}");
    ASSERT_EQ(d.paragraphs.size(), 1u);
    struct Want {
        const char* text;
        bool b, i, u;
        int hp;
    } want[] = {
        {"plain ", false, false, false, 20}, {"bold ", true, false, false, 20}, {"both", true, true, false, 20},
        {" ", false, false, false, 20},      {"under", false, false, true, 20}, {" big", false, false, false, 48},
        {" end", false, false, false, 0},
    };
    const auto& runs = d.paragraphs[0].runs;
    ASSERT_EQ(runs.size(), std::size(want));
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_EQ(runs[k].text, want[k].text) << k;
        EXPECT_EQ(runs[k].bold, want[k].b) << k;
        EXPECT_EQ(runs[k].italic, want[k].i) << k;
        EXPECT_EQ(runs[k].underline, want[k].u) << k;
        EXPECT_EQ(runs[k].halfPoints, want[k].hp) << k;
    }
}

TEST(RtfReader, DeepNestingAndTruncatedInputEndQuietly) {
    // Ten thousand nested groups must parse to "xy" without trouble. Each cut input ends inside an
    // escape, a control word or a \bin count that runs past the end, and none may throw.
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 10000; ++i) deep += "{";
    deep += "x";
    for (int i = 0; i < 10000; ++i) deep += "}";
    deep += "y}";
    EXPECT_EQ(ReadRtf(deep).plainText(), "xy");
    for (const char* cut : {"{\\rtf1 \\'", "{\\rtf1 \\'e", "{\\rtf1 \\", "{\\rtf1 \\u", "{\\rtf1 \\bin99999 x"})
        EXPECT_NO_THROW(ReadRtf(cut)) << cut;
    // LooksLikeRtf requires "{\rtf" at the very first byte; a leading blank fails.
    EXPECT_TRUE(LooksLikeRtf("{\\rtf1"));
    EXPECT_FALSE(LooksLikeRtf(" {\\rtf1"));
}
