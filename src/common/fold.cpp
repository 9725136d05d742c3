/*
 * Compares text without regard to letter case for the Latin, Greek and Cyrillic letters, for lines
 * that may be UTF-8 or single-byte Windows-1252. DecodeChar reads one character, as UTF-8 where
 * the bytes form a valid sequence and otherwise as one Windows-1252 byte. FoldChar turns it into
 * its folded form by looking it up in two tables that capitalOf fills once. FoldWord folds a
 * search word ahead of time, and ContainsFoldedChars decodes and folds a line as it scans it.
 * LeadBytesOf lists the raw first bytes that any spelling of a folded character can start with.
 */
#include "common/fold.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "common/cp1252.h"

namespace dr::client {

namespace {

// Windows-1252; an undefined byte stands for itself, as a search compares bytes.
char32_t cp1252(unsigned char b) {
    // Bytes below 0x80 and from 0xA0 on match the code points of the same value, so only
    // 0x80..0x9F go through the table. A zero entry marks a byte the table leaves undefined.
    if (b < 0x80 || b >= 0xA0) return b;
    char16_t c = kCp1252High[b - 0x80];
    return c ? char32_t(c) : char32_t(b);
}

// Pairs whose capital is the code point just before the small letter.
bool smallOfPair(char32_t c, char32_t first, char32_t last, bool smallIsOdd) {
    // Within [first, last] the small letters are the odd code points when smallIsOdd is true and
    // the even ones otherwise. For example, in 0x100..0x12F the small letter 0x101 has the capital
    // 0x100.
    return c >= first && c <= last && bool(c & 1) == smallIsOdd;
}

// The capital of a small letter of the Latin, Greek and Cyrillic blocks
// (simple, one-to-one case mapping); 0 when it has none.
char32_t capitalOf(char32_t c) {
    // ASCII small letters sit 32 above their capitals. No other ASCII character has a capital.
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c < 0x80) return 0;
    // Latin-1
    if (c == 0xB5) return 0x39C;
    if (c == 0xDF) return 0x1E9E;
    // Small Latin-1 letters sit 0x20 above their capitals, so 0xE9 gives 0xC9. 0xF7 is skipped
    // because it has no capital.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 0x20;
    if (c == 0xFF) return 0x178;
    // Latin Extended-A (dotless i and long s have ASCII capitals: left alone)
    if (smallOfPair(c, 0x100, 0x12F, true) || smallOfPair(c, 0x132, 0x137, true) ||
        smallOfPair(c, 0x139, 0x148, false) || smallOfPair(c, 0x14A, 0x177, true) ||
        smallOfPair(c, 0x179, 0x17E, false))
        return c - 1;
    // Latin Extended-B and the IPA letters that have capitals there
    static const std::unordered_map<char32_t, char32_t> kOdd = {
        {0x180, 0x243}, {0x183, 0x182}, {0x185, 0x184}, {0x188, 0x187}, {0x18C, 0x18B}, {0x192, 0x191},
        {0x195, 0x1F6}, {0x199, 0x198}, {0x19A, 0x23D}, {0x19E, 0x220}, {0x1A1, 0x1A0}, {0x1A3, 0x1A2},
        {0x1A5, 0x1A4}, {0x1A8, 0x1A7}, {0x1AD, 0x1AC}, {0x1B0, 0x1AF}, {0x1B4, 0x1B3}, {0x1B6, 0x1B5},
        {0x1B9, 0x1B8}, {0x1BD, 0x1BC}, {0x1BF, 0x1F7}, {0x1C5, 0x1C4}, {0x1C6, 0x1C4}, {0x1C8, 0x1C7},
        {0x1C9, 0x1C7}, {0x1CB, 0x1CA}, {0x1CC, 0x1CA}, {0x1DD, 0x18E}, {0x1F2, 0x1F1}, {0x1F3, 0x1F1},
        {0x1F5, 0x1F4}, {0x23C, 0x23B}, {0x242, 0x241}, {0x253, 0x181}, {0x254, 0x186}, {0x256, 0x189},
        {0x257, 0x18A}, {0x259, 0x18F}, {0x25B, 0x190}, {0x260, 0x193}, {0x263, 0x194}, {0x268, 0x197},
        {0x269, 0x196}, {0x26F, 0x19C}, {0x272, 0x19D}, {0x275, 0x19F}, {0x280, 0x1A6}, {0x283, 0x1A9},
        {0x288, 0x1AE}, {0x289, 0x244}, {0x28A, 0x1B1}, {0x28B, 0x1B2}, {0x28C, 0x245}, {0x292, 0x1B7},
        // Greek
        {0x3AC, 0x386}, {0x3C2, 0x3A3}, {0x3CC, 0x38C}, {0x3CD, 0x38E}, {0x3CE, 0x38F}, {0x3D0, 0x392},
        {0x3D1, 0x398}, {0x3D5, 0x3A6}, {0x3D6, 0x3A0}, {0x3D7, 0x3CF}, {0x3F0, 0x39A}, {0x3F1, 0x3A1},
        {0x3F2, 0x3F9}, {0x3F3, 0x37F}, {0x3F5, 0x395}, {0x3F8, 0x3F7}, {0x3FB, 0x3FA},
        // Cyrillic
        {0x4CF, 0x4C0},
        // Latin Extended Additional
        {0x1E9B, 0x1E60},
    };
    // These irregular pairs are checked before the pair ranges below, because their capitals lie
    // far away or break the odd/even pattern.
    if (auto it = kOdd.find(c); it != kOdd.end()) return it->second;
    if (smallOfPair(c, 0x1CD, 0x1DC, false) || smallOfPair(c, 0x1DE, 0x1EF, true) ||
        smallOfPair(c, 0x1F8, 0x21F, true) || smallOfPair(c, 0x222, 0x233, true) ||
        smallOfPair(c, 0x246, 0x24F, true))
        return c - 1;
    // Greek
    if (c == 0x371 || c == 0x373 || c == 0x377) return c - 1;
    // For example, 0x37B + 0x82 gives 0x3FD.
    if (c >= 0x37B && c <= 0x37D) return c + 0x82;
    if (c >= 0x3AD && c <= 0x3AF) return c - 0x25;
    if ((c >= 0x3B1 && c <= 0x3C1) || (c >= 0x3C3 && c <= 0x3CB)) return c - 0x20;
    if (smallOfPair(c, 0x3D8, 0x3EF, true)) return c - 1;
    // Cyrillic and Cyrillic Supplement
    if (c >= 0x430 && c <= 0x44F) return c - 0x20;
    if (c >= 0x450 && c <= 0x45F) return c - 0x50;
    if (smallOfPair(c, 0x460, 0x481, true) || smallOfPair(c, 0x48A, 0x4BF, true) ||
        smallOfPair(c, 0x4C1, 0x4CE, false) || smallOfPair(c, 0x4D0, 0x52F, true))
        return c - 1;
    // Latin Extended Additional (Vietnamese and others)
    if (smallOfPair(c, 0x1E00, 0x1E95, true) || smallOfPair(c, 0x1EA0, 0x1EFF, true)) return c - 1;
    return 0;
}

// Characters outside [0, kTableEnd) and [kExtFirst, kExtEnd) have no table entry and fold to
// themselves.
constexpr char32_t kTableEnd = 0x530, kExtFirst = 0x1E00, kExtEnd = 0x1F00;

struct FoldTables {
    std::vector<char32_t> low, ext; // [0, 0x530) and [0x1E00, 0x1F00)
    FoldTables() : low(kTableEnd), ext(kExtEnd - kExtFirst) {
        // Each entry holds the capital, or the character itself where capitalOf returns 0. A
        // lookup therefore never turns a letter into 0.
        for (char32_t c = 0; c < kTableEnd; ++c) low[c] = capitalOf(c) ? capitalOf(c) : c;
        for (char32_t c = kExtFirst; c < kExtEnd; ++c) ext[c - kExtFirst] = capitalOf(c) ? capitalOf(c) : c;
    }
};

const FoldTables& tables() {
    // The tables are built on the first call and then shared. C++ makes this initialization of a
    // function-local static safe across threads.
    static const FoldTables t;
    return t;
}

// Only the first byte of the UTF-8 encoding is produced. For example, 0xE9 is below 0x800 and
// gives 0xC0 | 0x3, which is 0xC3.
unsigned char utf8Lead(char32_t c) {
    if (c < 0x80) return static_cast<unsigned char>(c);
    if (c < 0x800) return static_cast<unsigned char>(0xC0 | (c >> 6));
    if (c < 0x10000) return static_cast<unsigned char>(0xE0 | (c >> 12));
    return static_cast<unsigned char>(0xF0 | (c >> 18));
}

// UTF-8 continuation bytes have the bit form 10xxxxxx.
inline bool cont(unsigned char b) { return (b & 0xC0) == 0x80; }

} // namespace

