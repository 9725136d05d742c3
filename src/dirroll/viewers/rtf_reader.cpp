#include "dirroll/viewers/rtf_reader.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "dirroll/viewers/text_decode.h"

namespace dr::roll {

namespace {

// Copied onto the group stack at each '{', so every field reverts at the matching '}'.
struct State {
    bool bold = false, italic = false, underline = false;
    int halfPoints = 0;
    int ucSkip = 1;
    bool skip = false; // inside a group whose text is not shown
};

// Destinations whose text is never shown.
bool hiddenDestination(std::string_view w) {
    // Matched exactly against the control word's letters.
    static constexpr const char* kWords[] = {
        "fonttbl", "colortbl", "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "fldinst", "listtable", "listoverridetable",
        "rsidtbl", "generator", "xmlnstbl", "themedata", "colorschememapping", "latentstyles", "datastore",
        "filetbl", "revtbl", "pgdsctbl", "template", "bkmkstart", "bkmkend", "nonshppict", "shpinst", "xe", "tc"};
    for (const char* k : kWords)
        if (w == k) return true;
    return false;
}

class Reader {
public:
    // One empty paragraph from the start, so put() always has a paragraph to append to.
    explicit Reader(std::string_view in) : in_(in) { doc_.paragraphs.emplace_back(); }

    RtfDocument run() {
        std::vector<State> stack;
        State st;
        size_t skipChars = 0; // characters still to drop after \uN
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                // Past 4096 saved states, a deeper '{' is only counted in overflow_; its '}' takes
                // back the count without restoring any state.
                if (stack.size() < 4096) stack.push_back(st);
                else ++overflow_;
                // "{\*\word" : an optional destination, never shown here.
                if (in_.compare(pos_, 2, "\\*") == 0) {
                    // Only skip is set; the word after \* is then read as an ordinary control
                    // word.
                    st.skip = true;
                    pos_ += 2;
                }
                // A group boundary cancels any fallback characters still pending.
                skipChars = 0;
            } else if (c == '}') {
                ++pos_;
                if (overflow_) --overflow_;
                else if (!stack.empty()) {
                    st = stack.back();
                    stack.pop_back();
                }
                skipChars = 0;
            } else if (c == '\\') {
                ++pos_;
                controlWord(st, skipChars);
            } else if (c == '\r' || c == '\n') {
                // Line ends in the source are not text; only "\" before one, or \par, starts a
                // paragraph.
                ++pos_;
            } else {
                ++pos_;
                if (skipChars) {
                    --skipChars;
                    continue;
                }
                // Bytes of 0x80 and above are taken as Windows-1252.
                if (!st.skip) put(st, static_cast<unsigned char>(c) < 0x80 ? char32_t(static_cast<unsigned char>(c)) : cp(c));
            }
        }
        // A last empty paragraph is the end of the file, not a line.
        if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty()) doc_.paragraphs.pop_back();
        return std::move(doc_);
    }

