#pragma once
// The engine of the large-file text view: a file of any size shown at once by
// reading only what is on screen. Reads go through a small cache of blocks;
// a sparse index of line starts is built while the window is idle and makes
// line numbers exact where it reaches; beyond it they are estimated from the
// average line length so far, and the end of the file is found from the end.
//
// Lines end at LF (a CR before it is dropped) or, in files without any LF in
// their first block, at CR. Lines longer than kMaxLineBytes are shown as
// pieces of that length, so one endless line never has to be read whole.
// Positions are byte offsets of the file.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dirroll/viewers/text_decode.h"
#include "dirroll/viewers/user_file.h"

namespace dr::roll {

class LazyText {
public:
    static constexpr size_t kBlockBytes = 64 * 1024;
    static constexpr size_t kCacheBlocks = 32; // 2 MB
    static constexpr size_t kMaxLineBytes = 16 * 1024;
    static constexpr size_t kIndexStride = 1024; // lines between two index marks

    LazyText() = default;
    LazyText(const LazyText&) = delete;
    LazyText& operator=(const LazyText&) = delete;

    // False (and empty) when the path is no readable regular file.
    bool open(const std::string& path);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    uint64_t size() const { return file_.size(); }
    TextEncoding encoding() const { return enc_; }
    uint64_t textStart() const { return textStart_; } // after the byte-order mark

    // Line navigation; a line start is textStart() or the offset after a line
    // end or a piece cut. The end of the file (size()) follows the last line.
    uint64_t nextLineStart(uint64_t lineStart) const;
    uint64_t prevLineStart(uint64_t lineStart) const;
    uint64_t lineStartAt(uint64_t offset) const; // the start of the line holding offset
    uint64_t lastLineStart() const { return lineStartAt(size() > textStart_ ? size() - 1 : textStart_); }
    // The line's text as UTF-8, without its line end.
    std::string lineText(uint64_t lineStart) const;
    // The raw bytes of the line without its end.
    std::string lineBytes(uint64_t lineStart) const;

    // UTF-16 code units (as a window counts characters) of the line's text
    // up to byte offset, and back.
    size_t unitsBefore(uint64_t lineStart, uint64_t offset) const;
    uint64_t offsetOfUnit(uint64_t lineStart, size_t units) const;

    // Builds the index from where it stopped, reading about `budget` bytes.
    // True when the whole file is indexed.
    bool indexStep(size_t budget = 4 << 20);
    bool indexed() const { return indexDone_; }
    // Lines in the file: exact once indexed, estimated before.
    uint64_t lineCount() const;
    // The number (from 0) of the line at lineStart, and the start of line n
    // (both exact inside the indexed part, estimated beyond it).
    uint64_t lineNumberOf(uint64_t lineStart) const;
    uint64_t lineStartOfNumber(uint64_t n) const;

    // The first occurrence of the UTF-8 text at or after byte offset `from`,
    // letters compared without regard to case (A to Z); [start, end) bytes.
    std::optional<std::pair<uint64_t, uint64_t>> find(std::string_view utf8, uint64_t from) const;

    // The text of the bytes [from, to), at most maxBytes of them, as UTF-8
    // with LF line ends. `cut` tells whether maxBytes cut it.
    std::string textOf(uint64_t from, uint64_t to, uint64_t maxBytes, bool* cut = nullptr) const;

    // Blocks read from the disk so far (for tests and the benchmark).
    uint64_t blockReads() const { return blockReads_; }

private:
    struct Piece {
        size_t textEnd = 0; // relative to the piece start
        size_t next = 0;    // relative start of the next line
        bool complete = false;
    };
    // The line starting at buf[0]; `atEof` when buf ends where the file does.
    Piece scanPiece(const char* buf, size_t avail, bool atEof) const;
    Piece pieceAt(uint64_t lineStart) const;
    // Copies [off, off + n) into out (less at the end of the file).
    void read(uint64_t off, size_t n, std::string& out) const;
    const std::string& block(uint64_t index) const;
    // The offset of the last line end unit before `before` and after `floor`; nullopt when none.
    std::optional<uint64_t> lastTerminator(uint64_t floor, uint64_t before) const;

    UserFile file_;
    TextEncoding enc_ = TextEncoding::Utf8;
    bool crLines_ = false;
    uint64_t textStart_ = 0;

    struct Cached {
        uint64_t index = UINT64_MAX;
        uint64_t used = 0;
        std::string bytes;
    };
    mutable std::vector<Cached> cache_;
    mutable uint64_t tick_ = 0;
    mutable uint64_t blockReads_ = 0;

    std::vector<uint64_t> marks_; // marks_[k]: start of line k * kIndexStride
    uint64_t indexPos_ = 0;       // a line start: everything before it is indexed
    uint64_t indexLines_ = 0;     // lines before indexPos_
    bool indexDone_ = false;
    std::string indexBuf_;
};

} // namespace dr::roll
