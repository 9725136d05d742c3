#pragma once
// Tags (the rows' check boxes) set by hand, by selection, by folder and by
// type; inverting them; removing rows from the list; and what the tag menus
// show. Every change is one pass over the rows with one notification.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dirroll/core/main_model.h"

namespace dr::roll {

// Ctrl+T / Ctrl+U: every row.
void TagAllRows(MainModel& m, bool on);
// Ctrl+I.
void InvertAllTags(MainModel& m);
// The selected rows (positions); others keep their tags.
void TagRows(MainModel& m, const std::vector<size_t>& rows, bool on);

// Tags the rows of a folder and of the folders below it. A trailing '*' is
// dropped; the folder matches the start of a row's Path at a folder
// boundary ("/data/pro" is no prefix of "/data/projects/"). An empty text
// matches the rows without a folder.
void TagUntagByPath(MainModel& m, std::string text, bool on);
bool PathTextMatches(std::string_view folder, std::string_view rowPath);

// Tags the rows of a type. A trailing '*' makes the rest a prefix ("*" alone:
// every row); otherwise a text of three or more letters is a prefix ("HTM"
// also tags "HTML") and a shorter one must match exactly ("C" tags no "CSV").
// An empty text tags the rows without a type.
void TagUnTagByXTN(MainModel& m, std::string text, bool on);
bool TypeTextMatches(std::string_view text, std::string_view rowType);

// The type text of the list's pop-up menu for a row's Type: the part after
// its first '.', at most three characters, upper case; "" for no type.
std::string RowTypeText(std::string_view rowType);
// The type text of a pattern of the pattern list: the three characters after
// its first '.' (or its first three), upper case ("*.*" gives "*").
std::string PatternTypeText(std::string_view pattern);

// Ctrl+D (tagged = true) and Ctrl+E (tagged = false): removes those rows
// from the list in one pass; files on disk are not touched. Returns how many.
size_t RemoveRowsByTag(MainModel& m, bool tagged);
// Removes the rows for which pred is true, taking their sizes and count from
// the totals (never below zero). No status update.
size_t RemoveRowsWhere(MainModel& m, const std::function<bool(size_t)>& pred);

// What the Tags, Search and Listing menus enable when they open.
struct TagMenuState {
    bool anyTagged = false;      // the entries that need tags
    bool clearExcluded = false;  // "Clear Excluded Path List and Refresh"
};
TagMenuState UpdateTagMenus(const MainModel& m);

// The four tag captions of the list's pop-up menu for a row.
struct ListPopupTags {
    std::string tagPath, untagPath, tagType, untagType;
    bool untagEnabled = false;
};
ListPopupTags ListPopupTagsFor(const MainModel& m, size_t row);

} // namespace dr::roll
