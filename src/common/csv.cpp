#include "common/csv.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace dr {

namespace {
// The bytes that make a field need quotes.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
}();

// Whether any byte of the word equals b (the classic zero-byte test).
inline bool hasByte(uint64_t word, unsigned char b) {
    const uint64_t x = word ^ (0x0101010101010101ull * b);
    return ((x - 0x0101010101010101ull) & ~x & 0x8080808080808080ull) != 0;
}

// Eight bytes at a time: a million-row table has fourteen million fields.
bool needsQuotes(std::string_view field) {
    const char* p = field.data();
    size_t n = field.size();
    for (; n >= 8; p += 8, n -= 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if (hasByte(w, ',') || hasByte(w, '"') || hasByte(w, '\r') || hasByte(w, '\n')) return true;
    }
    for (; n > 0; ++p, --n)
        if (kSpecial[static_cast<unsigned char>(*p)]) return true;
    return false;
}
} // namespace

bool csvLooksLikeFormula(std::string_view field) {
    if (field.empty()) return false;
    switch (field.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}

char* WriteCsvField(char* o, std::string_view field, CsvQuote quote, CsvText text) {
    if (field.empty() && quote == CsvQuote::IfNeeded) return o; // most columns of most rows
    const bool neutralise = text == CsvText::Neutralised && csvLooksLikeFormula(field);
    const bool quoted = quote == CsvQuote::Always || neutralise || needsQuotes(field);
    if (!quoted) {
        std::memcpy(o, field.data(), field.size());
        return o + field.size();
    }
    *o++ = '"';
    if (neutralise) *o++ = '\'';
    size_t from = 0;
    for (size_t q = field.find('"'); q != std::string_view::npos; q = field.find('"', q + 1)) {
        std::memcpy(o, field.data() + from, q + 1 - from);
        o += q + 1 - from;
        *o++ = '"';
        from = q + 1;
    }
    if (from < field.size()) { // an empty field may have no bytes at all to copy from
        std::memcpy(o, field.data() + from, field.size() - from);
        o += field.size() - from;
    }
    *o++ = '"';
    return o;
}

void appendCsvField(std::string& out, std::string_view field, CsvQuote quote, CsvText text) {
    const size_t at = out.size();
    out.resize(at + CsvFieldRoom(field.size()));
    out.resize(size_t(WriteCsvField(out.data() + at, field, quote, text) - out.data()));
}

} // namespace dr
