#pragma once
// Comma-separated fields as spreadsheets read them (RFC 4180): a field that
// holds a comma, a double quote or a line break is enclosed in double quotes
// with its quotes doubled, so a size like 1,234 or a name with a comma stays
// one field.
#include <string>
#include <string_view>

namespace dr {

enum class CsvQuote {
    IfNeeded, // only fields that would otherwise break the row
    Always,   // every field in double quotes
};

// A text field that a spreadsheet would run as a formula (it begins with
// =, +, -, @, a tab or a CR) gets an apostrophe in front: the files we write
// are opened by double-click, where a formula runs unasked. Only for text
// columns; numbers such as a size of -1 stay numbers.
enum class CsvText { AsIs, Neutralised };

void appendCsvField(std::string& out, std::string_view field, CsvQuote quote = CsvQuote::IfNeeded,
                    CsvText text = CsvText::AsIs);

// The most bytes a field of n bytes can take: every byte a doubled quote,
// the quotes around it and the apostrophe.
constexpr size_t CsvFieldRoom(size_t n) { return 2 * n + 3; }
// The same written at o, which has room for CsvFieldRoom(field.size())
// bytes; returns the end of what was written.
char* WriteCsvField(char* o, std::string_view field, CsvQuote quote = CsvQuote::IfNeeded,
                    CsvText text = CsvText::AsIs);

// Fields one after another, each followed by a comma, written at o, which
// has room for CsvRowRoom(fields, count) bytes; returns the end.
char* WriteCsvRow(char* o, const std::string_view* fields, size_t count, CsvQuote quote = CsvQuote::IfNeeded,
                  CsvText text = CsvText::AsIs);
size_t CsvRowRoom(const std::string_view* fields, size_t count);

// True when the field would be taken for a formula.
inline bool csvLooksLikeFormula(std::string_view field) {
    if (field.empty()) return false;
    switch (field.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}

} // namespace dr