private:
    // Decodes the byte to UTF-8 and puts a two- or three-byte sequence back together as a code
    // point; any other result gives its first byte. Example: 0x80 gives E2 82 AC, which gives
    // U+20AC.
    static char32_t cp(char c) {
        std::string one(1, c);
        std::string u = Decode(one, TextEncoding::Cp1252);
        // back to a code point
        const auto* p = reinterpret_cast<const unsigned char*>(u.data());
        if (u.size() == 2) return char32_t((p[0] & 0x1F) << 6 | (p[1] & 0x3F));
        if (u.size() == 3) return char32_t((p[0] & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F));
        return p[0];
    }

    void put(const State& st, char32_t ch) {
        RtfParagraph& para = doc_.paragraphs.back();
        if (para.runs.empty() || para.runs.back().bold != st.bold || para.runs.back().italic != st.italic ||
            para.runs.back().underline != st.underline || para.runs.back().halfPoints != st.halfPoints)
            para.runs.push_back(RtfRun{{}, st.bold, st.italic, st.underline, st.halfPoints});
        AppendUtf8(para.runs.back().text, ch);
    }

    // Called with pos_ just after the backslash.
    void controlWord(State& st, size_t& skipChars) {
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            // Control symbols.
            if (c == '\'') {
                // A missing or bad hex pair gives U+FFFD; when two bytes are there, both are
                // consumed even if they are not hex.
                char32_t ch = 0xFFFD;
                if (pos_ + 2 <= in_.size()) {
                    char hex[3] = {in_[pos_], in_[pos_ + 1], 0};
                    char* end = nullptr;
                    long v = std::strtol(hex, &end, 16);
                    if (end == hex + 2) ch = cp(static_cast<char>(v));
                    pos_ += 2;
                }
                if (skipChars) --skipChars;
                else if (!st.skip) put(st, ch);
                return;
            }
            if (skipChars) {
                --skipChars;
                return;
            }
            if (st.skip) return;
            switch (c) {
            case '\\': case '{': case '}': put(st, static_cast<unsigned char>(c)); break;
            case '~': put(st, 0xA0); break;
            case '_': put(st, 0x2011); break;
            case '\r': case '\n': newParagraph(); break; // "\" before a line end is \par
            case '\t': put(st, '\t'); break;
            default: break; // \- \| \: and the rest
            }
            return;
        }
        // A word is at most 32 letters. An optional parameter follows: a minus sign and digits, at
        // most 11 characters in all.
        size_t b = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - b < 32) ++pos_;
        std::string_view word = in_.substr(b, pos_ - b);
        bool hasNum = false;
        long num = 0;
        size_t nb = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || std::isdigit(static_cast<unsigned char>(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_])) && pos_ - nb < 11) ++pos_;
            // A lone "-" is no parameter.
            hasNum = pos_ - nb > (in_[nb] == '-' ? 1u : 0u);
            if (hasNum) num = std::strtol(std::string(in_.substr(nb, pos_ - nb)).c_str(), nullptr, 10);
        }
        // One space after the word is its delimiter and is not text.
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;

        if (word == "bin") { // binary data: skipped whole
            // Skips num bytes of data, clamped to the end of the input.
            pos_ += hasNum && num > 0 ? std::min<size_t>(static_cast<size_t>(num), in_.size() - pos_) : 0;
            return;
        }
        // skip lasts until the current group ends and its saved State comes back.
        if (hiddenDestination(word)) {
            st.skip = true;
            return;
        }
        if (word == "u" && hasNum) {
            char32_t ch = static_cast<char32_t>(num < 0 ? num + 65536 : num);
            if (ch >= 0xD800 && ch <= 0xDFFF) ch = 0xFFFD; // halves of pairs are rare in such files
            if (!st.skip) put(st, ch);
            // Fallback characters are skipped even inside hidden groups.
            skipChars = static_cast<size_t>(st.ucSkip);
            return;
        }
        if (skipChars) { // any other control word counts as one skipped character
            --skipChars;
            return;
        }
        // A word with no parameter, or a nonzero one, turns formatting on; \b0 turns it off.
        const bool on = !hasNum || num != 0;
        if (word == "b") st.bold = on;
        else if (word == "i") st.italic = on;
        else if (word == "ul") st.underline = on;
        else if (word == "ulnone") st.underline = false;
        else if (word == "fs") st.halfPoints = hasNum && num > 0 && num < 4000 ? static_cast<int>(num) : 0;
        else if (word == "plain") {
            // Formatting words take effect even inside skipped groups, since the state reverts at
            // the group's end anyway.
            st.bold = st.italic = st.underline = false;
            st.halfPoints = 0;
        } else if (word == "uc") st.ucSkip = hasNum && num >= 0 && num < 10 ? static_cast<int>(num) : 1;
        else if (st.skip) return;
        else if (word == "par" || word == "sect" || word == "page") newParagraph();
        else if (word == "line") put(st, 0x2028);
        else if (word == "tab") put(st, '\t');
        else if (word == "cell") put(st, '\t');
        else if (word == "row") newParagraph();
        else if (word == "emdash") put(st, 0x2014);
        else if (word == "endash") put(st, 0x2013);
        else if (word == "bullet") put(st, 0x2022);
        else if (word == "lquote") put(st, 0x2018);
        else if (word == "rquote") put(st, 0x2019);
        else if (word == "ldblquote") put(st, 0x201C);
        else if (word == "rdblquote") put(st, 0x201D);
        else if (word == "emspace" || word == "enspace") put(st, ' ');
    }

    void newParagraph() { doc_.paragraphs.emplace_back(); }

    std::string_view in_;
    size_t pos_ = 0;
    // Groups deeper than the stack cap whose '}' has not been read yet.
    size_t overflow_ = 0;
    RtfDocument doc_;
};

} // namespace

// Checks only the first five bytes, with exact case.
bool LooksLikeRtf(std::string_view head) { return head.substr(0, 5) == "{\\rtf"; }

RtfDocument ReadRtf(std::string_view bytes) { return Reader(bytes).run(); }

// Runs are joined without separators; paragraphs are separated by '\n', with none after the last.
std::string RtfDocument::plainText() const {
    std::string out;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i) out += '\n';
        for (const RtfRun& r : paragraphs[i].runs) out += r.text;
    }
    return out;
}

} // namespace dr::roll
