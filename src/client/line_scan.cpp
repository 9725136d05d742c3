#include "client/line_scan.h"

#include <algorithm>

#include "common/fold.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define DR_SCAN_X86 1
#else
#define DR_SCAN_X86 0
#endif

namespace dr::client {

namespace {

using detail::isTerm;
using detail::up;

// Case-folded search of an upper-case ASCII word in [b, e).
bool containsFolded(const char* b, const char* e, std::string_view w) {
    if (w.empty()) return true;
    if (size_t(e - b) < w.size()) return false;
    const unsigned char first = static_cast<unsigned char>(w[0]);
    const char* last = e - w.size();
    for (const char* p = b; p <= last; ++p) {
        if (up(*p) != first) continue;
        size_t k = 1;
        while (k < w.size() && up(p[k]) == static_cast<unsigned char>(w[k])) ++k;
        if (k == w.size()) return true;
    }
    return false;
}

// ---- The scan kernels -------------------------------------------------------
// Each calls at(p, block, linesBeforeBlock) for every byte of [b, e) that is
// one of the needles, in order, and counts the line ends on the way; false as
// soon as at() is. The byte at e must be readable. They differ only in how
// many bytes they compare at once and how they count bits.

// A second byte of the word at `delta` bytes after the scanned one (delta 0:
// none): a candidate byte counts only when that one follows, which spares
// most of the word checks for common letters.
struct Pair {
    unsigned char lo = 0, up = 0;
    size_t delta = 0;
};

template <size_t N, class At>
inline bool scanTail(const char* p, const char* e, const unsigned char (&needles)[N], int64_t& lines, At&& at) {
    for (; p < e; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        bool hit = false;
        for (unsigned char n : needles) hit = hit || c == n;
        if (hit && !at(p, p, lines)) return false;
        lines += int(!isTerm(p[0])) & int(isTerm(p[1]));
    }
    return true;
}

// Eight bytes at a time without vector units: a byte equal to c shows as a
// zero byte of x ^ c, found by the carry-free test of each byte's low bits.
template <size_t N, class At>
bool scanPortable(const char* b, const char* e, const unsigned char (&needles)[N], int64_t& lines, At&& at) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL, kLow7 = 0x7F7F7F7F7F7F7F7FULL;
    auto zeroBytes = [](uint64_t x) { return ~(((x & kLow7) + kLow7) | x | kLow7); }; // high bit of each zero byte
    uint64_t nv[N];
    for (size_t i = 0; i < N; ++i) nv[i] = kOnes * needles[i];
    const char* p = b;
    while (e - p >= 8) {
        uint64_t x;
        __builtin_memcpy(&x, p, 8);
        uint64_t t = zeroBytes(x ^ (kOnes * '\n')) | zeroBytes(x ^ (kOnes * '\r'));
        uint64_t r = 0;
        for (size_t i = 0; i < N; ++i) r |= zeroBytes(x ^ nv[i]);
        // One bit per byte, at the byte's lowest bit (little and big endian alike by byte index).
        auto bits = [](uint64_t m) {
            uint64_t out = 0;
            for (int k = 0; k < 8; ++k) {
                unsigned char byte;
                __builtin_memcpy(&byte, reinterpret_cast<const char*>(&m) + k, 1);
                out |= uint64_t(byte >> 7) << k;
            }
            return out;
        };
        uint64_t tb = bits(t), rb = bits(r);
        while (rb) {
            int bit = __builtin_ctzll(rb);
            rb &= rb - 1;
            if (!at(p + bit, p, lines)) return false;
        }
        uint64_t next = (tb >> 1) | (uint64_t(isTerm(p[8])) << 7);
        lines += __builtin_popcountll(~tb & next & 0xFF);
        p += 8;
    }
    return scanTail(p, e, needles, lines, at);
}

#if DR_SCAN_X86
// The end of one 64-byte block of a vector scan: hands each candidate byte
// (bits of r) to `at`, counts the block's line ends (bits of t: a line ends
// where an end byte is followed by a byte that is none) and moves p on.
template <class At>
__attribute__((always_inline)) inline bool endBlock(uint64_t r, uint64_t t, const char*& p, int64_t& lines, At& at) {
    while (r) {
        int bit = __builtin_ctzll(r);
        r &= r - 1;
        if (!at(p + bit, p, lines)) return false;
    }
    uint64_t next = (t >> 1) | (uint64_t(isTerm(p[64])) << 63);
    lines += __builtin_popcountll(~t & next);
    p += 64;
    return true;
}

template <bool WithPair, size_t N, class At>
__attribute__((always_inline)) inline bool scanSse2Body(const char* b, const char* e,
                                                        const unsigned char (&needles)[N], const Pair& pair,
                                                        int64_t& lines, At&& at) {
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    __m128i nv[N];
    for (size_t i = 0; i < N; ++i) nv[i] = _mm_set1_epi8(static_cast<char>(needles[i]));
    const __m128i plo = _mm_set1_epi8(static_cast<char>(pair.lo)), pup = _mm_set1_epi8(static_cast<char>(pair.up));
    const ptrdiff_t reach = 64 + ptrdiff_t(WithPair ? pair.delta : 0);
    const char* p = b;
    while (e - p >= reach) {
        uint64_t t = 0, r = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            t |= uint64_t(uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)))))
                 << (16 * k);
            __m128i hit = _mm_cmpeq_epi8(v, nv[0]);
            for (size_t i = 1; i < N; ++i) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, nv[i]));
            if constexpr (WithPair) {
                __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k + pair.delta));
                hit = _mm_and_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(w, plo), _mm_cmpeq_epi8(w, pup)));
            }
            r |= uint64_t(uint32_t(_mm_movemask_epi8(hit))) << (16 * k);
        }
        if (!endBlock(r, t, p, lines, at)) return false;
    }
    return scanTail(p, e, needles, lines, at);
}

