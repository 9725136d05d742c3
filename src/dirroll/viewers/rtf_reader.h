#pragma once
// A small reader of rich-text files: the text with its paragraphs, line
// breaks and tabs, bold, italic, underline and font size, special characters
// (\'hh in Windows-1252, \uN, dashes, quotes, bullets). Tables of fonts,
// colours and styles, pictures, objects, headers, footers and every group
// marked \* are skipped, so what is left is the text a reader sees.
#include <string>
#include <string_view>
#include <vector>

namespace dr::roll {

struct RtfRun {
    std::string text; // UTF-8; '\t' for tabs, U+2028 for line breaks
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 0; // font size in half points; 0 when the file gives none
};

struct RtfParagraph {
    std::vector<RtfRun> runs;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    std::string plainText() const; // paragraphs joined with '\n'
};

// Whether the bytes start like a rich-text file ("{\rtf").
bool LooksLikeRtf(std::string_view head);
RtfDocument ReadRtf(std::string_view bytes);

} // namespace dr::roll
