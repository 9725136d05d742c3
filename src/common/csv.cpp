#include "common/csv.h"

#include <array>

namespace dr {

namespace {
// The bytes that make a field need quotes, looked up in one pass (a field
// is short: one table look-up a byte beats four searches).
constexpr std::array<bool, 256> kSpecial = [] {
    std::array<bool, 256> t{};
    t[','] = t['"'] = t['\r'] = t['\n'] = true;
    return t;
}();

bool needsQuotes(std::string_view field) {
    for (unsigned char c : field)
        if (kSpecial[c]) return true;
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

void appendCsvField(std::string& out, std::string_view field, CsvQuote quote, CsvText text) {
    const bool neutralise = text == CsvText::Neutralised && csvLooksLikeFormula(field);
    const bool quoted = quote == CsvQuote::Always || neutralise || needsQuotes(field);
    if (!quoted) {
        out.append(field);
        return;
    }
    out += '"';
    if (neutralise) out += '\'';
    size_t from = 0;
    for (size_t q = field.find('"'); q != std::string_view::npos; q = field.find('"', q + 1)) {
        out.append(field.substr(from, q + 1 - from));
        out += '"';
        from = q + 1;
    }
    out.append(field.substr(from));
    out += '"';
}

} // namespace dr
