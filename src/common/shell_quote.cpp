/*
 * Single-quotes a word for /bin/sh; each embedded quote closes, escapes and reopens the quote, so
 * it's becomes 'it'\''s'.
 */
#include "common/shell_quote.h"

namespace dr {

void appendShellQuoted(std::string& out, std::string_view s) {
    out += '\'';
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    out += '\'';
}

std::string ShellQuote(std::string_view s) {
    std::string out;
    out.reserve(s.size() + 2);
    appendShellQuoted(out, s);
    return out;
}

} // namespace dr
