/*
 * Handles the specification panel's commands. Each one edits a window list (lstPath, lstXtn or
 * lvExclude) and announces it with changed(). It then writes the matching side file or the
 * excluded-paths file, saves the current profile through SavePanelChange and refreshes through
 * RefreshUnlessPaused. DropOnPaths does not refresh; it asks for a refresh in status panel 3
 * instead. SavePanelChange keeps a profile's own S/E lines whenever they still give the dates the
 * window shows.
 */
#include "dirroll/core/profile_panel.h"

#include <algorithm>

#include "common/format.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/choosers.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/profile_editor.h"
#include "dirroll/core/profiles.h"

namespace dr::roll {

const char* const kUsingSavedList = "[using Saved Dirroll]";

// The entry is trimmed before comparing, so a blank entry or the marker with blanks around it is
// not a folder either.
bool IsActualFolder(const std::string& entry) {
    const std::string t = Trim(entry);
    return !t.empty() && t != kUsingSavedList;
}

void SavePanelChange(MainModel& w) {
    const std::string current = w.profileText();
    if (current.empty()) {
        FileSaveProfile(w);
        return;
    }
    const std::string path = ProfilePathFor(current);
    // Starts from the date lines derived from the window's own date controls.
    auto lines = DateLinesFor(w);
    // A profile of "the last 14 days" has no entry in the date-range choice;
    // its own lines stay while the window shows the dates they give.
    if (FileExists(path)) {
        if (std::optional<ProfileDateLines> own = ReadProfileDateLines(path)) {
            const std::optional<DateSpan> d = DatesOfLines(*own);
            // Only the dates are compared, not the times. Example: a saved "S14"/"Etoday" profile,
            // shown as 14 days ago to today, keeps its relative lines instead of being frozen into
            // two fixed dates.
            if (d && d->from.dateOnly() == w.dtFrom.dateOnly() && d->to.dateOnly() == w.dtTo.dateOnly())
                lines = {own->start, own->end};
        }
    }
    SaveProfile(w, path, lines.first, lines.second);
}

void RefreshUnlessPaused(MainModel& w) {
    // While paused there is no refresh; panel 3 says so instead.
    if (w.menus.pauseAutoRefresh) w.setStatus(3, "AUTOREFRESH IS TURNED OFF - Dirroll has not been refreshed");
    else RefreshCommand(w);
}

void ChooserClosed(MainModel& w, SpecPart list, bool ok) {
    if (!ok) return; // the side file is as it was, and so is the list
    // Any list other than Paths is taken to be Patterns.
    if (list == SpecPart::Paths) w.lstPath.assign(ReadSideFile("ff_paths.lis"));
    else w.lstXtn.assign(ReadSideFile("ff_specs.lis"));
    w.changed(list);
    SavePanelChange(w);
    RefreshUnlessPaused(w);
}

void RemovePathEntry(MainModel& w, size_t index) {
    // An index past the end is ignored.
    if (index >= w.lstPath.size()) return;
    w.lstPath.removeAt(index);
    w.changed(SpecPart::Paths);
    // The side file is rewritten so the next chooser starts from the shortened list.
    WriteSideFile("ff_paths.lis", w.lstPath.items());
    SavePanelChange(w);
    RefreshUnlessPaused(w);
}

namespace {
// Adds an exclusion text once; false when it was there already.
bool addExclusion(MainModel& w, const std::string& text) {
    // The text must match exactly, letter case included. A duplicate changes nothing and tells no
    // listener.
    if (std::find(w.lvExclude.begin(), w.lvExclude.end(), text) != w.lvExclude.end()) return false;
    w.lvExclude.push_back(text);
    w.changed(SpecPart::Exclusions);
    return true;
}

void exclusionsChanged(MainModel& w) {
    // Writes the whole list, which by default lands in the program folder's ExcludedPaths.txt.
    WriteListFile(w.excludedPathsPath(), w.lvExclude);
    SavePanelChange(w);
    RefreshUnlessPaused(w);
}

// A folder whose name holds a line break cannot be kept in the profile's
// one-line-per-entry files: say so instead of losing it at the next save.
bool refusedForLineBreak(const std::string& folder, const char* caption) {
    if (!HasLineBreak(folder)) return false;
    WriteLogLine("Folder with a line break not excluded: " + FlattenLineBreaks(folder), 0);
    rt().host->message(LineBreakRefusal(folder), caption, Buttons::OK, Icon::Exclamation);
    return true;
}
} // namespace

void ExcludeActualFolder(MainModel& w, size_t index) {
    // An index past the end, or an entry that is blank or the saved-list marker, is ignored.
    if (index >= w.lstAllPaths.size() || !IsActualFolder(w.lstAllPaths[index])) return;
    if (refusedForLineBreak(w.lstAllPaths[index], "Excluding Directory from List")) return;
    // With its trailing '/', /data/back leaves /data/backup alone.
    addExclusion(w, WithTrailingSlash(Trim(w.lstAllPaths[index])));
    exclusionsChanged(w);
}

void ClearExclusions(MainModel& w) {
    // exclusionsChanged then writes the now-empty list to the file.
    w.lvExclude.clear();
    w.changed(SpecPart::Exclusions);
    exclusionsChanged(w);
}

void AddWildCardExclusion(MainModel& w) {
    const std::optional<std::string> answer = rt().host->inputBox(
        "This option allows you to add any text to the list\r\n"
        "of excluded paths, so any path containing the text\r\n"
        "will be excluded.\r\n"
        "\r\n"
        "E.g.  adding /backup/ will exclude the following paths\r\n"
        "/backup/\r\n"
        "/home/me/Documents/backup/\r\n"
        "\r\n"
        "but will NOT exclude /home/dev/src/backupfiles/\r\n"
        "\r\n"
        "Enter the text to be excluded. (or press cancel to return)\r\n",
        "Adding Text to be Excluded", "/deleted/");
    // A blank text would exclude every path that holds a blank.
    if (!answer || Trim(*answer).empty()) return;
    if (HasLineBreak(*answer)) {
        rt().host->message(LineBreakRefusal(*answer), "Adding Text to be Excluded", Buttons::OK, Icon::Exclamation);
        return;
    }
    // A duplicate text is not added again, yet it still enables the clear option, notifies, saves
    // and refreshes.
    addExclusion(w, *answer);
    w.clearExcludedEnabled = true;
    // Announced again so listeners see clearExcludedEnabled change.
    w.changed(SpecPart::Exclusions);
    exclusionsChanged(w);
}

std::string ExcludedDirectoryText(const std::string& folder) {
    return "You have chosen to exclude the directory\r\n" + folder +
           "\r\nTo view all excluded directories, choose view file Spec panel\r\n"
           "from the Options menu (or press F12).\r\n\r\n"
           "To clear the list of excluded directories, press <CTRL><SHFT><F2>";
}

void ExcludeRowFolder(MainModel& w, const std::string& folder) {
    // A blank folder is ignored.
    if (Trim(folder).empty() || refusedForLineBreak(folder, "Excluding Directory from List")) return;
    const std::string text = WithTrailingSlash(Trim(folder));
    addExclusion(w, text);
    // The explanatory box appears only while the clear option is still disabled, so only the first
    // exclusion shows it.
    if (!w.clearExcludedEnabled) {
        w.clearExcludedEnabled = true;
        w.changed(SpecPart::Exclusions);
        rt().host->message(ExcludedDirectoryText(text), "Excluding Directory from List", Buttons::OK,
                           Icon::Information);
    }
    SavePanelChange(w);
    RefreshUnlessPaused(w);
}

void ShowActualPathsInfo() {
    rt().host->message("This is the complete list of paths after expanding\r\n"
                       "any wildcards '*' in the list of folders above.\r\n\r\n"
                       "To exclude any of these paths, select it from the list\r\n"
                       "and click this button again or right mouse click to show the menu",
                       "What is the List of 'Actual' Paths", Buttons::OK, Icon::Information);
}

int DropOnPaths(MainModel& w, const std::vector<DroppedItem>& items) {
    int added = 0;
    for (const DroppedItem& it : items) {
        // Text drops are only logged; they never change the list.
        if (!it.isPath) {
            WriteLogLine("Text dropped to lstPath listbox  '" + FlattenLineBreaks(it.text), 0);
            continue;
        }
        const std::string folder = DroppedFolder(it.text, it.isDir);
        // An item that gives no folder is skipped silently.
        if (folder.empty()) continue;
        if (HasLineBreak(folder)) {
            WriteLogLine("Folder with a line break not added: " + FlattenLineBreaks(folder), 0);
            rt().host->message(LineBreakRefusal(folder), "Adding a Folder", Buttons::OK, Icon::Exclamation);
            continue;
        }
        // SameFolder decides whether the folder is already listed, so a drop can add at most one
        // copy.
        const bool listed = std::any_of(w.lstPath.begin(), w.lstPath.end(),
                                        [&](const std::string& p) { return SameFolder(p, folder); });
        if (listed) continue;
        w.lstPath.add(folder);
        ++added;
    }
    // If nothing was added, nothing is announced, saved or written to the status bar.
    if (added == 0) return 0;
    w.changed(SpecPart::Paths);
    // The side file too, so a chooser opened next starts from the drop.
    WriteSideFile("ff_paths.lis", w.lstPath.items());
    SavePanelChange(w);
    // The list is not rescanned here; panel 3 asks the user to refresh.
    w.setStatus(3, "FOLDER LIST HAS CHANGED - Click the Refresh Button");
    return added;
}

} // namespace dr::roll
