#pragma once
// Letter case beyond ASCII for the search: the words and the list lines are
// compared character by character after simple case folding of the Latin,
// Greek and Cyrillic letters. Lines are UTF-8, or Windows-1252 in old lists:
// where the bytes do not form a valid UTF-8 character, a byte is read as a
// Windows-1252 character, so a word typed in UTF-8 also finds the same name
// in an old list.
#include <cstddef>
#include <string>
#include <string_view>

namespace dr::client {

// The case-folded form of a character (its capital where it has a single
// one); characters without case, and the few whose capital is an ASCII
// letter of other meaning (dotless i, long s, Kelvin sign), stay themselves.
char32_t FoldChar(char32_t c);

// Decodes the character at p (p < e) into c; returns its length in bytes.
size_t DecodeChar(const char* p, const char* e, char32_t& c);

// A search word as folded characters.
std::u32string FoldWord(std::string_view word);

// True when the folded characters occur in [b, e), starting at a character.
bool ContainsFoldedChars(const char* b, const char* e, const std::u32string& word);

// The bytes a character of this folded form can begin with in a line, in
// any case, as UTF-8 or as one Windows-1252 byte. At most kMaxLeadBytes.
inline constexpr size_t kMaxLeadBytes = 4;
size_t LeadBytesOf(char32_t folded, unsigned char out[kMaxLeadBytes]);

} // namespace dr::client
