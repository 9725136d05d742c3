/*
 * Checks profile names, finds a profile's file in the program folder and reads its S (start), E
 * (end) and ~ (exclusion) lines. ProfileEditor::load fills the editor from the side files and from
 * those date lines, which DatesOfLines reads as either a day count back to today or two fixed
 * dates. dateLines turns the editor's state back into S/E lines, and save writes them through
 * SaveProfile together with the replaced file's ~ lines. The window commands run a dialog on the
 * editor; after Save they take the side files back into the window and rescan through
 * RunSavedProfile.
 */
#include "dirroll/core/profile_editor.h"

#include <cctype>
#include <cstdio>

#include "common/format.h"
#include "common/listrules.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/choosers.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/profiles.h"

namespace dr::roll {

namespace {

// The bounds that "any dates" writes. DatesOfLines reads any span starting before 1985 and ending
// after now as any dates.
const DateTime kAnyFrom{1984, 1, 1, 0, 0, 0};
const DateTime kAnyTo{2099, 12, 12, 0, 0, 0};

// Formats as month/day/year, zero-padded: kAnyTo gives "12/12/2099".
std::string mdy(const DateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.month, t.day, t.year);
    return buf;
}

// The non-empty lines of a profile file; false when there is none.
bool profileLines(const std::string& path, std::vector<std::string>& out) {
    // With no file, out is left untouched.
    if (!FileExists(path)) return false;
    ListBox l;
    LoadFileToListBox(l, path);
    out = std::move(l.items);
    return true;
}

} // namespace

// ---- Profile names ------------------------------------------------------------------

std::optional<std::string> CheckProfileName(const std::string& name, std::string* why) {
    // The name is trimmed before it is checked, and the trimmed text is what gets returned.
    // Forbidding '/' keeps the file inside the program folder.
    const std::string t = Trim(name);
    const bool bad = t.empty() || t == "." || t == ".." || t.find('/') != std::string::npos || HasLineBreak(t);
    if (!bad) return t;
    if (why) *why = "A profile name cannot be empty, \".\" or \"..\", nor hold '/' or a line break.";
    return std::nullopt;
}

std::string ProfilePathFor(const std::string& name) {
    // Example: for name "photos" and a folder holding "Photos.pro", the names match case-blind but
    // the stems differ in case, so the file lands in other and is returned.
    const std::string wanted = name + ".pro";
    std::string exact, other;
    platform().listFolder(rt().programFolder, false, [&](const Platform::DirEntry& e) {
        std::string_view n(e.name, e.nameLen);
        // Folders are skipped, and so are names that differ from wanted other than in case.
        if (e.isDir || !iequals(n, wanted)) return true;
        // An exact match means the stem matches in case too, so only the extension may differ. The
        // callback returns false once an exact match is held.
        if (n.substr(0, name.size()) == name) exact.assign(n);
        else if (other.empty()) other.assign(n);
        return exact.empty();
    });
    const std::string found = !exact.empty() ? exact : other;
    // When nothing matches, the result is the side-file path of name + ".pro", ready for a new
    // file.
    return rt().sideFile(found.empty() ? wanted : found);
}

std::optional<ProfileDateLines> ReadProfileDateLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!profileLines(path, lines)) return std::nullopt;
    ProfileDateLines d;
    for (const std::string& l : lines) {
        if (l.empty()) continue;
        // The tag letter is read case-blind. A later S or E line replaces an earlier one.
        const char t = static_cast<char>(std::toupper(static_cast<unsigned char>(l[0])));
        if (t == 'S') d.start = l;
        if (t == 'E') d.end = l;
    }
    return d;
}

std::vector<std::string> ReadProfileExclusions(const std::string& path) {
    std::vector<std::string> lines, out;
    profileLines(path, lines);
    for (const std::string& l : lines)
        if (!l.empty() && l[0] == '~') out.push_back(l.substr(1));
    return out;
}

