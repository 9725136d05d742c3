#pragma once
// Parts of a program built as shared modules of their own (the windows and
// their libraries), loaded only when they are needed, so a command line run
// does not pay for them.
#include <string>
#include <vector>

namespace dr {

// Opens the first of `paths` that exists and returns the address of
// `symbol` in it; nullptr with `why` set (every place looked at, or the
// loader's reason) when none has it. A module stays loaded until the end.
void* loadModuleSymbol(const std::vector<std::string>& paths, const char* symbol, std::string& why);

} // namespace dr
