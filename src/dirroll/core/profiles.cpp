/*
 * Reads and writes profiles: line files where the first character of each non-empty line, in any
 * case, gives its role. P is a folder, X a pattern, ~ an exclusion, S a start date and E an end
 * date, and lines starting with ;, ', : or * are comments. LoadProfile clears the model's three
 * lists and refills them and the date range from a file. Saving drops entries that hold line
 * breaks, builds the text with ProfileLines and writes it through an atomic file. RunProfile
 * selects an entry, loads its file, and then either shows the saved list beside it or builds a new
 * listing and saves that. The File menu commands reach RunProfile for files in the program folder
 * and SetupProfile for files elsewhere.
 */
#include "dirroll/core/profiles.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "common/fileio.h"
#include "common/format.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "common/text.h"
#include "common/name_prompt.h"
#include "dirroll/core/choosers.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/profile_editor.h"
#include "dirroll/core/saved_list.h"

namespace dr::roll {

const char* const kProgramTitle = "Quendal Vidazidev Dirroller";

namespace {

const char* const kSupportWeb = "https://www.quendal.example/dirroller";
const char* const kSupportMail = "support@quendal.example";

// Returns the text after the last '/', or the whole path when it has none, so "/a/b.pro" gives
// "b.pro".
std::string fileNameOf(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

// A failed stat counts as missing, the same as a stat that reports no file.
bool exists(const std::string& path) {
    FileStat st;
    return platform().fileStat(path, st) && st.exists;
}

// Month, day and four-digit year, each zero-padded and separated by slashes. This is the form
// ParseProfileDate reads from the last ten characters of an S or E line.
std::string mdy(const DateTime& t) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", t.month, t.day, t.year);
    return buf;
}

std::string dmy(const DateTime& t) { return formatDate(t, "d-MMM-yyyy"); }

// Splits at CR LF, CR or LF. A line end at the very end adds no empty line, so "a\r\nb\n" gives
// "a" and "b". When the file can't be opened or read whole, ok is false and the vector is empty.
std::vector<std::string> readLines(const std::string& path, bool& ok) {
    // A profile chosen in the open box may be a pipe or a device: only a regular file is read.
    RegularFileReader in(path);
    std::string text(static_cast<size_t>(in.ok() ? in.size() : 0), '\0');
    ok = in.ok() && in.readAt(0, text.data(), text.size());
    std::vector<std::string> lines;
    if (!ok) return lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t e = text.find_first_of("\r\n", at);
        if (e == std::string::npos) e = text.size();
        lines.push_back(text.substr(at, e - at));
        // A CR directly followed by LF is taken as one line end. Without this step, "a\r\nb" would
        // yield an empty line between "a" and "b".
        if (e < text.size() && text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ++e;
        at = e + 1;
    }
    return lines;
}

// Every line, the last one included, is followed by CR LF. When why is given, it receives the
// file's error text if the open or the commit fails.
bool writeLines(const std::string& path, const std::vector<std::string>& lines, std::string* why = nullptr) {
    AtomicFile f;
    if (!f.open(path)) {
        if (why) *why = f.error();
        return false;
    }
    for (const std::string& l : lines) {
        f.write(l);
        f.write("\r\n");
    }
    if (!f.commit()) {
        if (why) *why = f.error();
        return false;
    }
    return true;
}

// Entries with a line break would come back as other lines of the profile.
std::vector<std::string> withoutLineBreaks(const std::vector<std::string>& entries, const std::string& path) {
    std::vector<std::string> out;
    for (const std::string& e : entries) {
        // The logged copy has its breaks flattened, so the log entry stays on one line.
        if (!HasLineBreak(e)) out.push_back(e);
        else WriteLogLine("Entry with a line break left out of the profile '" + path + "': " + FlattenLineBreaks(e), 0);
    }
    return out;
}

// The same text goes to the log on one line and to a message box with a line break after the path.
void saveError(const std::string& path, const std::string& description) {
    const std::string head = "An error occurred saving the profile '" + path + "' ERR=";
    WriteLogLine(head + description, 0);
    rt().host->message(head + "\r\n" + description, "Error Saving Profile", Buttons::OK, Icon::Information);
}

} // namespace

// Trailing blanks are dropped first. The leading type letter then falls outside the last ten
// characters, so a whole "S" or "E" line can be passed in. The time is set to midnight, and
// valid() rejects impossible values such as month 13. On any failure out is left unchanged.
bool ParseProfileDate(std::string_view line, DateTime& out) {
    while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
    if (line.size() < 10) return false;
    std::string_view d = line.substr(line.size() - 10);
    // Reads exactly len digits starting at offset at. Any non-digit fails the whole date.
    auto num = [&](size_t at, size_t len, int& v) {
        v = 0;
        for (size_t i = at; i < at + len; ++i) {
            if (d[i] < '0' || d[i] > '9') return false;
            v = v * 10 + (d[i] - '0');
        }
        return true;
    };
    int m, day, y;
    if (d[2] != '/' || d[5] != '/' || !num(0, 2, m) || !num(3, 2, day) || !num(6, 4, y)) return false;
    DateTime t{y, m, day, 0, 0, 0};
    if (!t.valid()) return false;
    out = t;
    return true;
}

// ---- Loading ---------------------------------------------------------------------

void WriteSpecSideFiles(const MainModel& w, bool withExclusions) {
    // An unattended run writes no side files at all.
    if (w.unattended) return;
    writeLines(rt().sideFile("ff_paths.lis"), w.lstPath.items());
    writeLines(rt().sideFile("ff_specs.lis"), w.lstXtn.items());
    // LoadProfile passes false, so loading a profile rewrites only the path and pattern files.
    if (withExclusions) writeLines(w.excludedPathsPath(), w.lvExclude);
}

bool LoadProfile(MainModel& w, const std::string& pathIn) {
    // The loading flag stays set for the whole load and is cleared on both the failure and the
    // success return.
    w.loading = true;
    w.lstPath.clear();
    w.lstXtn.clear();
    w.lvExclude.clear();
    const std::string path = ResolveOnDisk(pathIn);
    bool ok = false;
    std::vector<std::string> lines;
    if (exists(path)) lines = readLines(path, ok);
    // The lists were already cleared, so they are still reported as changed and the window shows
    // them empty. The dates keep their earlier values.
    if (!ok) {
        w.changed(SpecPart::Paths);
        w.changed(SpecPart::Patterns);
        w.changed(SpecPart::Exclusions);
        rt().host->message("Cant find the profile \r\n " + pathIn);
        w.loading = false;
        return false;
    }
    // Now is taken once, so every relative S or E line in the file counts from the same instant.
    const DateTime t = now();
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        // The value is the rest of the line, untrimmed, so P, X and ~ entries keep any blanks.
        // ProfileLines trims them on save.
        const char type = static_cast<char>(std::toupper(static_cast<unsigned char>(line[0])));
        const std::string value = line.substr(1);
        switch (type) {
        case 'P': w.lstPath.add(value); break;
        case 'X': w.lstXtn.add(value); break;
        case '~': w.lvExclude.push_back(value); break;
        case 'S':
            // A day count of any length, else a date in the last ten characters.
            if (value.size() > 3 && !DaysBack(value)) {
                DateTime d;
                // The whole line is passed, because the date is read from its last ten characters.
                if (ParseProfileDate(line, d)) {
                    w.dtFrom = d;
                    SelectDateRange(w, CustomRange);
                }
            } else {
                // Reads the leading digits of the trimmed value. "S7" gives n = 7, a start seven
                // days back and LastWeek. "S14" gives n = 14 and sets the start, but no choice
                // matches, so the range selection is not changed. A value that starts with a
                // non-digit gives n = 0, a start of now.
                const std::string v = Trim(value);
                int n = 0;
                for (char c : v) {
                    if (c < '0' || c > '9') break;
                    n = n * 10 + (c - '0');
                }
                w.dtFrom = t.addDays(-n);
                int choice = -1;
                if (v == "1") choice = TodayOnly;
                else if (v == "3") choice = Last3Days;
                else if (v == "7") choice = LastWeek;
                else if (v == "30" || v == "31") choice = LastMonth;
                else if (v == "364" || v == "365") choice = LastYear;
                if (choice >= 0) SelectDateRange(w, choice);
                // A relative range carries no tooltip text.
                w.dateRangeToolTip.clear();
            }
            break;
        case 'E':
            // "today" in any case, with blanks around it, sets the end to the load time. An E line
            // holding neither "today" nor a readable date is ignored.
            if (iequals(Trim(value), "TODAY")) {
                w.dtTo = t;
            } else {
                DateTime d;
                if (!ParseProfileDate(line, d)) break;
                w.dtTo = d;
                // The old profiles wrote Any Dates as 01/01/1984 to 12/31/2020.
                const bool oldAnyDates = w.dtFrom.dateOnly() == DateTime{1984, 1, 1, 0, 0, 0} &&
                                         d == DateTime{2020, 12, 31, 0, 0, 0};
                // This test reads dtFrom as the S line left it, so an S line must come before E to
                // count. A start before 1985 with an end in the future is the pair DateLinesFor
                // writes for AnyDates, and it is shown as Any Date. Every other explicit pair is
                // shown as a custom range with both dates in the tooltip.
                if (w.dtFrom < DateTime{1985, 1, 1, 0, 0, 0} && (w.dtTo > t || oldAnyDates)) {
                    SelectDateRange(w, AnyDates);
                    w.dateRangeToolTip = "Any Date  ";
                } else {
                    SelectDateRange(w, CustomRange);
                    w.dateRangeToolTip = "Custom Date from " + dmy(w.dtFrom) + " to " + dmy(w.dtTo);
                }
            }
            break;
        // Comment lines hold no data. Each one calls pump(w) instead.
        case ';': case '\'': case ':': case '*':
            pump(w);
            break;
        default: break;
        }
    }
    // All four parts are reported as changed, so the window refreshes lists and dates after a load
    // that succeeds.
    w.changed(SpecPart::Paths);
    w.changed(SpecPart::Patterns);
    w.changed(SpecPart::Exclusions);
    w.changed(SpecPart::Dates);
    WriteSpecSideFiles(w, false);
    w.loading = false;
    return true;
}