template <bool WithPair, size_t N, class At>
bool scanSse2(const char* b, const char* e, const unsigned char (&needles)[N], const Pair& pair, int64_t& lines,
              At&& at) {
    return scanSse2Body<WithPair>(b, e, needles, pair, lines, at);
}

// The same with the processor's bit count instead of a software one.
template <bool WithPair, size_t N, class At>
__attribute__((target("popcnt"))) bool scanSse2Popcnt(const char* b, const char* e, const unsigned char (&needles)[N],
                                                      const Pair& pair, int64_t& lines, At&& at) {
    return scanSse2Body<WithPair>(b, e, needles, pair, lines, at);
}

// The bytes of v equal to a needle.
template <size_t N>
__attribute__((target("avx2"), always_inline)) inline __m256i avx2Hits(__m256i v, bool folded, __m256i nfold,
                                                                       __m256i nlo, const __m256i (&nv)[N]) {
    if (N == 2 && folded) return _mm256_cmpeq_epi8(_mm256_or_si256(v, nfold), nlo);
    __m256i h = _mm256_cmpeq_epi8(v, nv[0]);
    for (size_t i = 1; i < N; ++i) h = _mm256_or_si256(h, _mm256_cmpeq_epi8(v, nv[i]));
    return h;
}

template <bool WithPair, size_t N, class At>
__attribute__((target("avx2,popcnt,bmi"))) bool scanAvx2(const char* b, const char* e,
                                                         const unsigned char (&needles)[N], const Pair& pair,
                                                         int64_t& lines, At&& at) {
    // Line ends by one table look-up: the entry for a byte's low half is
    // that byte only for LF and CR (a byte with the high bit looks up 0).
    const __m256i ends = _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1,
                                          -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, '\n', -1, -1, '\r', -1, -1);
    // Two needles that are one letter in both cases (or one byte twice)
    // match by one compare after setting the small-letter bit.
    const bool folded = N == 2 && (needles[0] == needles[1] || (needles[0] ^ needles[1]) == 0x20);
    const unsigned char lo = N == 2 ? static_cast<unsigned char>(needles[0] | needles[1]) : 0;
    const __m256i nfold = _mm256_set1_epi8(static_cast<char>(N == 2 && needles[0] != needles[1] ? 0x20 : 0));
    const __m256i nlo = _mm256_set1_epi8(static_cast<char>(lo));
    __m256i nv[N];
    for (size_t i = 0; i < N; ++i) nv[i] = _mm256_set1_epi8(static_cast<char>(needles[i]));
    const __m256i pfold = _mm256_set1_epi8(static_cast<char>(pair.lo != pair.up ? 0x20 : 0));
    const __m256i plo = _mm256_set1_epi8(static_cast<char>(pair.lo | pair.up));
    const ptrdiff_t reach = 64 + ptrdiff_t(WithPair ? pair.delta : 0);
    const char* p = b;
    while (e - p >= reach) {
        __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        uint64_t t = uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, v0), v0)))) |
                     uint64_t(uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, v1), v1))))
                         << 32;
        __m256i h0 = avx2Hits(v0, folded, nfold, nlo, nv), h1 = avx2Hits(v1, folded, nfold, nlo, nv);
        if constexpr (WithPair) {
            __m256i w0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + pair.delta));
            __m256i w1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 + pair.delta));
            h0 = _mm256_and_si256(h0, _mm256_cmpeq_epi8(_mm256_or_si256(w0, pfold), plo));
            h1 = _mm256_and_si256(h1, _mm256_cmpeq_epi8(_mm256_or_si256(w1, pfold), plo));
        }
        uint64_t r = uint64_t(uint32_t(_mm256_movemask_epi8(h0))) | uint64_t(uint32_t(_mm256_movemask_epi8(h1))) << 32;
        if (!endBlock(r, t, p, lines, at)) return false;
    }
    return scanTail(p, e, needles, lines, at);
}
#endif

