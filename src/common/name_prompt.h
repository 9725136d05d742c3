#pragma once
// The prologue of every command that opens or saves a file the user names.
#include <string>

namespace dr {

// The save (open) dialog titled `title`, opened in the program folder with
// "*." + ext offered as the name and ext as the default extension. Returns the
// chosen path, or "" when the user cancels, answers nothing or accepts the
// offered pattern itself (bare or in a folder), which names no file.
// With AddExt::No a name typed without an extension is kept as typed.
enum class AddExt : bool { No, Yes };
std::string AskSaveName(const std::string& title, const std::string& ext, const std::string& filter,
                        AddExt addExt = AddExt::Yes);
std::string AskOpenName(const std::string& title, const std::string& ext, const std::string& filter);

} // namespace dr
