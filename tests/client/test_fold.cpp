// Letter case beyond ASCII: folding, decoding UTF-8 and Windows-1252 bytes,
// and the lead bytes the search scans for.
#include <gtest/gtest.h>

#include <string>

#include "common/fold.h"

using namespace dr::client;

namespace {

std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += char(c);
    } else if (c < 0x800) {
        s += char(0xC0 | (c >> 6));
        s += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += char(0xE0 | (c >> 12));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    } else {
        s += char(0xF0 | (c >> 18));
        s += char(0x80 | ((c >> 12) & 0x3F));
        s += char(0x80 | ((c >> 6) & 0x3F));
        s += char(0x80 | (c & 0x3F));
    }
    return s;
}

bool contains(const std::string& line, const std::string& word) {
    return ContainsFoldedChars(line.data(), line.data() + line.size(), FoldWord(word));
}

} // namespace

TEST(Fold, SmallAndCapitalLettersMeet) {
    const std::pair<char32_t, char32_t> pairs[] = {
        {U'a', U'A'}, {U'z', U'Z'}, {U'é', U'É'}, {U'ë', U'Ë'}, {U'þ', U'Þ'}, {U'ÿ', U'Ÿ'}, {U'ß', U'ẞ'},
        {U'µ', U'Μ'}, {U'ā', U'Ā'}, {U'ł', U'Ł'}, {U'ň', U'Ň'}, {U'œ', U'Œ'}, {U'š', U'Š'}, {U'ž', U'Ž'},
        {U'ǆ', U'Ǆ'}, {U'ǅ', U'Ǆ'}, {U'ǎ', U'Ǎ'}, {U'ș', U'Ș'}, {U'ț', U'Ț'}, {U'ƒ', U'Ƒ'}, {U'ə', U'Ə'},
        {U'α', U'Α'}, {U'ω', U'Ω'}, {U'σ', U'Σ'}, {U'ς', U'Σ'}, {U'ά', U'Ά'}, {U'ί', U'Ί'}, {U'ώ', U'Ώ'},
        {U'ϑ', U'Θ'}, {U'а', U'А'}, {U'я', U'Я'}, {U'ё', U'Ё'}, {U'ї', U'Ї'}, {U'ѣ', U'Ѣ'}, {U'ґ', U'Ґ'},
        {U'ӏ', U'Ӏ'}, {U'ӂ', U'Ӂ'}, {U'ԑ', U'Ԑ'}, {U'ạ', U'Ạ'}, {U'ỹ', U'Ỹ'}, {U'ḁ', U'Ḁ'},
    };
    for (const auto& [small, capital] : pairs) {
        EXPECT_EQ(FoldChar(small), FoldChar(capital)) << std::hex << uint32_t(small);
        EXPECT_EQ(FoldChar(capital), capital) << std::hex << uint32_t(capital);
    }
    // Without case, or with an ASCII capital of another meaning: themselves.
    for (char32_t c : {U'1', U'_', U'×', U'÷', U'ı', U'İ', U'ſ', U'ĸ', U'€', U'中', U'\U0001F600'})
        EXPECT_EQ(FoldChar(c), c) << std::hex << uint32_t(c);
    // Folding twice changes nothing.
    for (char32_t c = 0; c < 0x2000; ++c) EXPECT_EQ(FoldChar(FoldChar(c)), FoldChar(c)) << std::hex << uint32_t(c);
}

TEST(Fold, BytesAreUtf8WhereValidElseWindows1252) {
    struct Case {
        std::string bytes;
        char32_t c;
        size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9", U'é', 2},
        {"\xE2\x82\xAC", U'€', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xE9t\xE9", U'é', 1},         // Windows-1252
        {"\x80", U'€', 1},
        {"\x8A", U'Š', 1},
        {"\x9F", U'Ÿ', 1},
        {"\xC3", U'Ã', 1},              // cut short
        {"\xC0\x80", U'À', 1},          // overlong
        {"\xED\xA0\x80", U'í', 1},      // a surrogate
        {"\xF4\x90\x80\x80", U'ô', 1},  // beyond U+10FFFF
        {"\xE9\xA9\xAC", U'马', 3},     // a Chinese character, not é
    };
    for (const Case& c : cases) {
        char32_t got = 0;
        EXPECT_EQ(DecodeChar(c.bytes.data(), c.bytes.data() + c.bytes.size(), got), c.length) << c.bytes;
        EXPECT_EQ(got, c.c) << c.bytes;
    }
}

TEST(Fold, WordsMatchInAnyCaseAndEitherEncoding) {
    struct Case {
        std::string line, word;
        bool found;
    } cases[] = {
        {"Café Zoë.txt", "CAFÉ", true},
        {"Café Zoë.txt", "zoë", true},
        {"CAFÉ ZOË.TXT", "café zoë", true},
        {"caf\xE9 Zo\xEB.txt", "CAFÉ", true},    // an old list in Windows-1252
        {"CAF\xC9.txt", "café", true},
        {"caf\xE9.txt", "caf\xC9", true},        // both in Windows-1252
        {"Σοφία.doc", "ΣΟΦΊΑ", true},
        {"ΛΌΓΟΣ.doc", "λόγος", true},            // final sigma
        {"Привет мир.doc", "ПРИВЕТ", true},
        {"ЁЛКА", "ёлка", true},
        {"Straße", "STRAẞE", true},
        {"Šeřík", "ŠEŘÍK", true},
        {"\x8A" "e\xF8ik", "šeøik", true},
        {"马.txt", "é", false},                 // E9 A9 AC is one Chinese character
        {"cafe.txt", "café", false},
        {"ıi", "II", false},                     // dotless i stays apart
        {"éa", "\xA9", false},                   // never inside a character
    };
    for (const Case& c : cases) EXPECT_EQ(contains(c.line, c.word), c.found) << c.line << " / " << c.word;
}

TEST(Fold, LeadBytesCoverEveryFormOfACharacter) {
    // Every character of the folded blocks and every Windows-1252 byte can
    // be found by the lead bytes of its folded form, and they fit the scan.
    auto check = [](const std::string& bytes, char32_t c) {
        unsigned char leads[kMaxLeadBytes];
        size_t n = LeadBytesOf(FoldChar(c), leads);
        ASSERT_GE(n, 1u);
        ASSERT_LE(n, kMaxLeadBytes) << std::hex << uint32_t(c);
        bool has = false;
        for (size_t i = 0; i < n; ++i) has = has || leads[i] == static_cast<unsigned char>(bytes[0]);
        EXPECT_TRUE(has) << std::hex << uint32_t(c);
    };
    for (char32_t c = 1; c < 0x530; ++c) check(utf8(c), c);
    for (char32_t c = 0x1E00; c < 0x1F00; ++c) check(utf8(c), c);
    for (char32_t c : {U'€', U'中', U'\U0001F600'}) check(utf8(c), c);
    for (int b = 0x80; b < 0x100; ++b) {
        std::string s(1, char(b));
        char32_t c = 0;
        DecodeChar(s.data(), s.data() + 1, c);
        check(s, c);
    }
}
