#pragma once
// Words for /bin/sh scripts we write (the automode script, batch scripts).
#include <string>
#include <string_view>

namespace dr {

// The word in single quotes, each ' written as '\'' , so that nothing in it
// ($, backticks, blanks, globs, line breaks) means anything to the shell.
std::string ShellQuote(std::string_view s);
// The same, appended to out.
void appendShellQuoted(std::string& out, std::string_view s);

} // namespace dr
