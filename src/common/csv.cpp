#include "common/csv.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dr {

namespace {
// The bytes that make a field need quotes.
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
}();

// Where the first byte that needs quotes stands, or n: sixteen bytes at a
// time where the machine has the vector unit every x86-64 has.
size_t firstSpecial(const char* p, size_t n) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i comma = _mm_set1_epi8(','), quote = _mm_set1_epi8('"'), cr = _mm_set1_epi8('\r'),
                  lf = _mm_set1_epi8('\n');
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, comma), _mm_cmpeq_epi8(v, quote)),
                                         _mm_or_si128(_mm_cmpeq_epi8(v, cr), _mm_cmpeq_epi8(v, lf)));
        if (const int mask = _mm_movemask_epi8(hit)) return i + size_t(__builtin_ctz(unsigned(mask)));
    }
#endif
    for (; i < n; ++i)
        if (kSpecial[static_cast<unsigned char>(p[i])]) return i;
    return n;
}
} // namespace

char* WriteCsvField(char* o, std::string_view field, CsvQuote quote, CsvText text) {
    if (field.empty() && quote == CsvQuote::IfNeeded) return o; // most columns of most rows
    const bool neutralise = text == CsvText::Neutralised && csvLooksLikeFormula(field);
    const size_t clean = firstSpecial(field.data(), field.size());
    if (quote == CsvQuote::IfNeeded && !neutralise && clean == field.size()) {
        std::memcpy(o, field.data(), field.size());
        return o + field.size();
    }
    *o++ = '"';
    if (neutralise) *o++ = '\'';
    if (clean > 0) std::memcpy(o, field.data(), clean); // an empty field may have no bytes to copy from
    o += clean;
    for (size_t i = clean; i < field.size(); ++i) {
        *o++ = field[i];
        if (field[i] == '"') *o++ = '"';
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
