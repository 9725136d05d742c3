/*
 * Implements LazyText, which reads a text file of any size. Every byte access goes through
 * block(), a least-recently-used cache of kCacheBlocks blocks, and read() joins bytes across block
 * borders. scanPiece() finds where one line, or one piece of a long line, ends in a buffer;
 * pieceAt(), nextLineStart() and lineStartAt() build forward and backward navigation on it, with
 * lastTerminator() scanning backwards. open() must run first: it sets the encoding, the text start
 * after the byte-order mark and whether lines end at CR, and every later scan depends on these.
 * indexStep() advances marks_, indexPos_ and indexLines_, which the line-number methods use for
 * exact counts or averages.
 */
#include "dirroll/viewers/lazy_text.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace dr::roll {

namespace {

// lineStartAt() looks back at most this far for a line end; past it, it counts pieces forward from
// the floor instead.
constexpr uint64_t kBackScan = 1 << 20; // how far back a line start is looked for
// find() reads this much plus the needle's length at a time, so a match across a chunk border is
// still seen.
constexpr size_t kFindChunk = 1 << 20;

// Folds only ASCII A to Z to lower case; every other byte, including bytes of multibyte
// characters, is returned unchanged.
unsigned char fold(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }

// UTF-8 continuation bytes have the form 10xxxxxx.
bool isCont(unsigned char c) { return (c & 0xC0) == 0x80; }
// Bytes of the UTF-8 sequence led by c, and its UTF-16 units.
size_t seqLen(unsigned char c) { return c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2; }
// Only a four-byte lead gives a surrogate pair; callers pass lead bytes only.
size_t unitsOfLead(unsigned char c) { return c >= 0xF0 ? 2 : 1; }

} // namespace

bool LazyText::open(const std::string& path) {
    // Resets all state first, so a failed open leaves the object empty and closed.
    close();
    if (!file_.open(path)) return false;
    // Fresh slots have index UINT64_MAX, which matches no block, and used 0, so they are filled
    // before any slot is evicted.
    cache_.assign(kCacheBlocks, Cached{});
    const std::string& head = block(0);
    // The second argument tells the detector whether the first block is the whole file.
    enc_ = DetectEncoding(head, head.size() == file_.size());
    // Clamped so a file shorter than its byte-order mark never gets a text start past its end.
    textStart_ = std::min<uint64_t>(BomLength(enc_), file_.size());
    // Files from old Macs end lines with CR alone; a LF anywhere in the first block means LF lines.
    const size_t u = UnitSize(enc_);
    bool lf = false, cr = false;
    // Steps one unit at a time; for UTF-16 only units whose high byte is zero can be CR or LF.
    for (size_t i = textStart_; i + u <= head.size(); i += u) {
        // c is the low byte of the unit: the second byte in big-endian UTF-16, the first
        // otherwise.
        unsigned char c = static_cast<unsigned char>(head[i + (u == 2 && enc_ == TextEncoding::Utf16BE ? 1 : 0)]);
        unsigned char other = u == 2 ? static_cast<unsigned char>(head[i + (enc_ == TextEncoding::Utf16BE ? 0 : 1)]) : 0;
        if (other) continue;
        if (c == '\n') lf = true;
        else if (c == '\r') cr = true;
        // The first LF settles it, since CR mode needs the absence of any LF.
        if (lf) break;
    }
    crLines_ = cr && !lf;
    marks_.assign(1, textStart_);
    indexPos_ = textStart_;
    indexLines_ = 0;
    // A file that is empty, or holds only the mark, counts as indexed at once.
    indexDone_ = indexPos_ >= file_.size();
    return true;
}

void LazyText::close() {
    file_.close();
    cache_.clear();
    marks_.clear();
    indexBuf_.clear();
    // Frees the index buffer, which holds up to budget + kMaxLineBytes + 4 bytes.
    indexBuf_.shrink_to_fit();
    indexPos_ = indexLines_ = textStart_ = 0;
    indexDone_ = false;
}

const std::string& LazyText::block(uint64_t index) const {
    // Scans every slot once: it returns a hit, or else replaces the slot with the lowest use tick.
    Cached* victim = &cache_[0];
    for (Cached& c : cache_) {
        if (c.index == index) {
            c.used = ++tick_;
            return c.bytes;
        }
        if (c.used < victim->used) victim = &c;
    }
    victim->index = index;
    victim->used = ++tick_;
    // Grows to a full block, then shrinks to the count readAt returned, so the last block of the
    // file is short.
    victim->bytes.resize(kBlockBytes);
    victim->bytes.resize(file_.readAt(index * kBlockBytes, victim->bytes.data(), kBlockBytes));
    ++blockReads_;
    return victim->bytes;
}