// ---- Saving ------------------------------------------------------------------------

std::vector<std::string> ProfileLines(const std::vector<std::string>& paths, const std::vector<std::string>& patterns,
                                      const std::vector<std::string>& exclusions, const std::string& startLine,
                                      const std::string& endLine) {
    // A fixed block of comment lines, then the S and E lines, then the three sections. An empty
    // start or end line becomes a blank line, which LoadProfile skips.
    std::vector<std::string> l = {
        "; Profile for Quendal Vidazidev Dirroller - " + GetVersionString(),
        std::string(";  for support visit ") + kSupportWeb,
        std::string(";  or email ") + kSupportMail,
        "; ",
        "; --------------------------------------------------------------",
        "; Format of Profiles: ",
        ";   Line starting with 'S' is the start date of the file",
        ";   Line starting with 'E' is the end date of the file",
        ";   Line starting with 'P' is a path to include in the list",
        ";   Line starting with '~' is text to exclude from the list",
        ";   Line starting with 'X' is a file pattern to include",
        "; ",
        "; --------------------------------------------------------------",
        "",
        "",
        "; Start Date of Files",
        startLine,
        "",
        "; End Date of Files",
        endLine,
        "",
        "",
        "; Directories to Scan ",
        "",
    };
    // Each path is written trimmed, even a blank one, which becomes a bare "P". Blank patterns and
    // exclusions, by contrast, are left out.
    for (const std::string& p : paths) l.push_back("P" + Trim(p));
    l.push_back("");
    l.push_back("; Extensions (eg EXE, DOC, MP3 )");
    for (const std::string& x : patterns)
        if (!Trim(x).empty()) l.push_back("X" + Trim(x));
    l.push_back("");
    l.push_back("");
    l.push_back("; Excluded Paths and Strings");
    for (const std::string& e : exclusions)
        if (!Trim(e).empty()) l.push_back("~" + Trim(e));
    l.push_back("");
    l.push_back("");
    return l;
}

