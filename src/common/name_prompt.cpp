/*
 * Shows the host's open or save dialog in the program folder, offering "*." + ext, and returns the
 * chosen path or "". Both entry points go through askName; the open dialog always sets the default
 * extension.
 */
#include "common/name_prompt.h"

#include <optional>

#include "common/host.h"
#include "common/runtime.h"
#include "common/text.h"

namespace dr {

static std::string askName(bool save, const std::string& title, const std::string& ext, const std::string& filter,
                           AddExt addExt) {
    FileDialogRequest req;
    req.title = title;
    req.startFolder = rt().programFolder;
    req.fileName = "*." + ext;
    if (addExt == AddExt::Yes) req.defaultExt = ext;
    req.filter = filter;
    std::optional<std::string> chosen = save ? host().saveFileDialog(req) : host().openFileDialog(req);
    if (!chosen || chosen->empty() || *chosen == req.fileName || ExtractFileName(*chosen) == req.fileName) return "";
    return *chosen;
}

std::string AskSaveName(const std::string& title, const std::string& ext, const std::string& filter,
                        AddExt addExt) {
    return askName(true, title, ext, filter, addExt);
}

std::string AskOpenName(const std::string& title, const std::string& ext, const std::string& filter) {
    return askName(false, title, ext, filter, AddExt::Yes);
}

} // namespace dr