char32_t FoldChar(char32_t c) {
    // The ASCII path avoids touching the tables.
    if (c < 0x80) return c >= 'a' && c <= 'z' ? c - 32 : c;
    if (c < kTableEnd) return tables().low[c];
    if (c >= kExtFirst && c < kExtEnd) return tables().ext[c - kExtFirst];
    return c;
}

// The caller must ensure p < e, because u[0] is read without a check.
size_t DecodeChar(const char* p, const char* e, char32_t& c) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    const size_t n = size_t(e - p);
    const unsigned char b = u[0];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    // A valid UTF-8 sequence (no overlong forms, no surrogates, at most U+10FFFF).
    if (b >= 0xC2 && b <= 0xDF && n >= 2 && cont(u[1])) {
        c = char32_t(b & 0x1F) << 6 | (u[1] & 0x3F);
        return 2;
    }
    // With lead E0, a second byte below A0 would be an overlong form. With lead ED, a second byte
    // of A0 or more would encode a surrogate.
    if (b >= 0xE0 && b <= 0xEF && n >= 3 && cont(u[1]) && cont(u[2]) && !(b == 0xE0 && u[1] < 0xA0) &&
        !(b == 0xED && u[1] >= 0xA0)) {
        c = char32_t(b & 0x0F) << 12 | char32_t(u[1] & 0x3F) << 6 | (u[2] & 0x3F);
        return 3;
    }
    // With lead F0, a second byte below 90 is overlong. With lead F4, a second byte of 90 or more
    // would go past U+10FFFF.
    if (b >= 0xF0 && b <= 0xF4 && n >= 4 && cont(u[1]) && cont(u[2]) && cont(u[3]) && !(b == 0xF0 && u[1] < 0x90) &&
        !(b == 0xF4 && u[1] >= 0x90)) {
        c = char32_t(b & 0x07) << 18 | char32_t(u[1] & 0x3F) << 12 | char32_t(u[2] & 0x3F) << 6 | (u[3] & 0x3F);
        return 4;
    }
    // Any byte that does not start a complete valid sequence counts as one Windows-1252 character.
    // This covers a lone continuation byte and a sequence cut off at e, so every call advances at
    // least one byte.
    c = cp1252(b);
    return 1;
}

