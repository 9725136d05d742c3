/*
 * Decides how the program starts and prepares its settings. startProgram picks the mode from the
 * program name and command line, makes sure the program folder exists and creates a default INI
 * (with default profiles) when none is found; runUnattended then runs the server or automode.
 * Window starts call BeginInteractiveStart and then FinishInteractiveStart, with MainModel.loading
 * true from the first call until the end of the second. WindowState carries the menu ticks,
 * splitter, column widths and excluded-paths file between the INI (RestoreWindowState,
 * SaveWindowState) and the model (ApplyWindowState, WindowStateOf).
 */
#include "dirroll/core/startup.h"

#include <cstdio>

#include "common/format.h"
#include "common/ini.h"
#include "common/listrules.h"
#include "common/log.h"
#include "common/paths.h"
#include "common/runtime.h"
#include "common/text.h"
#include "dirroll/core/automode.h"
#include "dirroll/core/default_profiles.h"
#include "dirroll/core/file_types.h"
#include "dirroll/core/listing.h"
#include "dirroll/core/main_model.h"
#include "dirroll/core/profiles.h"
#include "dirroll/core/recent_profiles.h"
#include "dirroll/core/server_config.h"
#include "platform/platform.h"

namespace dr::roll {

std::string JoinCommandLine(int argc, const char* const* argv) {
    std::string line;
    // argv[0] is skipped and the rest are joined with single blanks without quoting: {"dr", "a b",
    // "c"} gives "a b c".
    for (int i = 1; i < argc; ++i) {
        if (i > 1) line += ' ';
        line += argv[i];
    }
    return line;
}

StartMode ChooseStartMode(const std::string& programName, const std::string& commandLine) {
    // The program name wins, so dr-server with arguments still starts in Server mode.
    if (programName == "dr-server") return StartMode::Server;
    if (!commandLine.empty()) return StartMode::Automode;
    return StartMode::Window;
}

std::string SettingsPath() { return rt().sideFile("dirroll.INI"); }

StartInfo startProgram(const std::string& commandLine, const ScreenTwips& screen) {
    StartInfo info;
    info.commandLine = commandLine;
    info.mode = ChooseStartMode(rt().programName, commandLine);
    // Without its folder the program would start empty and keep nothing.
    info.folderError = ensureProgramFolder();
    // Returning here leaves the log uninitialised and iniPath empty.
    if (!info.folderError.empty()) return info;
    appLog().init("", "", "", false, 0);
    info.iniPath = ResolveOnDisk(SettingsPath());
    // When the resolved path is missing, the default file is written at SettingsPath() and iniPath
    // names it.
    if (!FileExists(info.iniPath)) {
        info.iniPath = SettingsPath();
        CreateDefaultIniFile(info.iniPath, screen);
        WriteLogLine("Setup - created new INI File (no other was there)");
        // Set whatever CreateDefaultIniFile returned.
        info.createdIni = true;
    }
    return info;
}

int runUnattended(const StartInfo& info, const std::function<int()>& serverWindow) {
    // The server window is used only when a callback is given and the platform reports
    // displayAnswers; otherwise the run is headless.
    if (info.mode == StartMode::Server && serverWindow && platform().displayAnswers()) return serverWindow();
    MainModel owner;
    owner.unattended = true;
    if (info.mode == StartMode::Server) return RunServerHeadless(owner);
    // Automode from the command line runs with an empty copy folder.
    return RunAutomode(info.commandLine, owner, "", false).status;
}

// Screen sizes are in twips and the files window is 700 smaller each way: width 15360 gives width
// = 14660.
std::vector<std::string> DefaultIniLines(const ScreenTwips& screen) {
    const std::string& folder = rt().programFolder;
    return {
        "DIRROLL.INI - this INI file was automatically created on " + formatDate(now(), "d-MMM-yyyy hh:mm:ss"),
        "",
        "[general]",
        "",
        "",
        "[chronal]",
        "dataPath=",
        "fileExtractionEXE=" + folder + "/Tickwell.exe",
        "TempFileChronal=" + folder + "/~temp01.str",
        "",
        "",
        "[HowToDisplayFiles]",
        ";  This section describes the default display mode for various file types",
        ";  You will still be able to display any file in any mode (if it will display)",
        ";  By default - all files will be shown as text unless specified otherwise below",
        ";  Note - all settings below can be overwritten, by turning off autochoose display",
        "",
        "This file can be changed from the Dirroll Options menu (Note the comma at the end of each entry)",
        "",
        "DefaultDisplay = 1",
        "Text=BAT,TXT,PRO,LIS,SYS,INI,CGI,C,CPP,H,HH,BAS,FRM,VBP,VBW,DAT,",
        "Picture=GIF,JPG,JPEG,ICO,WMF,BMP,",
        "Web=HTML,HTM,PDF,MHT,DOC,DOT,PNG,",
        "Strings=COM,DLL,",
        "Details=EXE,WAV,MP3,OGG",
        "OLE=XLS,",
        "ColorPicture = &H800080",
        "ColorWeb = &H800000",
        "ColorStrings = &HC0",
        "ColorDetails = &H8000",
        "ColorOLE = &H8000",
        "[frmFiles]",
        "Height = " + std::to_string(screen.height - 700),
        "width = " + std::to_string(screen.width - 700),
        "Left = 100",
        "top = 100",
        "",
        "[display]",
        "MenuCheckedViewSpecs = 0",
        "MenuCheckedAutoChoose = 1",
        "MenuCheckedWrapText = 1",
        "imgSplitter = 7110",
        "",
    };
}

bool CreateDefaultIniFile(const std::string& iniPath, const ScreenTwips& screen) {
    WriteLogLine("Setup - CreateDefaultIniFile");
    // Default profiles are created before the INI is written and whether or not the write
    // succeeds.
    CreateDefaultProfileFiles(rt().programFolder);
    if (WriteLineFile(iniPath, DefaultIniLines(screen))) return true;
    WriteLogLine("Setup - could not write " + iniPath);
    return false;
}

std::string DeletedFolderPath() { return rt().sideFile("deleted"); }

bool CreateDeletedFolder() { return makeFolderTree(DeletedFolderPath()); }

ChronalSettings ReadChronalSettings(const std::string& iniPath) {
    IniSnapshot ini(iniPath);
    ChronalSettings c{ini.value("chronal", "datapath"), ini.value("chronal", "fileExtractionEXE"),
                      ini.value("chronal", "TempFileChronal")};
    // Empty INI values fall back to the same program-folder files DefaultIniLines writes.
    if (c.extractionExe.empty()) c.extractionExe = rt().sideFile("Tickwell.exe");
    if (c.tempFile.empty()) c.tempFile = rt().sideFile("~temp01.str");
    return c;
}

// " 1 " counts as set; "2", "true" and "" do not.
bool MenuFlagSet(std::string_view value) { return Trim(value) == "1"; }

WindowState RestoreWindowState(const std::string& iniPath) {
    IniSnapshot ini(iniPath);
    WindowState s;
    s.viewSpecs = MenuFlagSet(ini.value("display", "MenuCheckedViewSpecs"));
    s.autoChoose = MenuFlagSet(ini.value("display", "MenuCheckedAutoChoose"));
    s.wrapText = MenuFlagSet(ini.value("display", "MenuCheckedWrapText"));
    int64_t split = ValInt(ini.value("display", "imgSplitter"));
    // 0 and values outside int range fall back to kDefaultSplitter: 7110 stays 7110, 5000000000
    // becomes the default.
    s.splitterLeft = split == 0 || split < INT32_MIN || split > INT32_MAX ? kDefaultSplitter : static_cast<int>(split);
    // Keys 1 to 14 fill indexes 0 to 13; an empty value leaves that width unset.
    for (int k = 1; k <= 14; ++k) {
        std::string v = ini.value("ColumnHeaders", std::to_string(k));
        if (!v.empty()) s.columnWidths[static_cast<size_t>(k - 1)] = static_cast<int>(ValInt(v));
    }
    s.excludedPathsFile = ini.value("general", "ExcludedPathlist");
    if (s.excludedPathsFile.empty()) s.excludedPathsFile = rt().sideFile("ExcludedPaths.txt");
    return s;
}

void SaveWindowState(const std::string& iniPath, const WindowState& s) {
    WriteIniValue("display", "MenuCheckedViewSpecs", s.viewSpecs ? "1" : "0", iniPath);
    WriteIniValue("display", "MenuCheckedAutoChoose", s.autoChoose ? "1" : "0", iniPath);
    WriteIniValue("display", "MenuCheckedWrapText", s.wrapText ? "1" : "0", iniPath);
    // A number keeps the blank the original's number text put before it.
    std::string split = std::to_string(s.splitterLeft);
    // Values from 0 up get a leading blank: 7110 is written " 7110", -5 as "-5".
    WriteIniValue("display", "imgSplitter", s.splitterLeft >= 0 ? " " + split : split, iniPath);
    for (int k = 1; k <= 14; ++k) {
        const auto& w = s.columnWidths[static_cast<size_t>(k - 1)];
        // Only widths that are set are written; unset ones keep what the INI already holds.
        if (w) WriteIniValue("ColumnHeaders", std::to_string(k), std::to_string(*w), iniPath);
    }
}

void ApplyWindowState(MainModel& m, const WindowState& s) {
    // Starts from the current ticks so the ones WindowState does not carry are kept through
    // setMenus.
    MenuTicks t = m.menus;
    t.viewSpecs = s.viewSpecs;
    t.autoChoose = s.autoChoose;
    t.wrapText = s.wrapText;
    m.setMenus(t);
    m.splitterLeft = s.splitterLeft;
    for (size_t i = 0; i < s.columnWidths.size(); ++i)
        if (s.columnWidths[i]) m.files.widths[i] = *s.columnWidths[i];
    m.excludedPathsFile = s.excludedPathsFile;
}

WindowState WindowStateOf(const MainModel& m) {
    WindowState s;
    s.viewSpecs = m.menus.viewSpecs;
    s.autoChoose = m.menus.autoChoose;
    s.wrapText = m.menus.wrapText;
    s.splitterLeft = m.splitterLeft;
    for (size_t i = 0; i < s.columnWidths.size(); ++i) s.columnWidths[i] = m.files.widths[i];
    s.excludedPathsFile = m.excludedPathsPath();
    return s;
}

WindowState BeginInteractiveStart(MainModel& m) {
    // Stays true until FinishInteractiveStart clears it at its end.
    m.loading = true;
    CreateDeletedFolder();
    // The default range is the last seven days up to now.
    m.dtFrom = now().addDays(-7);
    m.dtTo = now();
    m.changed(SpecPart::Dates);
    WindowState s = RestoreWindowState(ResolveOnDisk(SettingsPath()));
    ApplyWindowState(m, s);
    return s;
}

ChronalSettings FinishInteractiveStart(MainModel& m) {
    ListBox paths, patterns;
    LoadFileToListBox(paths, rt().sideFile("ff_paths.lis"));
    LoadFileToListBox(patterns, rt().sideFile("ff_specs.lis"));
    m.lstPath.assign(paths.items);
    m.lstXtn.assign(patterns.items);
    m.changed(SpecPart::Paths);
    m.changed(SpecPart::Patterns);
    pump(m);
    const std::string ini = ResolveOnDisk(SettingsPath());
    // Both tables come from the resolved INI that startProgram found or created.
    LoadFileTypeTable(fileTypeTable(), ini);
    ChronalSettings chronal = ReadChronalSettings(ini);
    ListProfiles(m);
    SelectDateRange(m, AnyDates);
    pump(m);
    // Any exception is swallowed so loading is still cleared and the chronal settings returned.
    try {
        RunProfileRecentFiles(m);
    } catch (...) {
        // The window stays up with whatever the list holds.
    }
    m.loading = false;
    return chronal;
}

} // namespace dr::roll