std::optional<int> DaysBack(const std::string& text) {
    const std::string t = Trim(text);
    // At most five digits, so n stays within 99999 and cannot overflow int. "  14 " gives 14,
    // while "7d" and "-3" give nullopt.
    if (t.empty() || t.size() > 5) return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// ---- The editor ------------------------------------------------------------------------

void ProfileEditor::load(const MainModel& w, const std::string& profileName) {
    // The lists are re-read from the side files, so the editor starts from what the choosers last
    // wrote.
    reloadPaths();
    reloadPatterns();
    from = w.dtFrom;
    to = w.dtTo;
    name = profileName;
    // Any dates is set before the file is read, so a missing or unreadable profile leaves it in
    // place.
    setAnyDate(true);
    const std::optional<std::string> checked = CheckProfileName(profileName);
    if (!checked) return; // no profile of that name: any dates
    if (std::optional<ProfileDateLines> lines = ReadProfileDateLines(ProfilePathFor(*checked))) applyDateLines(*lines);
}

std::optional<DateSpan> DatesOfLines(const ProfileDateLines& lines) {
    // Each line needs its tag letter plus at least one more char.
    if (lines.start.size() < 2 || lines.end.size() < 2) return std::nullopt;
    const DateTime t = now();
    DateSpan d;
    // Example: "S14" with "Etoday" gives from = now minus 14 days and to = now. The end text is
    // compared case-blind, so the "Etoday" that dateLines writes matches.
    d.days = DaysBack(lines.start.substr(1));
    if (d.days && iequals(Trim(lines.end.substr(1)), "TODAY")) {
        d.from = t.addDays(-*d.days);
        d.to = t;
        return d;
    }
    // Cleared so that a numeric start whose end is not TODAY is read as a fixed range with no day
    // count.
    d.days.reset();
    if (!ParseProfileDate(lines.start, d.from) || !ParseProfileDate(lines.end, d.to)) return std::nullopt;
    // The span 01/01/1984 to 12/31/2020 also counts as any dates, even though its end has passed.
    const bool oldAny = d.from == kAnyFrom && d.to == DateTime{2020, 12, 31, 0, 0, 0};
    // Example: kAnyFrom to kAnyTo starts before 1985 and ends after now, so anyDates is set.
    d.anyDates = d.from < DateTime{1985, 1, 1, 0, 0, 0} && (d.to > t || oldAny);
    return d;
}

void ProfileEditor::applyDateLines(const ProfileDateLines& lines) {
    const std::optional<DateSpan> d = DatesOfLines(lines);
    if (!d || d->anyDates) return; // unreadable dates keep any dates
    anyDate = false;
    mode = d->days ? Relative : Fixed;
    // Keeps the trimmed digits, so "S 30" gives "30".
    if (d->days) goBack = Trim(lines.start.substr(1));
    from = d->from;
    to = d->to;
}

void ProfileEditor::setAnyDate(bool on) {
    anyDate = on;
    // Turning it off leaves mode and the dates as they were.
    if (!on) return;
    mode = Fixed;
    from = kAnyFrom;
    to = kAnyTo;
}

void ProfileEditor::reloadPaths() { paths.assign(ReadSideFile("ff_paths.lis")); }
void ProfileEditor::reloadPatterns() { patterns.assign(ReadSideFile("ff_specs.lis")); }

std::optional<ProfileDateLines> ProfileEditor::dateLines() const {
    // Any dates always writes the fixed bounds, whatever mode says.
    if (anyDate) return ProfileDateLines{"S" + mdy(kAnyFrom), "E" + mdy(kAnyTo)};
    if (mode == Fixed) return ProfileDateLines{"S" + mdy(from), "E" + mdy(to)};
    // Only the relative form is checked: it shows a box and returns nullopt for a count like "7d".
    if (!DaysBack(goBack)) {
        rt().host->message("The number of days back must be a whole number, like 7 or 365.", "Relative Date range",
                           Buttons::OK, Icon::Exclamation);
        return std::nullopt;
    }
    return ProfileDateLines{"S" + Trim(goBack), "Etoday"};
}

bool ProfileEditor::save() {
    // A blank name gets its own message before the fuller name check runs.
    if (Trim(name).empty()) {
        rt().host->message("Enter a name to save this profile as");
        return false;
    }
    std::string why;
    const std::optional<std::string> checked = CheckProfileName(name, &why);
    if (!checked) {
        rt().host->message(why, "Profile Name", Buttons::OK, Icon::Exclamation);
        return false;
    }
    const std::optional<ProfileDateLines> dates = dateLines();
    if (!dates) return false;
    const std::string path = ProfilePathFor(*checked);
    // An existing file is replaced only after the user answers Yes.
    const bool replacing = FileExists(path);
    if (replacing && rt().host->message("Overwrite " + path + "?", "File Already Exsists", Buttons::YesNo) != Answer::Yes)
        return false;
    // The editor shows no exclusions; the profile it replaces keeps its own.
    const std::vector<std::string> exclusions = replacing ? ReadProfileExclusions(path) : std::vector<std::string>{};
    // If the write fails, savedName is left unchanged.
    if (!SaveProfile(paths.items(), patterns.items(), exclusions, path, dates->start, dates->end)) return false;
    // The stem comes from the path actually used, so a file found in another case gives its own
    // spelling: "Photos.pro" gives "Photos". Cutting 4 chars drops ".pro".
    std::string stem = path.substr(path.rfind('/') + 1);
    savedName = stem.substr(0, stem.size() - 4);
    return true;
}

// ---- Opening the editor from the main window ---------------------------------------------

void RunSavedProfile(MainModel& w, const std::string& name) {
    // The flag is raised around the selection so code reacting to it can tell that code, not the
    // user, made it.
    w.profileSwitching = true;
    // The combo is refilled first so a newly saved name can be found. An absent name selects
    // nothing.
    ListProfiles(w);
    w.setProfileIndex(w.findProfile(name));
    w.profileSwitching = false;
    w.txtHiddenProfileName = name;
    // Refresh scans afresh; the list of before is not shown again.
    RefreshCommand(w);
}

void EditProfileCommand(MainModel& w, const EditorDialog& dialog) {
    ProfileEditor e;
    // Starts from the profile selected in the window, or "" when none is.
    e.load(w, w.profileText());
    if (!dialog(e)) {
        // A chooser's OK inside the cancelled editor wrote its side file.
        WriteSpecSideFiles(w, false);
        return;
    }
    // After Save, the window takes both lists from the side files and announces each part before
    // the rescan.
    w.lstPath.assign(ReadSideFile("ff_paths.lis"));
    w.lstXtn.assign(ReadSideFile("ff_specs.lis"));
    w.changed(SpecPart::Paths);
    w.changed(SpecPart::Patterns);
    RunSavedProfile(w, e.savedName);
}

void NewProfileCommand(MainModel& w, const EditorDialog& dialog) {
    // The window's spec is cleared before load reads the side files.
    ClearSpecForNewProfile(w);
    ProfileEditor e;
    e.load(w, "");
    // Set after load, because load("") sets the name to "".
    e.name = "New Profile";
    if (dialog(e)) RunSavedProfile(w, e.savedName);
    else RunProfile(w, w.txtHiddenProfileName); // the profile of before, as it was
}

} // namespace dr::roll