// Example: off 65530, n 10 copies 6 bytes from block 0 and 4 from block 1.
void LazyText::read(uint64_t off, size_t n, std::string& out) const {
    out.clear();
    if (off >= size()) return;
    n = static_cast<size_t>(std::min<uint64_t>(n, size() - off));
    out.reserve(n);
    while (out.size() < n) {
        const uint64_t at = off + out.size();
        const std::string& b = block(at / kBlockBytes);
        const size_t in = static_cast<size_t>(at % kBlockBytes);
        // A cached block shorter than expected ends the copy early, so out can hold fewer than n
        // bytes.
        if (in >= b.size()) break; // the file shrank
        out.append(b, in, std::min(b.size() - in, n - out.size()));
    }
}

// The search for a line end covers at most kMaxLineBytes bytes of buf. A piece whose end is not
// yet in buf comes back incomplete, with zero offsets, so the caller supplies more bytes.
LazyText::Piece LazyText::scanPiece(const char* buf, size_t avail, bool atEof) const {
    Piece p;
    const size_t u = UnitSize(enc_);
    const char tc = crLines_ ? '\r' : '\n';
    const size_t limit = std::min(avail, kMaxLineBytes);
    size_t t = SIZE_MAX;
    if (u == 1) {
        const void* hit = std::memchr(buf, tc, limit);
        if (hit) t = static_cast<size_t>(static_cast<const char*>(hit) - buf);
    } else {
        const bool be = enc_ == TextEncoding::Utf16BE;
        // Checks units at even offsets of buf, so buf must begin on a unit boundary.
        for (size_t i = 0; i + 1 < limit; i += 2)
            if (buf[i + (be ? 1 : 0)] == tc && buf[i + (be ? 0 : 1)] == 0) {
                t = i;
                break;
            }
    }
    if (t != SIZE_MAX) {
        p.textEnd = t;
        // In LF mode, a CR just before the LF is left out of the text; t >= u ensures a unit
        // precedes it.
        if (!crLines_ && t >= u) {
            const bool be = enc_ == TextEncoding::Utf16BE;
            bool cr = u == 1 ? buf[t - 1] == '\r' : (buf[t - 2 + (be ? 1 : 0)] == '\r' && buf[t - 2 + (be ? 0 : 1)] == 0);
            if (cr) p.textEnd = t - u;
        }
        // next skips the terminator unit.
        p.next = t + u;
        p.complete = true;
        return p;
    }
    // A long line is cut only when enough bytes lie past kMaxLineBytes, or the file ends there, so
    // a terminator just beyond the limit is not missed.
    if (avail >= kMaxLineBytes + 4 || (atEof && avail > kMaxLineBytes)) {
        // A piece cut from a long line; never inside a UTF-8 character.
        size_t c = kMaxLineBytes;
        // Backs up at most three bytes while buf[c] is a continuation byte. Example: a four-byte
        // character led at 16383 moves the cut from 16384 to 16383, so the whole character begins
        // the next piece. UTF-16 cuts need no fix, since kMaxLineBytes is even.
        if (u == 1 && enc_ != TextEncoding::Cp1252)
            for (int k = 0; k < 3 && c > 1 && c < avail && isCont(static_cast<unsigned char>(buf[c])); ++k) --c;
        p.textEnd = p.next = c;
        p.complete = true;
        return p;
    }
    // At the end of the file, what is left is the last line, with no terminator.
    if (atEof) {
        p.textEnd = p.next = avail;
        p.complete = true;
    }
    return p;
}

LazyText::Piece LazyText::pieceAt(uint64_t s) const {
    // At or past the end, the result is an empty piece that counts as complete.
    if (s >= size()) return Piece{0, 0, true};
    const std::string& b = block(s / kBlockBytes);
    const size_t in = static_cast<size_t>(s % kBlockBytes);
    // Tries the cached block first; only a line crossing the block's end needs the copy below.
    if (in < b.size()) {
        const size_t avail = b.size() - in;
        Piece p = scanPiece(b.data() + in, avail, s + avail >= size());
        if (p.complete) return p;
    }
    std::string tmp;
    // kMaxLineBytes + 4 bytes always give a terminator or a cut unless the file ends sooner, so
    // passing atEof as true is exact.
    read(s, kMaxLineBytes + 4, tmp);
    Piece p = scanPiece(tmp.data(), tmp.size(), true);
    // next is 0 only when nothing could be read; jumping to the end keeps navigation moving.
    if (p.next == 0) p.next = tmp.empty() ? static_cast<size_t>(size() - s) : tmp.size(); // shrank: skip to the end
    return p;
}

