#pragma once
// The specification panel's commands (frmFiles' side panel): the two chooser
// buttons, "Exclude / Remove this directory", the exclusion list's menu, the
// file list's "Exclude this directory from the List" and drops onto lstPath.
// Every change is saved into the current profile and refreshes the list
// unless "&Pause AutoRefresh" is ticked.
#include <string>
#include <vector>

#include "dirroll/core/main_model.h"

namespace dr::roll {

// The item lstAllPaths holds after a saved list was shown: not a folder.
extern const char* const kUsingSavedList; // "[using Saved Dirroll]"
bool IsActualFolder(const std::string& entry);

// Saves the current profile after a panel change. Its own date lines stay
// unless the window's dates differ from what they give; with no current
// profile, Save Current Profile asks for a name.
void SavePanelChange(MainModel& w);
// Runs Refresh, or says in panel 3 that it was paused.
void RefreshUnlessPaused(MainModel& w);

// After a chooser closed: OK takes its side file into the list (Paths or
// Patterns), saves and refreshes; Cancel changes nothing.
void ChooserClosed(MainModel& w, SpecPart list, bool ok);

// "Exclude / Remove this directory" from lstPath (the entry goes) or from
// lstAllPaths (the folder, with a trailing '/', becomes an exclusion).
void RemovePathEntry(MainModel& w, size_t index);
void ExcludeActualFolder(MainModel& w, size_t index);
// mnuPExcl.
void ClearExclusions(MainModel& w);
void AddWildCardExclusion(MainModel& w);
// The file list's "Exclude this directory from the List" for a row's folder.
void ExcludeRowFolder(MainModel& w, const std::string& folder);
// The box of cmdAllPaths when no folder is chosen.
void ShowActualPathsInfo();
// The text of the Exclude box that names the shortcut.
std::string ExcludedDirectoryText(const std::string& folder);

// Something dropped onto lstPath: a local file or folder, or a text (any
// other URL counts as text and goes to the log).
struct DroppedItem {
    std::string text;   // a local path, or the text
    bool isPath = false;
    bool isDir = false;
};
// Adds the folders, skipping those already listed; writes ff_paths.lis and
// saves the profile; the list is not refreshed. How many were added.
int DropOnPaths(MainModel& w, const std::vector<DroppedItem>& items);

} // namespace dr::roll