// The write goes to the file's name as found on disk. A failure is reported under the path as it
// was passed in.
bool SaveProfile(const std::vector<std::string>& paths, const std::vector<std::string>& patterns,
                 const std::vector<std::string>& exclusions, const std::string& path, const std::string& startLine,
                 const std::string& endLine) {
    std::string why;
    if (!writeLines(ResolveOnDisk(path),
                    ProfileLines(withoutLineBreaks(paths, path), withoutLineBreaks(patterns, path),
                                 withoutLineBreaks(exclusions, path), startLine, endLine),
                    &why)) {
        saveError(path, why);
        return false;
    }
    return true;
}

// Saves the model's lists exactly as they stand.
bool SaveProfile(const MainModel& w, const std::string& path, const std::string& startLine,
                 const std::string& endLine) {
    return SaveProfile(w.lstPath.items(), w.lstXtn.items(), w.lvExclude, path, startLine, endLine);
}

// Relative choices are written as a day count with "Etoday", so the profile stays relative when it
// is loaded later. For example, LastMonth gives "S31" and "Etoday", which LoadProfile maps back to
// LastMonth. Any other index gives two empty lines, which LoadProfile skips, so the dates are left
// untouched.
std::pair<std::string, std::string> DateLinesFor(const MainModel& w) {
    switch (w.dateRangeIndex) {
    case AnyDates: return {"S01/01/1984", "E12/31/2999"};
    case LastYear: return {"S365", "Etoday"};
    case LastMonth: return {"S31", "Etoday"};
    case LastWeek: return {"S7", "Etoday"};
    case Last3Days: return {"S3", "Etoday"};
    case TodayOnly: return {"S1", "Etoday"};
    case CustomRange: return {"S" + mdy(w.dtFrom), "E" + mdy(w.dtTo)};
    default: return {"", ""};
    }
}

