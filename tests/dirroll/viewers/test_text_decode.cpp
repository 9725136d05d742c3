/*
 * Checks how the viewer turns file bytes into UTF-8 text. DetectEncoding picks an encoding from
 * the leading bytes, and BomLength says how many of those bytes are a mark to skip. Decode and
 * AppendDecoded then convert the rest, and EncodeAs converts search text back into the file's
 * encoding. DecodeFileText does detection, decoding and line-end folding for a whole file in one
 * call.
 */
#include <gtest/gtest.h>

#include "dirroll/viewers/text_decode.h"

using namespace dr::roll;

// The cases fix the order of preference: a byte order mark decides first, then bytes that are
// valid UTF-8, and all other input falls to Windows-1252.
TEST(TextDecode, EncodingFromTheByteOrderMarkElseUtf8WhenValidElseWindows1252) {
    struct Case {
        std::string head;
        // True when the bytes are the entire file rather than a head read from its start; only
        // then does a sequence cut off at the end count against UTF-8.
        bool whole;
        TextEncoding enc;
        const char* text; // what the bytes after the mark read as
    } cases[] = {
        {"plain ascii", true, TextEncoding::Utf8, "plain ascii"},
        {"caf\xc3\xa9", true, TextEncoding::Utf8, "caf\xc3\xa9"},
        {"\xef\xbb\xbf" "caf\xc3\xa9", true, TextEncoding::Utf8Bom, "caf\xc3\xa9"},
        {std::string("\xff\xfe" "h\0i\0\xac\x20", 8), true, TextEncoding::Utf16LE, "hi\xe2\x82\xac"},
        {std::string("\xfe\xff\0h\0i\x20\xac", 8), true, TextEncoding::Utf16BE, "hi\xe2\x82\xac"},
        {"caf\xe9 \x80 \x93", true, TextEncoding::Cp1252, "caf\xc3\xa9 \xe2\x82\xac \xe2\x80\x9c"},
        // A head cut inside a character is still UTF-8; a whole file so cut is not.
        {"ab\xc3", false, TextEncoding::Utf8, nullptr},
        {"ab\xc3", true, TextEncoding::Cp1252, "ab\xc3\x83"},
        // Overlong forms and surrogates are no UTF-8.
        {"\xc0\xaf", true, TextEncoding::Cp1252, nullptr},
        {"\xed\xa0\x80", true, TextEncoding::Cp1252, nullptr},
    };
    // Decode gets only the bytes after the mark, so BomLength of the detected encoding must equal
    // the mark's length; a null text skips the decoding check.
    for (const Case& c : cases) {
        TextEncoding e = DetectEncoding(c.head, c.whole);
        EXPECT_EQ(e, c.enc) << c.head;
        if (c.text) {
            EXPECT_EQ(Decode(std::string_view(c.head).substr(BomLength(e)), e), c.text) << c.head;
        }
    }
}

// Decoded text shows NUL and other control bytes as the three-byte replacement mark, while tab, CR
// and LF pass through unchanged.
TEST(TextDecode, ControlCharactersShowAsMarksAndLineEndsStay) {
    EXPECT_EQ(Decode(std::string("a\0b\tc\r\nd\x01", 9), TextEncoding::Utf8),
              "a\xef\xbf\xbd" "b\tc\r\nd\xef\xbf\xbd");
    // 0x81 has no Windows-1252 character and NUL is a control byte, so each becomes one mark.
    EXPECT_EQ(Decode(std::string("\x81\0", 2), TextEncoding::Cp1252), "\xef\xbf\xbd\xef\xbf\xbd");
    // An odd byte at the end of UTF-16 and a lone surrogate.
    EXPECT_EQ(Decode(std::string("a\0\x00\xd8z", 5), TextEncoding::Utf16LE), "a\xef\xbf\xbd\xef\xbf\xbd");
}

// AppendDecoded judges each piece on its own: the second line is not valid UTF-8, so only that
// line is read as Windows-1252, while the first stays UTF-8.
TEST(TextDecode, OneBadLineOfAUtf8FileReadsAsWindows1252) {
    std::string out;
    AppendDecoded(out, "ok \xc3\xa9\n", TextEncoding::Utf8);
    AppendDecoded(out, "bad \xe9\n", TextEncoding::Utf8);
    EXPECT_EQ(out, "ok \xc3\xa9\nbad \xc3\xa9\n");
}

// EncodeAs gives nullopt when a character has no form in the target encoding. A character beyond
// 16 bits becomes a surrogate pair in UTF-16. Utf8Bom text comes back unchanged, with no mark
// added.
TEST(TextDecode, SearchTextsInTheFilesEncoding) {
    EXPECT_EQ(EncodeAs("caf\xc3\xa9 \xe2\x82\xac", TextEncoding::Cp1252), std::string("caf\xe9 \x80"));
    EXPECT_EQ(EncodeAs("\xe4\xb8\xad", TextEncoding::Cp1252), std::nullopt);
    EXPECT_EQ(EncodeAs("h\xe2\x82\xac", TextEncoding::Utf16LE), std::string("h\0\xac\x20", 4));
    EXPECT_EQ(EncodeAs("\xf0\x9f\x98\x80", TextEncoding::Utf16BE), std::string("\xd8\x3d\xde\x00", 4));
    EXPECT_EQ(EncodeAs("abc", TextEncoding::Utf8Bom), "abc");
}

// DecodeFileText strips any mark, reports the encoding it found through the pointer, and turns
// CRLF and lone CR into LF after decoding, so the UTF-16 CR and LF units also fold into one LF;
// empty input counts as UTF-8.
TEST(TextDecode, WholeFilesGetLfLineEndsInEveryEncoding) {
    struct Case {
        std::string bytes;
        const char* text;
        TextEncoding enc;
    } cases[] = {
        {"a\r\nb\r\n", "a\nb\n", TextEncoding::Utf8},
        {"a\rb\r", "a\nb\n", TextEncoding::Utf8},
        {"a\nb", "a\nb", TextEncoding::Utf8},
        {"\xef\xbb\xbf" "a\r\n\xc3\xa9", "a\n\xc3\xa9", TextEncoding::Utf8Bom},
        {"caf\xe9\r\n", "caf\xc3\xa9\n", TextEncoding::Cp1252},
        {std::string("\xff\xfe" "a\0\r\0\n\0b\0", 10), "a\nb", TextEncoding::Utf16LE},
        {"", "", TextEncoding::Utf8},
    };
    for (const Case& c : cases) {
        TextEncoding found{};
        EXPECT_EQ(DecodeFileText(c.bytes, true, &found), c.text) << c.bytes;
        EXPECT_EQ(found, c.enc) << c.bytes;
    }
}