// The result holds one folded character per decoded character, so its length is a character count,
// not a byte count.
std::u32string FoldWord(std::string_view word) {
    std::u32string out;
    const char* p = word.data();
    const char* e = p + word.size();
    while (p < e) {
        char32_t c;
        p += DecodeChar(p, e, c);
        out.push_back(FoldChar(c));
    }
    return out;
}

bool ContainsFoldedChars(const char* b, const char* e, const std::u32string& word) {
    // An empty word is found in every line, even an empty one.
    if (word.empty()) return true;
    for (const char* p = b; p < e;) {
        char32_t c;
        // Matches start only at character boundaries found by decoding, so a word never matches
        // from inside a multibyte sequence.
        const size_t first = DecodeChar(p, e, c);
        if (FoldChar(c) == word[0]) {
            const char* q = p + first;
            size_t k = 1;
            // If the line ends before the word does, k stays below word.size() and this start does
            // not match.
            for (; k < word.size() && q < e; ++k) {
                char32_t d;
                q += DecodeChar(q, e, d);
                if (FoldChar(d) != word[k]) break;
            }
            if (k == word.size()) return true;
        }
        // After a mismatch, scanning resumes one character after p rather than after q. This keeps
        // overlapping starts: "aab" fails at the first "a" of "aaab" but is then found at the
        // second.
        p += first;
    }
    return false;
}

size_t LeadBytesOf(char32_t folded, unsigned char out[kMaxLeadBytes]) {
    // Every lead byte of every character that folds to the same form.
    static const std::unordered_map<char32_t, std::vector<unsigned char>> kLeads = [] {
        std::unordered_map<char32_t, std::vector<unsigned char>> m;
        auto add = [&](char32_t form, unsigned char b) {
            std::vector<unsigned char>& v = m[form];
            for (unsigned char x : v)
                if (x == b) return;
            v.push_back(b);
        };
        for (char32_t c = 0; c < kTableEnd; ++c) add(FoldChar(c), utf8Lead(c));
        for (char32_t c = kExtFirst; c < kExtEnd; ++c) add(FoldChar(c), utf8Lead(c));
        // A Windows-1252 character is a single byte, so that byte is its own lead byte.
        for (unsigned b = 0x80; b < 0x100; ++b) add(FoldChar(cp1252(static_cast<unsigned char>(b))), static_cast<unsigned char>(b));
        return m;
    }();
    std::vector<unsigned char> v;
    auto add = [&](unsigned char b) {
        for (unsigned char x : v)
            if (x == b) return;
        v.push_back(b);
    };
    // A character outside the tables is its own only form, besides a
    // Windows-1252 byte that stands for it.
    if (!(folded < kTableEnd || (folded >= kExtFirst && folded < kExtEnd))) add(utf8Lead(folded));
    if (auto it = kLeads.find(folded); it != kLeads.end())
        for (unsigned char b : it->second) add(b);
    // At most kMaxLeadBytes bytes are copied into out.
    for (size_t i = 0; i < v.size() && i < kMaxLeadBytes; ++i) out[i] = v[i];
    return v.size();
}

} // namespace dr::client
