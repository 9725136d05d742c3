/*
 * Finds Chronal's data folder for the history option and runs Chronal's extraction tool to add a
 * file's history to the details report. ToggleShowHistory resolves the folder from the settings
 * file, two chronal.ini files or an input box, and stores it as [chronal] dataPath.
 * AppendChronalHistory reads those settings, runs the tool into a private work folder and appends
 * its output, each line ending in CR LF. While it waits it polls the host's Halt flag and the view
 * gate, so a newer request ends the run and leaves the report unchanged.
 */
#include "dirroll/viewers/chronal.h"

#include <cstdlib>

#include "common/format.h"
#include "common/ini.h"
#include "common/log.h"
#include "common/runtime.h"
#include "common/text.h"
#include "common/user_file.h"
#include "common/work_file.h"
#include "dirroll/core/startup.h"
#include "dirroll/viewers/view_gate.h"
#include "platform/platform.h"

namespace dr::roll {

namespace {

// More history than this is no history a pane can show.
constexpr uint64_t kMaxHistoryBytes = 64u << 20;

std::string envText(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

} // namespace

std::string chronalDefaultFolder() {
    std::string config = envText("XDG_CONFIG_HOME");
    // Falls back to $HOME/.config; with HOME unset as well, the result is "/.config/chronal".
    if (config.empty()) config = envText("HOME") + "/.config";
    return config + "/chronal";
}

bool ToggleShowHistory(bool checked) {
    // Unticking needs no folder, so it returns at once and leaves the settings alone.
    if (checked) return false;
    std::string folder = ReadIniValue(SettingsPath(), "chronal", "dataPath");
    if (folder.empty()) folder = ReadIniValue(rt().sideFile("chronal.ini"), "chronal", "dataPath");
    if (folder.empty()) folder = ReadIniValue(chronalDefaultFolder() + "/chronal.ini", "chronal", "dataPath");
    if (folder.empty()) {
        auto answer = host().inputBox("Chronal's settings were not found. Enter the folder where Chronal keeps its "
                                      "data:",
                                      "Chronal Data Folder", "");
        // A cancelled box, or an answer of only blanks, leaves the option unticked and stores
        // nothing.
        if (!answer || Trim(*answer).empty()) return false;
        folder = Trim(*answer);
    }
    WriteLogLine("Chronal data folder is " + folder);
    WriteIniValue("chronal", "dataPath", folder, SettingsPath());
    return true;
}

std::string chronalCommandLine(const ChronalSettings& s, const std::string& fileName, const std::string& output) {
    return s.extractionExe + " " + s.dataPath + ", " + fileName + ", " + output;
}

HistoryEnd AppendChronalHistory(const std::string& path, std::string& report, int64_t timeoutMs) {
    const ChronalSettings s = ReadChronalSettings(SettingsPath());
    // The name part of tempFile is preferred. When it has no name part, tempFile itself is used,
    // and an empty tempFile gives "~temp01.str".
    std::string outName = ExtractFileName(s.tempFile);
    if (outName.empty()) outName = s.tempFile.empty() ? "~temp01.str" : s.tempFile;
    WorkFolder work("dirroll-chronal");
    const std::string output = work.file(outName);
    const std::string fileName = ExtractFileName(path);
    const std::string command = chronalCommandLine(s, fileName, output);
    std::string text = "\r\nExtracting File History from Chronal...\r\n";
    WriteLogLine("Calling " + command, rt().routineLogLevel);

    Host& h = host();
    h.setHalt(false);
    RunOutcome run;
    if (work.ok()) {
        RunLimits limits;
        limits.timeoutMs = timeoutMs;
        // Polled during the wait: Halt or a newer view ends the tool early.
        limits.stop = [&h] { return h.halted() || viewGate().stale(); };
        run = platform().runProgramLimited({s.extractionExe, s.dataPath, fileName, output}, [&h] { h.doEvents(); },
                                           limits);
    }
    h.setBusy(false);
    // Checked before anything is added, so a stale run leaves report as it was.
    if (viewGate().stale()) return HistoryEnd::Stale;
    if (run.kind == RunOutcome::Stopped) h.setHalt(false);
    if (run.kind == RunOutcome::TimedOut)
        WriteLogLine("Chronal's tool did not end within " + std::to_string(timeoutMs / 1000) + " s: " + command);

    std::optional<std::string> lines;
    // A tool that was ended early may have left half a file.
    if (run.kind == RunOutcome::Exited) lines = readUserFile(output, kMaxHistoryBytes);
    if (!lines) {
        report += text + "Error running " + command;
        return HistoryEnd::Failed;
    }
    // Rewrites each line end, whether CR, LF or CR LF, as CR LF. For example, "a\nb\r\nc" becomes
    // "a\r\nb\r\nc\r\n", and a last line without an end gets one too.
    size_t at = 0;
    while (at < lines->size()) {
        size_t end = lines->find_first_of("\r\n", at);
        if (end == std::string::npos) end = lines->size();
        text.append(*lines, at, end - at);
        text += "\r\n";
        // A CR directly followed by LF counts as one line end; stepping past the LF keeps it from
        // producing an empty line.
        if (end < lines->size() && (*lines)[end] == '\r' && end + 1 < lines->size() && (*lines)[end + 1] == '\n') ++end;
        at = end + 1;
    }
    report += text;
    return HistoryEnd::Shown;
}

} // namespace dr::roll
