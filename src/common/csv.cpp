#include "common/csv.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dr {

namespace {

// What a field holds that matters here: a byte that needs quotes, and among
// those a double quote, which is doubled inside them.
enum : unsigned { kNeedsQuotes = 1, kHasQuote = 2 };

// One byte at a time, for short fields and machines without the vector unit.
inline unsigned classifyBytes(const char* p, size_t n) {
    unsigned flags = 0;
    for (size_t i = 0; i < n; ++i) {
        if (p[i] == '"') flags |= kNeedsQuotes | kHasQuote;
        else if (p[i] == ',' || p[i] == '\r' || p[i] == '\n') flags |= kNeedsQuotes;
    }
    return flags;
}

#if defined(__SSE2__)
// Sixteen bytes at a time with the vector unit every x86-64 has; a short
// field is read with two overlapping loads of its own bytes, never past them.
inline unsigned classifyVector(__m128i v) {
    const __m128i quote = _mm_cmpeq_epi8(v, _mm_set1_epi8('"'));
    const __m128i other = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(',')),
                                       _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('\r')),
                                                    _mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
    const unsigned q = _mm_movemask_epi8(quote) != 0;
    return (q << 1) | q | unsigned(_mm_movemask_epi8(other) != 0);
}

inline __m128i load64Pair(const char* a, const char* b) {
    uint64_t x, y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    return _mm_set_epi64x(static_cast<long long>(y), static_cast<long long>(x));
}

inline unsigned classify(const char* p, size_t n) {
    if (n >= 16) {
        unsigned flags = 0;
        size_t i = 0;
        for (; i + 16 <= n; i += 16) flags |= classifyVector(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
        if (i < n) flags |= classifyVector(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
        return flags;
    }
    if (n >= 8) return classifyVector(load64Pair(p, p + n - 8));
    return classifyBytes(p, n);
}
#else
inline unsigned classify(const char* p, size_t n) { return classifyBytes(p, n); }
#endif

// Copies n bytes, sizeof(Word) <= n <= 2 * sizeof(Word), with two
// overlapping moves.
template <class Word>
inline void copyOverlapping(char* o, const char* p, size_t n) {
    Word x, y;
    std::memcpy(&x, p, sizeof x);
    std::memcpy(&y, p + n - sizeof y, sizeof y);
    std::memcpy(o, &x, sizeof x);
    std::memcpy(o + n - sizeof y, &y, sizeof y);
}

// Copies n bytes; up to sixteen without a call.
inline void copyBytes(char* o, const char* p, size_t n) {
    if (n > 16) {
        std::memcpy(o, p, n);
    } else if (n >= 8) {
        copyOverlapping<uint64_t>(o, p, n);
    } else if (n >= 4) {
        copyOverlapping<uint32_t>(o, p, n);
    } else if (n > 0) {
        o[0] = p[0];
        o[n / 2] = p[n / 2];
        o[n - 1] = p[n - 1];
    }
}

inline char* writeField(char* o, std::string_view field, CsvQuote quote, CsvText text) {
    if (field.empty() && quote == CsvQuote::IfNeeded) return o; // most columns of most rows
    const char* p = field.data();
    const size_t n = field.size();
    const bool neutralise = text == CsvText::Neutralised && csvLooksLikeFormula(field);
    const unsigned flags = classify(p, n);
    if (quote == CsvQuote::IfNeeded && !neutralise && !(flags & kNeedsQuotes)) {
        copyBytes(o, p, n);
        return o + n;
    }
    *o++ = '"';
    if (neutralise) *o++ = '\'';
    if (!(flags & kHasQuote)) {
        copyBytes(o, p, n);
        o += n;
    } else {
        for (size_t i = 0; i < n; ++i) {
            *o++ = p[i];
            if (p[i] == '"') *o++ = '"'; // doubled inside the quotes
        }
    }
    *o++ = '"';
    return o;
}
} // namespace

char* WriteCsvField(char* o, std::string_view field, CsvQuote quote, CsvText text) {
    return writeField(o, field, quote, text);
}

char* WriteCsvRow(char* o, const std::string_view* fields, size_t count, CsvQuote quote, CsvText text) {
    for (size_t i = 0; i < count; ++i) {
        // Most columns of most rows are empty: no call for those.
        if (!fields[i].empty() || quote == CsvQuote::Always) o = writeField(o, fields[i], quote, text);
        *o++ = ',';
    }
    return o;
}

size_t CsvRowRoom(const std::string_view* fields, size_t count) {
    size_t room = 0;
    for (size_t i = 0; i < count; ++i) room += CsvFieldRoom(fields[i].size()) + 1;
    return room;
}

void appendCsvField(std::string& out, std::string_view field, CsvQuote quote, CsvText text) {
    const size_t at = out.size();
    out.resize(at + CsvFieldRoom(field.size()));
    out.resize(size_t(WriteCsvField(out.data() + at, field, quote, text) - out.data()));
}

} // namespace dr