// ---- Listing and running -------------------------------------------------------------

std::vector<std::string> ProfileFiles() {
    std::vector<std::string> names;
    // A name is kept only if it is longer than four characters and ends in ".pro" in any case, so
    // a file named just ".pro" is skipped. Returning true keeps the listing going.
    platform().listFolder(rt().programFolder, false, [&](const Platform::DirEntry& e) {
        std::string_view n(e.name, e.nameLen);
        if (!e.isDir && n.size() > 4 && iendsWith(n, ".pro")) names.emplace_back(n);
        return true;
    });
    return names;
}

void ListProfiles(MainModel& w) {
    std::vector<std::string> names = ProfileFiles();
    // Every name is longer than four characters, so at least one character remains after ".pro" is
    // cut off.
    for (std::string& n : names) n.resize(n.size() - 4);
    w.setProfiles(std::move(names));
}

void RunProfile(MainModel& w, const std::string& name, bool forceScan) {
    // While profileSwitching is set, ProfileClick returns at once. Selecting through
    // SelectProfileIndex therefore does not start a second, nested run. A name that isn't found
    // falls back to the first entry, or to -1 when the list is empty.
    w.profileSwitching = true;
    ListProfiles(w);
    pump(w);
    int i = w.findProfile(name);
    SelectProfileIndex(w, i >= 0 ? i : (w.profiles.empty() ? -1 : 0));
    w.profileSwitching = false;
    // The profile is read back from the selection, so it can differ from the name that was passed
    // in.
    const std::string profile = w.profileText();

    const std::string cache = ResolveOnDisk(rt().sideFile(profile + ".DR"));
    w.setCaption(std::string(kProgramTitle) + " - Loading new Profile...");
    LoadProfile(w, rt().sideFile(profile + ".pro"));

    bool shown = false;
    // The saved list is used only when no rescan is forced, a profile is selected and its .DR file
    // exists. Side files, exclusions included, are written before it is shown.
    if (!forceScan && !profile.empty() && exists(cache)) {
        WriteSpecSideFiles(w);
        w.lstAllPaths.assign(1, "[using Saved Dirroll]");
        w.changed(SpecPart::AllPaths);
        pump(w);
        // A file that is not a saved list is rebuilt like a missing one.
        if (LoadSavedList(w, cache) != LoadResult::NotAList) {
            w.setCaption(std::string(kProgramTitle) + " - '" + profile + "' (last refreshed on " +
                         LastRefreshedText(cache) + " click refresh to update list)");
            shown = true;
        }
    }
    if (shown) return; // the saved list is left as it is, date and records

    // BuildListing reports whether the build ran to its end. That result alone decides whether the
    // saved list is rewritten below.
    bool completed = BuildListing(w, false);
    // The caption first, so the status bar does not keep "Loading new Profile...".
    w.setCaption(std::string(kProgramTitle) + " - " + profile);
    UpdateFileStatus(w);
    WriteSpecSideFiles(w);
    // Only a whole list replaces the saved one.
    if (completed && !profile.empty()) SaveListViewToDATFile(w.files, cache);
}

// Does nothing without a selection or during a switch. The profile control stays disabled until
// the run returns.
void ProfileClick(MainModel& w) {
    if (w.profileIndex < 0 || w.profileSwitching) return;
    const std::string name = w.profileText();
    w.txtHiddenProfileName = name;
    w.setProfileEnabled(false);
    RunProfile(w, name);
    w.setProfileEnabled(true);
}

void SelectProfileIndex(MainModel& w, int i) {
    w.setProfileIndex(i);
    ProfileClick(w);
}

