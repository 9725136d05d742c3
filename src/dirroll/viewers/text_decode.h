#pragma once
// How the text panes read a user's bytes: a byte-order mark when there is
// one, else UTF-8 when the bytes are valid UTF-8, else Windows-1252 (the code
// page the files of the older systems were written in). Output is UTF-8.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace dr::roll {

enum class TextEncoding { Utf8, Utf8Bom, Utf16LE, Utf16BE, Cp1252 };

// The encoding of a file whose first bytes are `head`. With `whole` false the
// head may end inside a UTF-8 sequence, which is no error.
TextEncoding DetectEncoding(std::string_view head, bool whole);
// Bytes of the byte-order mark the encoding starts with (0, 2 or 3).
size_t BomLength(TextEncoding e);
// 1, or 2 for UTF-16.
inline size_t UnitSize(TextEncoding e) { return e == TextEncoding::Utf16LE || e == TextEncoding::Utf16BE ? 2 : 1; }

// Whether bytes are valid UTF-8 (no overlong forms, surrogates or values
// above U+10FFFF). `allowCutEnd`: a sequence cut at the very end is accepted.
bool IsValidUtf8(std::string_view bytes, bool allowCutEnd = false);

// Appends the text of bytes (no byte-order mark) as UTF-8. A UTF-8 piece
// that is not valid UTF-8 is read as Windows-1252, so one bad line of a large
// file never turns the rest into replacement marks. NUL and the other control
// characters except tab, line feed, carriage return and form feed become
// U+FFFD, so binary files show as marks instead of cutting the text short.
void AppendDecoded(std::string& out, std::string_view bytes, TextEncoding e);
std::string Decode(std::string_view bytes, TextEncoding e);

// A whole text file (or its first part, `whole` false) as UTF-8 with LF line
// ends: the encoding found from its bytes, the byte-order mark dropped, CR LF
// and lone CR made LF.
std::string DecodeFileText(std::string_view bytes, bool whole, TextEncoding* found = nullptr);

// A UTF-8 text in the file's encoding, for searching the file's bytes;
// nullopt when a character has no form in it (Windows-1252).
std::optional<std::string> EncodeAs(std::string_view utf8, TextEncoding e);

// Appends one code point as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

} // namespace dr::roll
