/*
 * Turns a file's bytes into UTF-8 text, and UTF-8 back into a file's encoding. DetectEncoding
 * picks the encoding from a byte-order mark, else from whether the head is valid UTF-8, else
 * Windows-1252. AppendDecoded then converts the bytes, with every control character except tab,
 * LF, CR and FF becoming U+FFFD. DecodeFileText chains the steps: it detects on the first MiB,
 * drops the mark, decodes (UTF-8 one line at a time, so each line falls back to Windows-1252 on
 * its own) and makes every line end LF. EncodeAs goes the other way, for searching raw bytes.
 */
#include "dirroll/viewers/text_decode.h"

#include <algorithm>
#include <cstdint>

#include "common/cp1252.h"

namespace dr::roll {

namespace {

// Windows-1252; an undefined byte shows as the replacement character.
char32_t cp1252(unsigned char b) {
    // Bytes below 0x80 and 0xA0 to 0xFF are the same code point; only the 32 bytes 0x80 to 0x9F go
    // through the table, where a zero entry means the byte is undefined.
    if (b < 0x80 || b >= 0xA0) return b;
    char16_t c = kCp1252High[b - 0x80];
    return c ? c : 0xFFFD;
}

bool shown(char32_t c) { return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

void put(std::string& out, char32_t c) { AppendUtf8(out, shown(c) ? c : 0xFFFD); }

// Length of the valid UTF-8 sequence at p (0 when invalid); `cut` is set when
// the bytes end inside an otherwise valid sequence.
size_t utf8Seq(const unsigned char* p, size_t left, bool& cut) {
    cut = false;
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t n;
    // lo and hi bound the second byte only. E0 needs at least A0 (no overlong form), ED at most 9F
    // (no surrogates), F0 at least 90, and F4 at most 8F (nothing above U+10FFFF). C0, C1, F5 and
    // up and stray continuation bytes fall to the final else. For example, E0 80 80 fails because
    // 0x80 < 0xA0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) n = 2;
    else if (c == 0xE0) n = 3, lo = 0xA0;
    else if (c == 0xED) n = 3, hi = 0x9F; // no surrogates
    else if (c >= 0xE1 && c <= 0xEF) n = 3;
    else if (c == 0xF0) n = 4, lo = 0x90;
    else if (c == 0xF4) n = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) n = 4;
    else return 0;
    for (size_t i = 1; i < n; ++i) {
        // Cut is set only when every byte before the end was a fitting continuation byte. "E2 82"
        // at the end sets it, but "E2 41" returns 0 with cut false.
        if (i >= left) {
            cut = true;
            return 0;
        }
        unsigned char b = p[i];
        if (b < (i == 1 ? lo : 0x80) || b > (i == 1 ? hi : 0xBF)) return 0;
    }
    return n;
}

} // namespace

// For example, U+00E9 takes the two-byte branch: 0xC0|(0xE9>>6) = C3 and 0x80|0x29 = A9.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes, bool allowCutEnd) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t i = 0, n = bytes.size();
    while (i < n) {
        // Runs of ASCII eight bytes at a time.
        while (i + 8 <= n) {
            // The memcpy avoids an unaligned 8-byte load; any byte with its high bit set ends the
            // fast path.
            uint64_t w;
            __builtin_memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        bool cut;
        size_t len = utf8Seq(p + i, n - i, cut);
        // An invalid sequence anywhere fails the check. A sequence cut at the very end passes only
        // when allowCutEnd is set.
        if (len == 0) return cut && allowCutEnd;
        i += len;
    }
    return true;
}

TextEncoding DetectEncoding(std::string_view head, bool whole) {
    auto b = [&](size_t i) { return static_cast<unsigned char>(head[i]); };
    // EF BB BF is tested first, then FF FE and FE FF. An empty head is valid UTF-8 and gives Utf8.
    if (head.size() >= 3 && b(0) == 0xEF && b(1) == 0xBB && b(2) == 0xBF) return TextEncoding::Utf8Bom;
    if (head.size() >= 2 && b(0) == 0xFF && b(1) == 0xFE) return TextEncoding::Utf16LE;
    if (head.size() >= 2 && b(0) == 0xFE && b(1) == 0xFF) return TextEncoding::Utf16BE;
    return IsValidUtf8(head, !whole) ? TextEncoding::Utf8 : TextEncoding::Cp1252;
}

size_t BomLength(TextEncoding e) {
    switch (e) {
    case TextEncoding::Utf8Bom: return 3;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: return 2;
    default: return 0;
    }
}

void AppendDecoded(std::string& out, std::string_view bytes, TextEncoding e) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const size_t n = bytes.size();
    switch (e) {
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        if (IsValidUtf8(bytes)) {
            out.reserve(out.size() + n);
            for (size_t i = 0; i < n;) {
                size_t j = i;
                while (j < n && (p[j] >= 0x20 || p[j] == '\t' || p[j] == '\n' || p[j] == '\r' || p[j] == '\f')) ++j;
                out.append(bytes.data() + i, j - i);
                if (j < n) {
                    AppendUtf8(out, 0xFFFD);
                    ++j;
                }
                i = j;
            }
            return;
        }
        // An invalid UTF-8 piece is decoded whole as Windows-1252.
        [[fallthrough]];
    case TextEncoding::Cp1252:
        // The reserve is only a size hint; high bytes grow to 2 or 3 bytes each.
        out.reserve(out.size() + n + n / 4);
        for (size_t i = 0; i < n; ++i) put(out, cp1252(p[i]));
        return;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        const bool le = e == TextEncoding::Utf16LE;
        auto unit = [&](size_t i) -> char32_t {
            return le ? static_cast<char32_t>(p[i] | p[i + 1] << 8) : static_cast<char32_t>(p[i] << 8 | p[i + 1]);
        };
        for (size_t i = 0; i + 1 < n; i += 2) {
            char32_t c = unit(i);
            // i + 3 < n makes sure the following unit lies inside the bytes. For example, D83D
            // DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
            if (c >= 0xD800 && c <= 0xDBFF && i + 3 < n) {
                char32_t d = unit(i + 2);
                if (d >= 0xDC00 && d <= 0xDFFF) {
                    put(out, 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A lone surrogate of either kind becomes U+FFFD; a trailing odd byte adds one more
            // U+FFFD.
            put(out, c >= 0xD800 && c <= 0xDFFF ? 0xFFFD : c);
        }
        if (n % 2) AppendUtf8(out, 0xFFFD);
        return;
    }
    }
}

std::string Decode(std::string_view bytes, TextEncoding e) {
    std::string out;
    AppendDecoded(out, bytes, e);
    return out;
}

std::string DecodeFileText(std::string_view bytes, bool whole, TextEncoding* found) {
    // The head is cut to 1 MiB, so whole is passed on only when the whole file fits in it;
    // otherwise the window may end inside a sequence.
    const TextEncoding e = DetectEncoding(bytes.substr(0, 1 << 20), whole && bytes.size() <= (1u << 20));
    if (found) *found = e;
    std::string text;
    const std::string_view body = bytes.substr(std::min(BomLength(e), bytes.size()));
    // Windows-1252 and UTF-16 are decoded in one piece; UTF-8 is decoded one line at a time.
    if (UnitSize(e) == 2 || e == TextEncoding::Cp1252) {
        AppendDecoded(text, body, e);
    } else {
        // Line by line, so one bad line of a UTF-8 file does not change the others.
        text.reserve(body.size());
        for (size_t i = 0; i < body.size();) {
            size_t end = body.find('\n', i);
            // Each piece keeps its own '\n'; the last piece may have none.
            end = end == std::string_view::npos ? body.size() : end + 1;
            AppendDecoded(text, body.substr(i, end - i), e);
            i = end;
        }
    }
    std::string out;
    out.reserve(text.size());
    // A CR before LF is dropped and any other CR becomes LF. For example, "a\r\rb\r\n" becomes
    // "a\n\nb\n".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

std::optional<std::string> EncodeAs(std::string_view utf8, TextEncoding e) {
    // A UTF-8 target returns the text unchanged, unchecked and without a byte-order mark.
    if (e == TextEncoding::Utf8 || e == TextEncoding::Utf8Bom) return std::string(utf8);
    if (!IsValidUtf8(utf8)) return std::nullopt;
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0; i < utf8.size();) {
        bool cut;
        size_t len = utf8Seq(p + i, utf8.size() - i, cut);
        // The check above guarantees len is never 0. The lead byte keeps 7, 5, 4 or 3 bits, and
        // each continuation byte adds 6.
        char32_t c = len == 1 ? p[i] : len == 2 ? (p[i] & 0x1F) : len == 3 ? (p[i] & 0x0F) : (p[i] & 0x07);
        for (size_t k = 1; k < len; ++k) c = c << 6 | (p[i + k] & 0x3F);
        i += len;
        if (e == TextEncoding::Cp1252) {
            if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
                out += static_cast<char>(c);
                continue;
            }
            // Code points outside the Latin-1 range of the table are looked up among its 32
            // entries. A match k gives byte 0x80 + k; when two entries are equal, the last one
            // wins.
            int found = -1;
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == c) found = k;
            if (found < 0) return std::nullopt;
            out += static_cast<char>(0x80 + found);
            continue;
        }
        auto unit = [&](char32_t u) {
            if (e == TextEncoding::Utf16LE) {
                out += static_cast<char>(u & 0xFF);
                out += static_cast<char>(u >> 8);
            } else {
                out += static_cast<char>(u >> 8);
                out += static_cast<char>(u & 0xFF);
            }
        };
        // For example, U+1F600 becomes 0xF600, then D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
        if (c >= 0x10000) {
            c -= 0x10000;
            unit(0xD800 + (c >> 10));
            unit(0xDC00 + (c & 0x3FF));
        } else {
            unit(c);
        }
    }
    return out;
}

} // namespace dr::roll
