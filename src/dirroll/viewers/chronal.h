#pragma once
// File history from Chronal, an activity-log program outside this system:
// where its data folder is, and the run of its extraction tool.
#include <cstdint>
#include <string>

#include "dirroll/core/startup.h"

namespace dr::roll {


// Chronal's own folder when nothing says otherwise: $XDG_CONFIG_HOME/chronal,
// else ~/.config/chronal.
std::string chronalDefaultFolder();

// The click on "Include File History from Chronal when showing Details": a
// ticked option is unticked; an unticked one looks for Chronal's data folder
// ([chronal] dataPath, then dataPath in chronal.ini in the program folder and
// then in Chronal's default folder, then the user's answer in an input box)
// and is ticked when one is found, which is logged and stored as
// [chronal] dataPath. Returns the new state.
bool ToggleShowHistory(bool checked);

// The command line shown in the log and in the report:
// tool + " " + dataPath + ", " + file name + ", " + output file.
std::string chronalCommandLine(const ChronalSettings& s, const std::string& fileName, const std::string& output);

enum class HistoryEnd { Shown, Failed, Stale };

// Appends the history of path to report: the "Extracting File History from
// Chronal..." line, then the lines the tool writes, or "Error running " and
// the command line. The tool is started without a shell, with the data
// folder, the file name and the output file as its three arguments; it writes
// into a private work folder. The wait lets events run, and ends on Halt, on
// the time-out, or when a newer view is asked for (Stale: report is then
// unchanged and must not be shown).
HistoryEnd AppendChronalHistory(const std::string& path, std::string& report, int64_t timeoutMs);

} // namespace dr::roll