template <bool WithPair, size_t N, class At>
bool scanWithPair(ScanIsa isa, const char* b, const char* e, const unsigned char (&needles)[N], const Pair& pair,
                  int64_t& lines, At&& at) {
    switch (isa) {
#if DR_SCAN_X86
    case ScanIsa::Avx2: return scanAvx2<WithPair>(b, e, needles, pair, lines, at);
    case ScanIsa::Sse2Popcnt: return scanSse2Popcnt<WithPair>(b, e, needles, pair, lines, at);
    case ScanIsa::Sse2: return scanSse2<WithPair>(b, e, needles, pair, lines, at);
#endif
    default: return scanPortable(b, e, needles, lines, at);
    }
}

template <size_t N, class At>
bool scanWith(ScanIsa isa, const char* b, const char* e, const unsigned char (&needles)[N], const Pair& pair,
              int64_t& lines, At&& at) {
    return pair.delta ? scanWithPair<true>(isa, b, e, needles, pair, lines, at)
                      : scanWithPair<false>(isa, b, e, needles, pair, lines, at);
}

bool cpuHas(ScanIsa isa) {
    switch (isa) {
    case ScanIsa::Portable: return true;
#if DR_SCAN_X86 && defined(__x86_64__)
    case ScanIsa::Sse2: return true; // the x86-64 baseline
    case ScanIsa::Sse2Popcnt: return __builtin_cpu_supports("popcnt");
    case ScanIsa::Avx2:
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") && __builtin_cpu_supports("bmi");
#endif
    default: return false;
    }
}

} // namespace

const char* ScanIsaName(ScanIsa isa) {
    switch (isa) {
    case ScanIsa::Portable: return "portable";
    case ScanIsa::Sse2: return "sse2";
    case ScanIsa::Sse2Popcnt: return "sse2+popcnt";
    case ScanIsa::Avx2: return "avx2";
    }
    return "?";
}

std::vector<ScanIsa> SupportedScanIsas() {
    std::vector<ScanIsa> out;
    for (ScanIsa i : {ScanIsa::Portable, ScanIsa::Sse2, ScanIsa::Sse2Popcnt, ScanIsa::Avx2})
        if (cpuHas(i)) out.push_back(i);
    return out;
}

ScanIsa BestScanIsa() {
    static const ScanIsa best = SupportedScanIsas().back();
    return best;
}

int64_t CountLineEnds(const char* b, const char* e) {
    int64_t n = 0;
    for (const char* p = b; p < e; ++p) n += int(!isTerm(p[0])) & int(isTerm(p[1]));
    return n;
}

LineMatcher::LineMatcher(std::vector<std::string> words, ScanIsa isa) : words_(std::move(words)), isa_(isa) {
    if (!cpuHas(isa_)) isa_ = ScanIsa::Portable;
    for (const std::string& w : words_) {
        bool ascii = true;
        for (char c : w) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        folded_.push_back(ascii ? std::u32string() : FoldWord(w));
        anyWide_ = anyWide_ || !ascii;
    }
    learn(nullptr, 0);
}

void LineMatcher::learn(const char* b, size_t n) {
    uint32_t freq[256] = {};
    for (size_t i = 0; i < n; ++i) ++freq[up(b[i])];
    if (words_.empty()) return;
    if (anyWide_) return chooseRareChar(freq);
    // The rarest byte of the words, or pair of bytes of one word (the
    // scanned one first, so the second lies ahead of it); among equals, the
    // longest word. A pair's share of the sample is the product of its
    // bytes' shares.
    const double total = double(n) + 1;
    double best = 2;
    size_t bestLen = 0;
    auto consider = [&](double share, size_t w, size_t i, size_t delta) {
        const size_t len = words_[w].size();
        if (share < best || (share == best && len > bestLen)) {
            best = share;
            bestLen = len;
            rareWord_ = w;
            rareOff_ = i;
            pairDelta_ = delta;
            rareUp_ = static_cast<unsigned char>(words_[w][i]);
        }
    };
    for (size_t w = 0; w < words_.size(); ++w) {
        const std::string& word = words_[w];
        for (size_t i = 0; i < word.size(); ++i) {
            const double a = double(freq[static_cast<unsigned char>(word[i])]) / total;
            consider(a, w, i, 0);
            for (size_t j = i + 1; j < word.size() && j - i <= kMaxPairDelta; ++j)
                consider(a * (double(freq[static_cast<unsigned char>(word[j])]) / total), w, i, j - i);
        }
    }
    rareLo_ = rareUp_ >= 'A' && rareUp_ <= 'Z' ? static_cast<unsigned char>(rareUp_ + 32) : rareUp_;
}