uint64_t LazyText::nextLineStart(uint64_t s) const {
    if (s >= size()) return size();
    // At least one byte of progress, and never past size().
    return std::min<uint64_t>(size(), s + std::max<size_t>(pieceAt(s).next, 1));
}

// Walks back one block at a time from `before` down to `floor`. The result is the offset of the
// terminator unit's first byte.
std::optional<uint64_t> LazyText::lastTerminator(uint64_t floor, uint64_t before) const {
    const size_t u = UnitSize(enc_);
    const char tc = crLines_ ? '\r' : '\n';
    const bool be = enc_ == TextEncoding::Utf16BE;
    uint64_t hi = before;
    while (hi > floor) {
        const uint64_t bi = (hi - 1) / kBlockBytes;
        const std::string& b = block(bi);
        const uint64_t base = bi * kBlockBytes;
        const uint64_t lo = std::max(floor, base);
        // `to` is clamped to the block's real size for a short last block.
        const size_t from = static_cast<size_t>(lo - base), to = std::min<size_t>(static_cast<size_t>(hi - base), b.size());
        if (u == 1) {
            if (to > from) {
                const void* hit = ::memrchr(b.data() + from, tc, to - from);
                if (hit) return base + static_cast<uint64_t>(static_cast<const char*>(hit) - b.data());
            }
        } else {
            // Units sit at even offsets (the text starts at 2, blocks are even), never across blocks.
            if (to >= from + 2) {
                // Starts at the last whole unit before `to`, aligned down to an even offset.
                size_t q = to - 2;
                if (q % 2) --q;
                for (;; q -= 2) {
                    if (q < from) break;
                    if (b[q + (be ? 1 : 0)] == tc && b[q + (be ? 0 : 1)] == 0) return base + q;
                    // Stops before q - 2 could wrap below zero.
                    if (q < 2) break;
                }
            }
        }
        // The next pass searches the block below.
        hi = lo;
    }
    return std::nullopt;
}

uint64_t LazyText::lineStartAt(uint64_t off) const {
    if (off <= textStart_ || size() <= textStart_) return textStart_;
    if (off >= size()) off = size() - 1;
    const size_t u = UnitSize(enc_);
    // Aligns a UTF-16 offset down to its unit's start.
    if (u == 2 && (off - textStart_) % 2) --off;
    // Looks back at most kBackScan bytes, but never before the text start.
    const uint64_t floor = off - textStart_ > kBackScan ? off - kBackScan : textStart_;
    uint64_t r;
    if (auto t = lastTerminator(floor, off)) {
        r = *t + u;
    } else if (floor == textStart_) {
        r = textStart_;
    } else {
        // No line end within reach: pieces counted from there, on a character start.
        r = floor;
        if (u == 2 && (r - textStart_) % 2) ++r;
        if (u == 1 && enc_ != TextEncoding::Cp1252) {
            std::string head;
            read(r, 4, head);
            for (size_t k = 0; k < 3 && k < head.size() && isCont(static_cast<unsigned char>(head[k])); ++k) ++r;
        }
    }
    // Walks forward by pieces, since the line may be cut. Example: a 40000-byte line at 100 and
    // off 35000 visit 100, 16484 and 32868; 35000 < 49252 returns 32868. nx <= r stops on no
    // progress.
    for (;;) {
        uint64_t nx = nextLineStart(r);
        if (off < nx || nx >= size() || nx <= r) return r;
        r = nx;
    }
}

uint64_t LazyText::prevLineStart(uint64_t s) const {
    // Otherwise the previous line is the one holding the byte before s.
    if (s <= textStart_) return textStart_;
    return lineStartAt(s - 1);
}

std::string LazyText::lineBytes(uint64_t s) const {
    std::string out;
    if (s >= size()) return out;
    // textEnd leaves out the terminator, and a CR before an LF.
    read(s, pieceAt(s).textEnd, out);
    return out;
}

std::string LazyText::lineText(uint64_t s) const { return Decode(lineBytes(s), enc_); }

size_t LazyText::unitsBefore(uint64_t s, uint64_t off) const {
    const std::string bytes = lineBytes(s);
    // The offset is clamped into the line: 0 before s, the line's length after its end.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(off > s ? off - s : 0, bytes.size()));
    if (UnitSize(enc_) == 2) return n / 2;
    // Cp1252 text, and UTF-8 that fails validation, count one unit per byte.
    if (enc_ == TextEncoding::Cp1252 || !IsValidUtf8(bytes)) return n;
    size_t units = 0;
    // Counts whole characters. Example: "éa" with off at s + 3 gives 1 + 1 = 2 units.
    for (size_t i = 0; i < n; i += seqLen(static_cast<unsigned char>(bytes[i])))
        units += unitsOfLead(static_cast<unsigned char>(bytes[i]));
    return units;
}

