#pragma once
// Finding the lines of a saved list that hold every word of a search, in any
// case: the pre-filter's inner loop, free of output and of the host, so any
// caller can run it over a whole list, a part of one, or single lines, and
// several threads can run one matcher over different parts at once.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dr::client {

// The ways the scan can use the processor's vector units. Portable runs
// anywhere; the others only where SupportedScanIsas lists them.
enum class ScanIsa { Portable, Sse2, Sse2Popcnt, Avx2 };
const char* ScanIsaName(ScanIsa isa);
// This machine's choices, the best last.
std::vector<ScanIsa> SupportedScanIsas();
ScanIsa BestScanIsa();

namespace detail {
// The search's byte fold (ASCII letters upper-cased) and line ends, by table:
// the inner loops look a byte up once.
struct FoldTable {
    unsigned char up[256];
    bool term[256];
    constexpr FoldTable() : up(), term() {
        for (int c = 0; c < 256; ++c) {
            up[c] = static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 32 : c);
            term[c] = c == '\n' || c == '\r';
        }
    }
};
inline constexpr FoldTable kFold;
inline unsigned char up(char c) { return kFold.up[static_cast<unsigned char>(c)]; }
inline bool isTerm(char c) { return kFold.term[static_cast<unsigned char>(c)]; }
} // namespace detail

// Non-empty lines ending in [b, e): bytes that are no line end followed by
// one. The byte at e must be readable.
int64_t CountLineEnds(const char* b, const char* e);

// A line holding every word. Its number among the region's non-empty lines
// (1 for the first) is linesBeforeMark + CountLineEnds(mark, le): the scan
// counts lines in steps and leaves the rest to whoever needs the figure.
struct LineHit {
    const char* ls;
    const char* le;
    const char* mark;
    int64_t linesBeforeMark;
    std::string_view line() const { return {ls, size_t(le - ls)}; }
    int64_t lineNumber() const { return linesBeforeMark + CountLineEnds(mark, le); }
};

// Receives the lines of a scan in list order; false stops the scan.
class HitSink {
public:
    virtual ~HitSink() = default;
    virtual bool hit(const LineHit& h) = 0;
};

class LineMatcher {
public:
    // Words upper-cased (SearchWords); no words match every non-empty line.
    explicit LineMatcher(std::vector<std::string> words, ScanIsa isa = BestScanIsa());

    // Chooses what the scan looks for from a sample of the list (its first
    // 64 KB): the rarest byte of the words, or lead byte of a character
    // beyond ASCII. Without it the scan still finds the same lines.
    void learn(const char* b, size_t n);

    const std::vector<std::string>& words() const { return words_; }
    // True when the line holds every word.
    bool lineMatches(std::string_view line) const;
    // Hands each non-empty line of [b, e) holding every word to the sink, in
    // order, with its line number counted from b; adds the region's
    // non-empty lines to `lines`. The byte at e must be readable and a line
    // end (or e the end of data followed by one). False when the sink stopped
    // it; `lines` then counts up to the block where it stopped.
    bool scan(const char* b, const char* e, HitSink& sink, int64_t& lines) const;

private:
    bool candidate(const char* ls, const char* le) const;
    bool scanAll(const char* b, const char* e, HitSink& sink, int64_t& lines) const;
    bool scanWords(const char* b, const char* e, HitSink& sink, int64_t& lines) const;
    bool scanWide(const char* b, const char* e, HitSink& sink, int64_t& lines) const;
    void chooseRareChar(const uint32_t freq[256]);

    std::vector<std::string> words_;
    std::vector<std::u32string> folded_; // empty for an ASCII word
    bool anyWide_ = false;
    ScanIsa isa_;
    static constexpr size_t kMaxPairDelta = 32;
    size_t rareWord_ = 0, rareOff_ = 0, pairDelta_ = 0;
    unsigned char rareLo_ = 0, rareUp_ = 0;
    unsigned char leads_[4] = {};
    bool fullScan_ = false; // no character narrows the lines down: check each
};

} // namespace dr::client
