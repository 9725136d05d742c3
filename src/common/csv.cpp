#include "common/csv.h"

namespace dr {

bool csvLooksLikeFormula(std::string_view field) {
    if (field.empty()) return false;
    switch (field.front()) {
    case '=': case '+': case '-': case '@': case '\t': case '\r': return true;
    default: return false;
    }
}

void appendCsvField(std::string& out, std::string_view field, CsvQuote quote, CsvText text) {
    const bool neutralise = text == CsvText::Neutralised && csvLooksLikeFormula(field);
    const bool quoted = quote == CsvQuote::Always || neutralise ||
                        field.find_first_of(",\"\r\n") != std::string_view::npos;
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