void SetupProfile(MainModel& w, const std::string& text) {
    // Text ending in ".PRO", in any case, is taken as a path. Any other text is a name in the
    // program folder, so "Work" becomes the side file "Work.pro".
    const std::string path = iendsWith(text, ".PRO") ? text : rt().sideFile(text + ".pro");
    LoadProfile(w, path);
    WriteSpecSideFiles(w);
    pump(w);
    // With auto-refresh paused, no list is built and only the notice is shown.
    const bool paused = w.menus.pauseAutoRefresh;
    if (paused) {
        w.setStatus(3, "AUTOREFRESH IS TURNED OFF - Dirroll has not been refreshed");
    } else {
        w.setHalt(false);
        w.showProgress(true);
        BuildListing(w, false);
        UpdateFileStatus(w);
        w.showProgress(false);
    }
    // Tags are cleared and the tagged totals are zeroed whether or not a build ran.
    w.files.setAllTagged(false);
    w.files.totals.taggedFiles = 0;
    w.files.totals.taggedBytes = 0;
    // The status update would cover the paused notice.
    if (!paused) UpdateFileStatus(w);
}

// ---- File menu -----------------------------------------------------------------------

void ClearSpecForNewProfile(MainModel& w) {
    ::unlink(rt().sideFile("ff_paths.lis").c_str());
    ::unlink(rt().sideFile("ff_specs.lis").c_str());
    // The side files are removed first. An unlink that fails is ignored.
    w.lstPath.clear();
    w.lstXtn.clear();
    w.lvExclude.clear();
    const DateTime t = now();
    // A new profile starts with the last 14 days, ending now.
    w.dtFrom = t.addDays(-14);
    w.dtTo = t;
    w.changed(SpecPart::Paths);
    w.changed(SpecPart::Patterns);
    w.changed(SpecPart::Exclusions);
    w.changed(SpecPart::Dates);
}

// The busy state is set for the dialog and cleared on both the cancel path and the normal path.
void FileOpenProfile(MainModel& w) {
    rt().host->setBusy(true);
    const std::string path = AskOpenName("Choose Profile to Open", "pro", "Profiles (*.pro)|*.pro");
    if (path.empty()) {
        rt().host->setBusy(false);
        return;
    }
    std::string name = fileNameOf(path);
    if (iendsWith(name, ".pro")) name.resize(name.size() - 4);
    w.txtHiddenProfileName = name;
    // A profile of the program folder runs as one; folder names keep their case.
    const bool inProgramFolder = path.size() > 4 && iendsWith(path, ".pro") &&
                                 path.substr(0, path.size() - 4) == rt().sideFile(name);
    if (inProgramFolder) {
        RunProfile(w, name);
    } else {
        w.setCaption(std::string(kProgramTitle) + " - Loading new Profile...");
        // A profile from elsewhere is loaded directly and the caption shows its full path. The
        // selection is then cleared to -1, since the file is not one of the listed entries.
        SetupProfile(w, path);
        w.setCaption(std::string(kProgramTitle) + " - " + path);
        WriteSpecSideFiles(w, false);
        w.profileSwitching = false;
        w.setProfileIndex(-1);
    }
    rt().host->setBusy(false);
}

// A selected profile is saved over its own file. Otherwise a name is asked for: a cancel or an
// empty answer returns, and a name that CheckProfileName rejects is reported under the name as
// typed.
void FileSaveProfile(MainModel& w) {
    std::string path;
    const std::string current = w.profileText();
    if (!current.empty()) {
        path = rt().sideFile(current + ".pro");
    } else {
        std::optional<std::string> answer =
            rt().host->inputBox("Enter name for current settings", "Saving Profile", "new profile");
        if (!answer || answer->empty()) return;
        std::string why;
        const std::optional<std::string> name = CheckProfileName(*answer, &why);
        if (!name) {
            saveError(rt().sideFile(*answer + ".pro"), why);
            return;
        }
        path = ProfilePathFor(*name);
    }
    // The date lines come from DateLinesFor, so a relative range is saved as relative.
    auto [start, end] = DateLinesFor(w);
    SaveProfile(w, path, start, end);
}

void FileSaveProfileAs(MainModel& w) {
    // Unlike Save, the dates are always written as explicit dates. ".PRO" is appended only when
    // the file name holds no dot at all, so "work" becomes "work.PRO" while "work.v2" is kept as
    // it is.
    std::string path = AskSaveName("Choose a name to save the Profile as", "PRO", "Profiles (*.PRO)|*.PRO");
    if (path.empty()) return;
    if (fileNameOf(path).find('.') == std::string::npos) path += ".PRO";
    SaveProfile(w, path, "S" + mdy(w.dtFrom), "E" + mdy(w.dtTo));
    std::string name = fileNameOf(path);
    if (iendsWith(name, ".pro")) name.resize(name.size() - 4);
    w.txtHiddenProfileName = name;
    RunProfile(w, name);
}

} // namespace dr::roll
