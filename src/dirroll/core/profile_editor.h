#pragma once
// The profile editor (frmEditProfile) as data, the profile-name rules, and
// the two ways the main window opens the editor: "..." and New Profile.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dirroll/core/main_model.h"

namespace dr::roll {

// ---- Profile names ------------------------------------------------------------------

// The name with blanks trimmed, or nullopt (why says it) when it would write
// outside the program folder or break a line: '/', NUL, CR, LF, "." and "..".
std::optional<std::string> CheckProfileName(const std::string& name, std::string* why = nullptr);
// The profile file of a checked name: an existing file whose name matches in
// any case ("photos" finds Photos.pro), else program folder + name + ".pro".
std::string ProfilePathFor(const std::string& name);

// The date lines of a profile file ("" for a line it lacks); nullopt when unreadable.
struct ProfileDateLines {
    std::string start, end;
};
std::optional<ProfileDateLines> ReadProfileDateLines(const std::string& path);
// The dates a profile's two lines give: a day count back to today, or two
// fixed dates (anyDates when they span what "any dates" means); nullopt when
// they cannot be read.
struct DateSpan {
    DateTime from, to;
    std::optional<int> days; // set for a relative range
    bool anyDates = false;
};
std::optional<DateSpan> DatesOfLines(const ProfileDateLines& lines);
// The exclusion texts (~ lines) of a profile file; none when it is missing.
std::vector<std::string> ReadProfileExclusions(const std::string& path);

// ---- The editor ------------------------------------------------------------------------

class ProfileEditor {
public:
    enum DateMode { Fixed = 0, Relative = 1 };

    std::string name;                   // txtProfileName
    SortedList paths;                   // lstPath
    SortedList patterns;                // lstXtn
    bool anyDate = true;                // chkAnyDate
    DateMode mode = Fixed;              // optDate
    DateTime from, to;                  // DTPicker1(0), DTPicker1(1)
    std::string goBack = "7";           // cmbGoBack

    // Load: the lists from the side files, the name given, and the dates of
    // that profile's file; a profile without one starts with any dates.
    void load(const MainModel& w, const std::string& profileName);
    // chkAnyDate ticked: fixed 01/01/1984 to 12/12/2099.
    void setAnyDate(bool on);
    // After a chooser's OK: the list again from its side file.
    void reloadPaths();
    void reloadPatterns();

    // The date lines the editor saves; nullopt (after a box) when the day count
    // is not a whole number.
    std::optional<ProfileDateLines> dateLines() const;
    // cmdSave: checks the name, asks before overwriting, writes the profile
    // (keeping the ~ lines of the file it replaces). True when saved: the
    // editor closes with savedName set.
    bool save();
    std::string savedName;

private:
    void applyDateLines(const ProfileDateLines& lines);
};

// The whole number of days in a cmbGoBack text (blanks trimmed); nullopt otherwise.
std::optional<int> DaysBack(const std::string& text);

// The dialog as the window shows it: runs the editor modally, true after Save.
using EditorDialog = std::function<bool(ProfileEditor&)>;

// "...": edits the current profile; after Save the main window takes the
// side files and the profile is scanned afresh. Cancel puts the side files
// back as the main window has them.
void EditProfileCommand(MainModel& w, const EditorDialog& dialog);
// New Profile: empty lists, then the editor named "New Profile".
void NewProfileCommand(MainModel& w, const EditorDialog& dialog);
// Runs a profile that was just saved: its list is scanned, not taken from
// the saved list of before.
void RunSavedProfile(MainModel& w, const std::string& name);

} // namespace dr::roll