void LineMatcher::chooseRareChar(const uint32_t freq[256]) {
    uint64_t best = UINT64_MAX;
    fullScan_ = true;
    for (size_t w = 0; w < words_.size(); ++w) {
        const std::u32string chars = folded_[w].empty() ? FoldWord(words_[w]) : folded_[w];
        for (char32_t c : chars) {
            unsigned char leads[kMaxLeadBytes];
            size_t n = LeadBytesOf(c, leads);
            if (n == 0 || n > kMaxLeadBytes) continue;
            uint64_t score = 0;
            for (size_t i = 0; i < n; ++i) score += freq[leads[i]];
            if (score < best) {
                best = score;
                fullScan_ = false;
                for (size_t i = 0; i < kMaxLeadBytes; ++i) leads_[i] = leads[i < n ? i : 0];
            }
        }
    }
}

bool LineMatcher::candidate(const char* ls, const char* le) const {
    for (size_t w = 0; w < words_.size(); ++w) {
        bool has = folded_[w].empty() ? containsFolded(ls, le, words_[w]) : ContainsFoldedChars(ls, le, folded_[w]);
        if (!has) return false;
    }
    return true;
}

bool LineMatcher::lineMatches(std::string_view line) const {
    return candidate(line.data(), line.data() + line.size());
}

bool LineMatcher::scan(const char* b, const char* e, HitSink& sink, int64_t& lines) const {
    if (words_.empty()) return scanAll(b, e, sink, lines);
    return anyWide_ ? scanWide(b, e, sink, lines) : scanWords(b, e, sink, lines);
}

// Every non-empty line, each one counted before it is handed on.
bool LineMatcher::scanAll(const char* b, const char* e, HitSink& sink, int64_t& lines) const {
    const char* p = b;
    while (p < e) {
        const char* q = p;
        while (q < e && !isTerm(*q)) ++q;
        if (q > p) {
            ++lines;
            if (!sink.hit(LineHit{p, q, q, lines})) return false;
        }
        if (q < e && q[0] == '\r' && q + 1 < e && q[1] == '\n') ++q;
        p = q + 1;
    }
    return true;
}

bool LineMatcher::scanWide(const char* b, const char* e, HitSink& sink, int64_t& lines) const {
    if (fullScan_) {
        // Each line checked whole.
        struct Check final : HitSink {
            Check(const LineMatcher& m, HitSink& to) : m(m), to(to) {}
            bool hit(const LineHit& h) override { return !m.candidate(h.ls, h.le) || to.hit(h); }
            const LineMatcher& m;
            HitSink& to;
        } check(*this, sink);
        return scanAll(b, e, check, lines);
    }
    const char* skipUntil = b;
    // A lead byte at p: its whole line is checked once.
    auto at = [&](const char* p, const char* block, int64_t linesBefore) -> bool {
        if (p < skipUntil) return true;
        const char* ls = p;
        while (ls > b && !isTerm(ls[-1])) --ls;
        const char* le = p;
        while (le < e && !isTerm(*le)) ++le;
        skipUntil = le;
        return !candidate(ls, le) || sink.hit(LineHit{ls, le, block, linesBefore});
    };
    return scanWith(isa_, b, e, leads_, Pair{}, lines, at);
}

bool LineMatcher::scanWords(const char* b, const char* e, HitSink& sink, int64_t& lines) const {
    const std::string& rw = words_[rareWord_];
    const char* skipUntil = b;
    // One candidate byte at p: check the rarest word there, then the line.
    auto at = [&](const char* p, const char* block, int64_t linesBefore) -> bool {
        if (p < skipUntil) return true;
        const char* s = p - rareOff_;
        if (s < b || size_t(e - s) < rw.size()) return true;
        for (size_t k = 0; k < rw.size(); ++k)
            if (up(s[k]) != static_cast<unsigned char>(rw[k])) return true;
        const char* ls = s;
        while (ls > b && !isTerm(ls[-1])) --ls;
        const char* le = s + rw.size();
        while (le < e && !isTerm(*le)) ++le;
        skipUntil = le;
        return !candidate(ls, le) || sink.hit(LineHit{ls, le, block, linesBefore});
    };
    const unsigned char needles[2] = {rareLo_, rareUp_};
    Pair pair;
    if (pairDelta_) {
        pair.up = static_cast<unsigned char>(rw[rareOff_ + pairDelta_]);
        pair.lo = pair.up >= 'A' && pair.up <= 'Z' ? static_cast<unsigned char>(pair.up + 32) : pair.up;
        pair.delta = pairDelta_;
    }
    return scanWith(isa_, b, e, needles, pair, lines, at);
}

} // namespace dr::client