uint64_t LazyText::offsetOfUnit(uint64_t s, size_t units) const {
    const std::string bytes = lineBytes(s);
    // The UTF-16 result never passes the end of the line.
    if (UnitSize(enc_) == 2) return s + std::min<uint64_t>(uint64_t(units) * 2, bytes.size());
    if (enc_ == TextEncoding::Cp1252 || !IsValidUtf8(bytes)) return s + std::min<uint64_t>(units, bytes.size());
    size_t i = 0, u = 0;
    // The inverse walk: units 1 on "éa" stops at byte 2.
    while (i < bytes.size() && u < units) {
        u += unitsOfLead(static_cast<unsigned char>(bytes[i]));
        i += seqLen(static_cast<unsigned char>(bytes[i]));
    }
    return s + std::min(i, bytes.size());
}

bool LazyText::indexStep(size_t budget) {
    if (indexDone_ || !isOpen()) return true;
    // The extra kMaxLineBytes + 4 let a line starting just before the budget finish within this
    // read.
    const uint64_t want = std::min<uint64_t>(size() - indexPos_, budget + kMaxLineBytes + 4);
    indexBuf_.resize(static_cast<size_t>(want));
    indexBuf_.resize(file_.readAt(indexPos_, indexBuf_.data(), indexBuf_.size()));
    // A short read means the file shrank since it was opened: its end is here.
    const bool atEof = indexPos_ + indexBuf_.size() >= size() || indexBuf_.size() < want;
    size_t at = 0;
    // Pieces start only below the budget unless the end is in the buffer, so each step ends on a
    // line start.
    while (at < indexBuf_.size() && (at < budget || atEof)) {
        Piece p = scanPiece(indexBuf_.data() + at, indexBuf_.size() - at, atEof);
        // A line crossing the buffer's end is left for the next step, which starts at its
        // beginning.
        if (!p.complete || p.next == 0) break;
        at += p.next;
        ++indexLines_;
        if (indexLines_ % kIndexStride == 0) marks_.push_back(indexPos_ + at);
    }
    indexPos_ += at;
    // An empty read also ends indexing, so a shrunken file cannot make steps repeat forever.
    if (indexPos_ >= size() || indexBuf_.empty()) indexDone_ = true;
    if (indexDone_) {
        indexBuf_.clear();
        indexBuf_.shrink_to_fit();
    }
    return indexDone_;
}

uint64_t LazyText::lineCount() const {
    // Even an empty file counts as one line.
    if (indexDone_) return std::max<uint64_t>(indexLines_, 1);
    // Average bytes per indexed line, or 80 before any line is indexed. Example: 12500 lines over
    // 1000000 bytes give 80, so 8000000 bytes left add 100000 lines, rounded up.
    const uint64_t avg = indexLines_ ? std::max<uint64_t>(1, (indexPos_ - textStart_) / indexLines_) : 80;
    return indexLines_ + (size() - indexPos_ + avg - 1) / avg;
}

uint64_t LazyText::lineNumberOf(uint64_t s) const {
    if (s < indexPos_ || indexDone_) {
        // upper_bound minus one is the last mark at or before s; from it, the loop counts lines
        // exactly.
        auto it = std::upper_bound(marks_.begin(), marks_.end(), s);
        const size_t k = static_cast<size_t>(it - marks_.begin()) - 1;
        uint64_t p = marks_[k], n = uint64_t(k) * kIndexStride;
        while (p < s && p < size()) {
            p = nextLineStart(p);
            ++n;
        }
        return n;
    }
    const uint64_t avg = indexLines_ ? std::max<uint64_t>(1, (indexPos_ - textStart_) / indexLines_) : 80;
    // The estimate is clamped to the last line's number.
    return std::min(lineCount() - 1, indexLines_ + (s - indexPos_) / avg);
}

uint64_t LazyText::lineStartOfNumber(uint64_t n) const {
    if (n < indexLines_ || indexDone_) {
        n = std::min(n, lineCount() - 1);
        // k is clamped to the last mark that exists.
        const size_t k = static_cast<size_t>(std::min<uint64_t>(n / kIndexStride, marks_.size() - 1));
        uint64_t p = marks_[k];
        for (uint64_t i = uint64_t(k) * kIndexStride; i < n && p < size(); ++i) p = nextLineStart(p);
        // A walk that reaches the end maps to the last line.
        return p >= size() ? lastLineStart() : p;
    }
    const uint64_t avg = indexLines_ ? std::max<uint64_t>(1, (indexPos_ - textStart_) / indexLines_) : 80;
    const uint64_t off = indexPos_ + (n - indexLines_) * avg;
    // Beyond the index, the average gives a rough offset whose line start is returned.
    return off >= size() ? lastLineStart() : lineStartAt(off);
}

