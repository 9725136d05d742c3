/*
 * Keeps, for each display mode, a comma-separated list of file extensions stored under
 * [HowToDisplayFiles] in an ini file. load reads all the lists and remembers them. Edits go
 * through items and setItems, and save writes back only the lists that changed. The which index
 * selects the same position in kKeys, kCaptions and the lists.
 */
#include "dirroll/viewers/file_type_lists.h"

#include "common/format.h"
#include "common/ini.h"

namespace dr::roll {

namespace {
constexpr const char* kSection = "HowToDisplayFiles";
}

const std::array<const char*, FileTypeLists::kCount> FileTypeLists::kKeys = {"Text",    "Picture", "Web",
                                                                              "Strings", "OLE",     "Details"};
const std::array<const char*, FileTypeLists::kCount> FileTypeLists::kCaptions = {
    "View as Text",          "View as Pictures", "View as HTML", "View String contents only",
    "View as OLE object (Doc, Xls)", "View File Details only"};

void FileTypeLists::load(const std::string& iniPath) {
    // Both copies start equal, so a save after a load with no edits writes nothing.
    for (int i = 0; i < kCount; ++i) lists_[i] = loaded_[i] = ReadIniValue(iniPath, kSection, kKeys[i]);
}

// Returns the number of keys written.
int FileTypeLists::save(const std::string& iniPath) const {
    int written = 0;
    for (int i = 0; i < kCount; ++i) {
        if (lists_[i] == loaded_[i]) continue;
        WriteIniValue(kSection, kKeys[i], lists_[i], iniPath);
        ++written;
    }
    return written;
}

std::vector<std::string> FileTypeLists::items(int which) const { return SplitListItems(lists_[which]); }

void FileTypeLists::setItems(int which, const std::vector<std::string>& items) { lists_[which] = JoinListItems(items); }

// typed may hold several extensions separated by commas, so "jpg, *.png" adds "JPG" and "PNG". The
// list is rewritten only when at least one piece survives normalisation.
bool FileTypeLists::add(int which, std::string_view typed) {
    std::vector<std::string> now = items(which);
    bool any = false;
    for (const std::string& piece : SplitListItems(typed)) {
        std::string ext = NormalizeExtension(piece);
        if (ext.empty()) continue;
        now.push_back(ext);
        any = true;
    }
    if (any) setItems(which, now);
    return any;
}

void FileTypeLists::remove(int which, size_t index) {
    std::vector<std::string> now = items(which);
    // An index past the end changes nothing.
    if (index >= now.size()) return;
    now.erase(now.begin() + static_cast<std::ptrdiff_t>(index));
    setItems(which, now);
}

// " *.jpg " and ".JPG" both become "JPG"; only one leading "*." or "." is stripped.
std::string NormalizeExtension(std::string_view typed) {
    std::string s = TrimWhite(typed);
    if (s.rfind("*.", 0) == 0) s.erase(0, 2);
    else if (s.rfind('.', 0) == 0) s.erase(0, 1);
    return UCase(TrimWhite(s));
}

// Every item, the last included, is followed by a comma, and empty items are skipped:
// {"JPG","PNG"} gives "JPG,PNG,".
std::string JoinListItems(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& i : items)
        if (!i.empty()) out += i + ",";
    return out;
}

std::vector<std::string> SplitListItems(std::string_view list) {
    std::vector<std::string> out;
    size_t at = 0;
    // The <= visits the piece after a trailing comma, and empty pieces are dropped, so "JPG,,PNG,"
    // splits into {"JPG","PNG"}.
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string_view::npos) comma = list.size();
        std::string piece = TrimWhite(list.substr(at, comma - at));
        if (!piece.empty()) out.push_back(std::move(piece));
        at = comma + 1;
    }
    return out;
}

} // namespace dr::roll