std::optional<std::pair<uint64_t, uint64_t>> LazyText::find(std::string_view utf8, uint64_t from) const {
    std::optional<std::string> enc = EncodeAs(utf8, enc_);
    // No search when the text cannot be encoded in the file's encoding, or encodes to nothing.
    if (!enc || enc->empty() || !isOpen()) return std::nullopt;
    std::string needle = *enc;
    // The needle is folded once; eq folds only the file's byte.
    for (char& c : needle) c = static_cast<char>(fold(static_cast<unsigned char>(c)));
    const size_t u = UnitSize(enc_);
    auto eq = [](char a, char b) { return fold(static_cast<unsigned char>(a)) == static_cast<unsigned char>(b); };
    std::string buf;
    uint64_t at = std::max(from, textStart_);
    // A UTF-16 search starts on a unit boundary.
    if (u == 2 && (at - textStart_) % 2) ++at;
    while (at < size()) {
        buf.resize(static_cast<size_t>(std::min<uint64_t>(kFindChunk + needle.size(), size() - at)));
        buf.resize(file_.readAt(at, buf.data(), buf.size()));
        // Fewer bytes than the needle can hold no match.
        if (buf.size() < needle.size()) break;
        for (auto it = buf.begin();;) {
            it = std::search(it, buf.end(), needle.begin(), needle.end(), eq);
            if (it == buf.end()) break;
            const uint64_t hit = at + static_cast<uint64_t>(it - buf.begin());
            // A UTF-16 hit at an odd offset straddles two units, so the search goes on one byte
            // later.
            if (u == 1 || (hit - textStart_) % 2 == 0) return std::make_pair(hit, hit + needle.size());
            ++it;
        }
        if (at + buf.size() >= size()) break;
        // The next chunk overlaps this one by needle.size() - 1 bytes, so a match across the
        // border is still found; for UTF-16 the start is aligned down.
        at += buf.size() - needle.size() + 1;
        if (u == 2 && (at - textStart_) % 2) --at;
    }
    return std::nullopt;
}

std::string LazyText::textOf(uint64_t from, uint64_t to, uint64_t maxBytes, bool* cut) const {
    from = std::max(from, textStart_);
    to = std::min(to, size());
    if (cut) *cut = false;
    std::string out;
    if (from >= to) return out;
    // Caps the range at maxBytes and reports the cut.
    if (to - from > maxBytes) {
        to = from + maxBytes;
        if (cut) *cut = true;
    }
    std::string raw(static_cast<size_t>(to - from), '\0');
    raw.resize(file_.readAt(from, raw.data(), raw.size()));
    const size_t u = UnitSize(enc_);
    // Only a range ending before the file's end is trimmed.
    if (to < size()) {
        // A cut never ends inside a character.
        if (u == 2) raw.resize(raw.size() & ~size_t(1));
        else if (enc_ != TextEncoding::Cp1252)
            for (size_t k = raw.size(), back = 0; k > 0 && back < 4; --k, ++back) {
                // Skips continuation bytes from the end, up to 4 bytes back. A lead byte whose
                // sequence needs more bytes than remain is dropped with its tail. Example: a
                // trailing E2 82 needs 3 bytes, has 2, and both go.
                const auto c = static_cast<unsigned char>(raw[k - 1]);
                if (isCont(c)) continue;
                if (c >= 0x80 && seqLen(c) > raw.size() - (k - 1)) raw.resize(k - 1);
                break;
            }
    }
    std::string text;
    if (u == 2) {
        AppendDecoded(text, raw, enc_);
    } else {
        // Line by line, as the view decodes them.
        text.reserve(raw.size());
        // Each slice ends just after a terminator, or at the end of raw.
        for (size_t i = 0; i < raw.size();) {
            size_t e = raw.find(crLines_ ? '\r' : '\n', i);
            e = e == std::string::npos ? raw.size() : e + 1;
            AppendDecoded(text, std::string_view(raw).substr(i, e - i), enc_);
            i = e;
        }
    }
    out.reserve(text.size());
    // CRLF becomes LF, and a lone CR becomes LF, so the result has only LF line ends.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') out += text[i];
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    return out;
}

} // namespace dr::roll
